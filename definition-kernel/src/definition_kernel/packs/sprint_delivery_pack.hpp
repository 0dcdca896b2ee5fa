#pragma once
// The sprint delivery pack: goals, epics, sprints, work items and sprint ceremonies, carried as
// stored documents; only its unit rows come from the community unit table.

#include <string>
#include <vector>

#include "definition_kernel/packs/pack_records.hpp"

namespace definition_kernel {

// The text "sprint_delivery_pack.json".
struct SprintDeliveryPack {
  PackMeta pack;
  std::string unitTypeId;
  std::string labourHourId;
  std::vector<std::string> memberIds;
  std::vector<RootProcessRow> rootProcessThings;
  std::vector<std::string> unitSeedSymbols;
  std::vector<std::string> extraEnableIds;
  std::vector<json> documents;  // kept as stored, not looked into

  friend bool operator==(const SprintDeliveryPack&, const SprintDeliveryPack&) = default;
};

// All eight keys required; errors name "struct SprintDeliveryPack" and "struct RootProcessRow".
Result<SprintDeliveryPack> read_sprint_delivery_pack(const json& v, const DuplicateKeys* duplicates);

namespace sprint_delivery_pack {

// The parsed carried text, read on first use and shared read-only afterwards.
const SprintDeliveryPack& sprint_delivery_pack();
// Copies of the stored documents, in stored order.
std::vector<json> pack_owned_documents();
// The community unit rows named by "unitSeedSymbols", in unit table order.
std::vector<UnitSeed> unit_seeds();

}  // namespace sprint_delivery_pack
}  // namespace definition_kernel
