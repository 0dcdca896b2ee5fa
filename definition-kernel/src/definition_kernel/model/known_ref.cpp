#include "definition_kernel/model/known_ref.hpp"

#include <string_view>

#include "definition_kernel/model/model_records.hpp"
#include "platform/json_record.hpp"

namespace definition_kernel {

namespace {

using namespace model_records;

// Index order is the enumeration's order.
constexpr std::string_view freshness_names[] = {"live", "copied"};

}  // namespace

Result<KnownRef> read_known_ref(const json& v) {
  KnownRef ref;
  return read_members(
      v, nested_shape("struct KnownRef"), ref,
      {
          {{"process"}, true, rec::into(ref.process, rec::read_string)},
          {{"flow"}, true, rec::into(ref.flow, rec::read_string)},
          {{"field"}, true, rec::into(ref.field, rec::read_string)},
          {{"path"}, false, rec::into(ref.path, rec::read_optional_string)},
          {{"freshness"},
           false,
           rec::into(ref.freshness, enum_reader<KnownFreshness>(freshness_names, rec::Context::nested))},
      });
}

Result<KnownPrefill> read_known_prefill(const json& v) {
  KnownPrefill prefill;
  return read_members(v, nested_shape("struct KnownPrefill"), prefill,
                      {
                          {{"target"}, true, rec::into(prefill.target, rec::read_string)},
                          {{"from"}, true, rec::into(prefill.from, read_known_ref)},
                          {{"onlyIfEmpty"}, false, rec::into(prefill.onlyIfEmpty, rec::read_bool)},
                      });
}

json write_known_ref(const KnownRef& ref) {
  json out = {{"process", ref.process},
              {"flow", ref.flow},
              {"field", ref.field},
              {"freshness", std::string(freshness_names[static_cast<std::size_t>(ref.freshness)])}};
  if (ref.path) out["path"] = *ref.path;
  return out;
}

json write_known_prefill(const KnownPrefill& prefill) {
  return {{"target", prefill.target},
          {"from", write_known_ref(prefill.from)},
          {"onlyIfEmpty", prefill.onlyIfEmpty}};
}

}  // namespace definition_kernel
