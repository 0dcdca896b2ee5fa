#include "definition_kernel/model/known_ref.hpp"

#include <string_view>

#include "definition_kernel/model/model_records.hpp"
#include "platform/json_record.hpp"

namespace definition_kernel {

namespace {

namespace rec = platform::record;

// Index order is the enumeration's order.
constexpr std::string_view freshness_names[] = {"live", "copied"};

Result<KnownFreshness> read_freshness(const json& v) {
  auto index = rec::read_unit_enum(v, freshness_names, rec::Context::nested);
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<KnownFreshness>(*index);
}

}  // namespace

Result<KnownRef> read_known_ref(const json& v) {
  KnownRef ref;
  const rec::Member members[] = {
      {{"process"}, true, rec::into(ref.process, rec::read_string)},
      {{"flow"}, true, rec::into(ref.flow, rec::read_string)},
      {{"field"}, true, rec::into(ref.field, rec::read_string)},
      {{"path"}, false, rec::into(ref.path, rec::read_optional_string)},
      {{"freshness"}, false, rec::into(ref.freshness, read_freshness)},
  };
  const auto shape = model_records::record_shape("struct KnownRef", rec::Context::nested);
  return rec::read_into(v, shape, members, ref);
}

Result<KnownPrefill> read_known_prefill(const json& v) {
  KnownPrefill prefill;
  const rec::Member members[] = {
      {{"target"}, true, rec::into(prefill.target, rec::read_string)},
      {{"from"}, true, rec::into(prefill.from, read_known_ref)},
      {{"onlyIfEmpty"}, false, rec::into(prefill.onlyIfEmpty, rec::read_bool)},
  };
  const auto shape = model_records::record_shape("struct KnownPrefill", rec::Context::nested);
  return rec::read_into(v, shape, members, prefill);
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
