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
      {{"process"}, true, [&](const json& x) { return rec::assign(ref.process, rec::read_string(x)); }},
      {{"flow"}, true, [&](const json& x) { return rec::assign(ref.flow, rec::read_string(x)); }},
      {{"field"}, true, [&](const json& x) { return rec::assign(ref.field, rec::read_string(x)); }},
      {{"path"}, false, [&](const json& x) { return rec::assign(ref.path, rec::read_optional_string(x)); }},
      {{"freshness"}, false, [&](const json& x) { return rec::assign(ref.freshness, read_freshness(x)); }},
  };
  const auto shape =
      model_records::record_shape("struct KnownRef", "struct KnownRef with 5 elements", rec::Context::nested);
  if (auto ok = rec::read_record(v, shape, members); !ok) return std::unexpected(std::move(ok.error()));
  return ref;
}

Result<KnownPrefill> read_known_prefill(const json& v) {
  KnownPrefill prefill;
  const rec::Member members[] = {
      {{"target"}, true, [&](const json& x) { return rec::assign(prefill.target, rec::read_string(x)); }},
      {{"from"}, true, [&](const json& x) { return rec::assign(prefill.from, read_known_ref(x)); }},
      {{"onlyIfEmpty"},
       false,
       [&](const json& x) { return rec::assign(prefill.onlyIfEmpty, rec::read_bool(x)); }},
  };
  const auto shape = model_records::record_shape("struct KnownPrefill", "struct KnownPrefill with 3 elements",
                                                 rec::Context::nested);
  if (auto ok = rec::read_record(v, shape, members); !ok) return std::unexpected(std::move(ok.error()));
  return prefill;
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
