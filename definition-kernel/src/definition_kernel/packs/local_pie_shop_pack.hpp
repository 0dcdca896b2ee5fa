#pragma once
// The local pie shop pack: apple-pie production processes and the work-in-progress and finished
// goods they move, built on the community commodities and units.

#include <string>
#include <string_view>
#include <vector>

#include "definition_kernel/packs/pack_records.hpp"

namespace definition_kernel {

// The text "local_pie_shop_pack.json".
struct LocalPieShopPack {
  PackMeta pack;
  std::vector<std::string> sharedCommoditySlugs;
  std::vector<CommodityRow> pieCommodities;
  std::vector<std::string> processIds;

  friend bool operator==(const LocalPieShopPack&, const LocalPieShopPack&) = default;
};

// All four keys required; errors name "struct LocalPieShopPack" and its rows' structs.
Result<LocalPieShopPack> read_local_pie_shop_pack(const json& v, const DuplicateKeys* duplicates);

namespace local_pie_shop_pack {

// The parsed carried text, read on first use and shared read-only afterwards.
const LocalPieShopPack& local_pie_shop_pack();

// The community rows of "sharedCommoditySlugs", in that order.
std::vector<const CommodityRow*> shared_commodity_rows();
// The commodity id a stock field binds to: the slug's community row, else its pie row, with the
// community version. A slug in neither table is a defect:
// "unknown commodity slug for pie-shop field binding: {slug}".
std::string commodity_definition_id(std::string_view slug);
// The shared commodities' ids, then the pie commodities' ids.
std::vector<std::string> commodity_member_ids();
// The community unit rows the shared and pie commodities name, in unit table order.
std::vector<UnitSeed> unit_seeds();

// The stock field templates of the process documents, and their default-amount capability.
json stock_increase_field(std::string_view field_id, std::string_view label, std::string_view help,
                          std::string_view slug, std::string_view unit_symbol, double amount);
json stock_decrease_field(std::string_view field_id, std::string_view label, std::string_view help,
                          std::string_view slug, std::string_view unit_symbol, double amount);
json stock_delta_default_cap(std::string_view unit_symbol, double amount);

// Initial setup, make dough, fill crusts and bake pies.
std::vector<json> process_documents();
// The pie commodity documents, then the process documents.
std::vector<json> pack_owned_documents();

}  // namespace local_pie_shop_pack
}  // namespace definition_kernel
