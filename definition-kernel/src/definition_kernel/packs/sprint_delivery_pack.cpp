/*
 * Reads the sprint delivery pack's text into one shared record and serves its documents and unit
 * rows from there. The other accessors go through sprint_delivery_pack(), so whichever is called
 * first triggers the read, and a text that does not read ends the program at that point.
 */
#include "definition_kernel/packs/sprint_delivery_pack.hpp"

#include <set>

#include "definition_kernel/packs/community_pack.hpp"
#include "definition_kernel/packs/pack_data.hpp"

namespace definition_kernel {

Result<SprintDeliveryPack> read_sprint_delivery_pack(const json& v, const DuplicateKeys* duplicates) {
  using platform::record::assign;
  using platform::record::into;
  using platform::record::read_string;
  using platform::record::read_string_list;
  SprintDeliveryPack out;
  // The nested object and the rows need the repeated keys as well, which a plain into() does not
  // pass on; hence the lambda for "pack" and rows_into for the rows.
  const platform::record::Member members[] = {
      {{"pack"}, true, [&](const json& x) { return assign(out.pack, read_pack_meta(x, duplicates)); }},
      {{"unitTypeId"}, true, into(out.unitTypeId, read_string)},
      {{"labourHourId"}, true, into(out.labourHourId, read_string)},
      {{"memberIds"}, true, into(out.memberIds, read_string_list)},
      {{"rootProcessThings"}, true, rows_into(out.rootProcessThings, duplicates, read_root_process_row)},
      {{"unitSeedSymbols"}, true, into(out.unitSeedSymbols, read_string_list)},
      {{"extraEnableIds"}, true, into(out.extraEnableIds, read_string_list)},
      {{"documents"}, true, into(out.documents, platform::record::read_value_list)},
  };
  return read_pack_record(v, "struct SprintDeliveryPack", duplicates, members, out);
}

namespace sprint_delivery_pack {

const SprintDeliveryPack& sprint_delivery_pack() {
  // A local static is initialised once, even when several threads make the first call together.
  static const SprintDeliveryPack pack = pack_text::read_carried<SprintDeliveryPack>(
      "sprint_delivery_pack.json", pack_data::sprint_delivery_pack_json(), read_sprint_delivery_pack);
  return pack;
}

std::vector<json> pack_owned_documents() {
  return sprint_delivery_pack().documents;
}

std::vector<UnitSeed> unit_seeds() {
  const auto& symbols = sprint_delivery_pack().unitSeedSymbols;
  // The set drops repeated symbols and forgets their stored order.
  return community_pack::unit_seeds_for_commodity_definition(
      std::set<std::string>(symbols.begin(), symbols.end()));
}

}  // namespace sprint_delivery_pack
}  // namespace definition_kernel
