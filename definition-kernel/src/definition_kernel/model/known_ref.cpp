/*
 * Converts known-value references and prefills between JSON and their structs. Each reader hands a
 * table of members to the shared record reader, and the prefill's table uses read_known_ref for
 * its "from" member, so a bad reference fails the whole prefill. The writers mirror this nesting.
 */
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
  // The table can be static because it names members by pointer-to-member and holds no address of
  // a particular record.
  static const rec::Member members[] = {
      {{"process"}, true, rec::into(&KnownRef::process, rec::read_string)},
      {{"flow"}, true, rec::into(&KnownRef::flow, rec::read_string)},
      {{"field"}, true, rec::into(&KnownRef::field, rec::read_string)},
      {{"path"}, false, rec::into(&KnownRef::path, rec::read_optional_string)},
      {{"freshness"},
       false,
       rec::into(&KnownRef::freshness, enum_reader<KnownFreshness>(freshness_names, rec::Context::nested))},
  };
  return rec::read_new<KnownRef>(v, nested_shape("struct KnownRef"), members);
}

Result<KnownPrefill> read_known_prefill(const json& v) {
  static const rec::Member members[] = {
      {{"target"}, true, rec::into(&KnownPrefill::target, rec::read_string)},
      {{"from"}, true, rec::into(&KnownPrefill::from, read_known_ref)},
      {{"onlyIfEmpty"}, false, rec::into(&KnownPrefill::onlyIfEmpty, rec::read_bool)},
  };
  return rec::read_new<KnownPrefill>(v, nested_shape("struct KnownPrefill"), members);
}

json write_known_ref(const KnownRef& ref) {
  // Freshness is written even when it has its initial value Copied, while "path" appears only when
  // set. The cast makes the enumerator the index, so Copied (1) gives "copied".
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
