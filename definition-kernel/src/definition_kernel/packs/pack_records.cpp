/*
 * Turns parsed JSON into the small records that several packs share. Each reader makes an empty
 * record and a table that ties every key to a callback writing into one field of that record, then
 * passes both to read_pack_record, which gives back the filled record or an error. The callbacks
 * refer to the local record, so a table is of use only inside the call that built it. The pack
 * readers call these functions for their nested objects and rows and pass on the same set of
 * repeated keys.
 */
#include "definition_kernel/packs/pack_records.hpp"

#include <cstdio>
#include <cstdlib>
#include <span>

namespace definition_kernel {
namespace {

// The record-reading kit, whose member readers every table below names.
using namespace platform::record;

}  // namespace

Result<PackMeta> read_pack_meta(const json& v, const DuplicateKeys* duplicates) {
  PackMeta out;
  // The entries stand in declared order because the array form is read by position: ["a", "b",
  // null] gives id "a", label "b" and no description.
  const Member members[] = {
      {{"id"}, true, into(out.id, read_string)},
      {{"label"}, true, into(out.label, read_string)},
      {{"description"}, false, into(out.description, read_optional_string)},
  };
  return read_pack_record(v, "struct PackMeta", duplicates, members, out);
}

Result<CommodityRow> read_commodity_row(const json& v, const DuplicateKeys* duplicates) {
  CommodityRow out;
  const Member members[] = {
      {{"slug"}, true, into(out.slug, read_string)},
      {{"label"}, true, into(out.label, read_string)},
      {{"category"}, true, into(out.category, read_string)},
      {{"defaultUnit"}, true, into(out.defaultUnit, read_string)},
      {{"allowedUnits"}, true, into(out.allowedUnits, read_string_list)},
      {{"defaultPackaging"}, false, into(out.defaultPackaging, read_optional_string)},
      {{"allowedPackaging"}, false, into_optional(out.allowedPackaging, read_string_list)},
      {{"mediumOfExchange"},
       false,
       [&](const json& x) {
         // The field is a plain bool, so a null has to become a value: the empty optional turns
         // into false, the same as the struct's default. The status is returned afterwards, so a
         // value of the wrong type still fails the record.
         std::optional<bool> flag;
         auto st = assign(flag, read_optional(x, read_bool));
         out.mediumOfExchange = flag.value_or(false);
         return st;
       }},
      {{"externalId"}, false, into(out.externalId, read_optional_string)},
  };
  return read_pack_record(v, "struct CommodityRow", duplicates, members, out);
}

Result<UnitSeed> read_unit_seed(const json& v, const DuplicateKeys* duplicates) {
  UnitSeed out;
  const Member members[] = {
      {{"symbol"}, true, into(out.symbol, read_string)},
      {{"label"}, true, into(out.label, read_string)},
      {{"unitRole"}, false, into(out.unitRole, read_optional_string)},
      {{"dimension"}, false, into(out.dimension, read_optional_string)},
      {{"omUnitIdentifier"}, false, into(out.omUnitIdentifier, read_optional_string)},
      {{"toBaseFactor"}, false, into_optional(out.toBaseFactor, read_f64)},
      {{"description"}, false, into(out.description, read_optional_string)},
  };
  return read_pack_record(v, "struct UnitSeed", duplicates, members, out);
}

Result<RootProcessRow> read_root_process_row(const json& v, const DuplicateKeys* duplicates) {
  RootProcessRow out;
  const Member members[] = {
      {{"definitionId"}, true, into(out.definitionId, read_string)},
      {{"label"}, true, into(out.label, read_string)},
  };
  return read_pack_record(v, "struct RootProcessRow", duplicates, members, out);
}

void pack_text::defect(std::string_view message) {
  // A string_view need not end in a null byte, so its length goes along as the precision, which
  // printf expects as an int.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  // abort does not promise to flush open streams, so the message is pushed out first.
  std::fflush(stderr);
  std::abort();
}

}  // namespace definition_kernel
