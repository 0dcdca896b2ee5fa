#include "definition_kernel/packs/pack_records.hpp"

#include <cstdio>
#include <cstdlib>
#include <span>

namespace definition_kernel {
namespace {

using platform::record::assign;
using platform::record::Member;
using platform::record::read_optional;
using platform::record::read_optional_string;
using platform::record::read_string;
using platform::record::read_string_list;

}  // namespace

Result<PackMeta> read_pack_meta(const json& v, const DuplicateKeys* duplicates) {
  PackMeta out;
  const Member members[] = {
      {{"id"}, true, [&](const json& x) { return assign(out.id, read_string(x)); }},
      {{"label"}, true, [&](const json& x) { return assign(out.label, read_string(x)); }},
      {{"description"},
       false,
       [&](const json& x) { return assign(out.description, read_optional_string(x)); }},
  };
  return read_pack_record(v, "struct PackMeta", "struct PackMeta with 3 elements", duplicates, members, out);
}

Result<CommodityRow> read_commodity_row(const json& v, const DuplicateKeys* duplicates) {
  CommodityRow out;
  const Member members[] = {
      {{"slug"}, true, [&](const json& x) { return assign(out.slug, read_string(x)); }},
      {{"label"}, true, [&](const json& x) { return assign(out.label, read_string(x)); }},
      {{"category"}, true, [&](const json& x) { return assign(out.category, read_string(x)); }},
      {{"defaultUnit"}, true, [&](const json& x) { return assign(out.defaultUnit, read_string(x)); }},
      {{"allowedUnits"}, true, [&](const json& x) { return assign(out.allowedUnits, read_string_list(x)); }},
      {{"defaultPackaging"},
       false,
       [&](const json& x) { return assign(out.defaultPackaging, read_optional_string(x)); }},
      {{"allowedPackaging"},
       false,
       [&](const json& x) { return assign(out.allowedPackaging, read_optional(x, read_string_list)); }},
      {{"mediumOfExchange"},
       false,
       [&](const json& x) {
         std::optional<bool> flag;
         auto st = assign(flag, read_optional(x, platform::record::read_bool));
         out.mediumOfExchange = flag.value_or(false);
         return st;
       }},
      {{"externalId"}, false, [&](const json& x) { return assign(out.externalId, read_optional_string(x)); }},
  };
  return read_pack_record(v, "struct CommodityRow", "struct CommodityRow with 9 elements", duplicates,
                          members, out);
}

Result<UnitSeed> read_unit_seed(const json& v, const DuplicateKeys* duplicates) {
  UnitSeed out;
  const Member members[] = {
      {{"symbol"}, true, [&](const json& x) { return assign(out.symbol, read_string(x)); }},
      {{"label"}, true, [&](const json& x) { return assign(out.label, read_string(x)); }},
      {{"unitRole"}, false, [&](const json& x) { return assign(out.unitRole, read_optional_string(x)); }},
      {{"dimension"}, false, [&](const json& x) { return assign(out.dimension, read_optional_string(x)); }},
      {{"omUnitIdentifier"},
       false,
       [&](const json& x) { return assign(out.omUnitIdentifier, read_optional_string(x)); }},
      {{"toBaseFactor"},
       false,
       [&](const json& x) { return assign(out.toBaseFactor, read_optional(x, platform::record::read_f64)); }},
      {{"description"},
       false,
       [&](const json& x) { return assign(out.description, read_optional_string(x)); }},
  };
  return read_pack_record(v, "struct UnitSeed", "struct UnitSeed with 7 elements", duplicates, members, out);
}

Result<RootProcessRow> read_root_process_row(const json& v, const DuplicateKeys* duplicates) {
  RootProcessRow out;
  const Member members[] = {
      {{"definitionId"}, true, [&](const json& x) { return assign(out.definitionId, read_string(x)); }},
      {{"label"}, true, [&](const json& x) { return assign(out.label, read_string(x)); }},
  };
  return read_pack_record(v, "struct RootProcessRow", "struct RootProcessRow with 2 elements", duplicates,
                          members, out);
}

void pack_text::defect(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace definition_kernel
