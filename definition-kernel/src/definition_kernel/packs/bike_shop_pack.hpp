#pragma once
// The bike shop pack: customers, tracked bikes, repair jobs, service quotes, stock of parts and
// accessories, labour hours and Euro sales.

#include <string>
#include <string_view>
#include <vector>

#include "definition_kernel/packs/pack_records.hpp"

namespace definition_kernel {

// The text "bike_shop_pack.json".
struct BikeShopPack {
  PackMeta pack;
  std::string unitTypeId;
  std::string labourHourId;
  std::string euroId;
  std::vector<std::string> sharedCommoditySlugs;
  std::vector<CommodityRow> partCommodities;
  std::vector<RootProcessRow> rootProcessThings;
  std::vector<std::string> unitSeedSymbols;
  std::vector<std::string> extraEnableIds;
  std::vector<json> documents;  // kept as stored, not looked into

  friend bool operator==(const BikeShopPack&, const BikeShopPack&) = default;
};

// All ten keys required; errors name "struct BikeShopPack" and its rows' structs.
Result<BikeShopPack> read_bike_shop_pack(const json& v, const DuplicateKeys* duplicates);

namespace bike_shop_pack {

inline constexpr std::string_view setup_inventory_id = "@varirev/bike-shop-setup-inventory@0.1.0";

// The parsed carried text, read on first use and shared read-only afterwards.
const BikeShopPack& bike_shop_pack();

// The community rows of "sharedCommoditySlugs", in that order.
std::vector<const CommodityRow*> shared_commodity_rows();
// The shared and part commodity ids, the stored documents' text ids, the setup process and the
// lineage relationship (which other packs carry).
std::vector<std::string> member_ids();
// The community unit rows the pack's stock and labour need, in unit table order.
std::vector<UnitSeed> unit_seeds();

// The part commodity documents, the stored documents, then the generated setup process.
std::vector<json> pack_owned_documents();
// The "Setup inventory" process: the opening stock of every part, labour capacity and a Euro float.
json setup_inventory_document();
// The opening-stock field of one part row.
json part_stock_field(const CommodityRow& row);
// An opening-stock field bound to the commodity `slug` (community table first, then the parts); a
// slug in neither is a defect: "unknown commodity slug for bike-shop field binding: {slug}".
json stock_increase_field(std::string_view field_id, std::string_view label, std::string_view help,
                          double amount, std::string_view slug, std::string_view unit_symbol);

}  // namespace bike_shop_pack
}  // namespace definition_kernel
