#pragma once
// The community commodities pack: the master commodity and unit tables all built-in packs share,
// and the documents generated from them (the Unit thing type, the measured-quantity profile and one
// commodity thing type per row).

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "definition_kernel/packs/pack_records.hpp"

namespace definition_kernel {

// The community text, "community_commodity_pack.json".
struct CommunityPack {
  PackMeta pack;
  std::string unitTypeId;
  std::string measuredQuantityId;
  std::string commodityVersion;  // the version of every commodity definition id, of every pack
  std::vector<UnitSeed> unitSeeds;
  std::vector<CommodityRow> commodities;

  // "@varirev/{slug}@{commodityVersion}" of every commodity row, in row order.
  std::vector<std::string> member_ids() const;

  friend bool operator==(const CommunityPack&, const CommunityPack&) = default;
};

// All six keys required; errors name "struct CommunityPack" and its rows' structs.
Result<CommunityPack> read_community_pack(const json& v, const DuplicateKeys* duplicates);

namespace community_pack {

// The parsed carried text, read on first use and shared read-only afterwards.
const CommunityPack& community_pack();

// "@varirev/{slug}@{commodityVersion}": a commodity's definition id, whichever pack its row is in.
std::string commodity_id(std::string_view slug);
// The commodity ids of `rows`, in order.
std::vector<std::string> commodity_member_ids(std::span<const CommodityRow* const> rows);
std::vector<std::string> commodity_member_ids(std::span<const CommodityRow> rows);

// For each slug in order, the first community row with that slug. A slug without a row is a defect:
// "{pack_name} shared slug '{slug}' missing from community commodity table".
std::vector<const CommodityRow*> shared_commodity_rows(std::span<const std::string> slugs,
                                                       std::string_view pack_name);

// Adds every unit and packaging symbol `row` names to `symbols`.
void collect_unit_symbols(const CommodityRow& row, std::set<std::string>& symbols);
// Copies of the unit rows whose symbol is in `symbols`, in unit table order.
std::vector<UnitSeed> unit_seeds_for_commodity_definition(const std::set<std::string>& symbols);

// A slug as a field id: every "-" becomes "_".
std::string field_id_from_slug(std::string_view slug);

// The generated documents, new values on every call.
json commodity_document(const CommodityRow& row);
json unit_type_document();
json measured_quantity_document();
// The Unit thing type, then the measured-quantity profile.
std::vector<json> prerequisite_documents();
// The two prerequisites, then one commodity document per community row.
std::vector<json> all_documents();

}  // namespace community_pack
}  // namespace definition_kernel
