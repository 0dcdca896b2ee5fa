#pragma once
// The webshop pack: product catalog, customers, carts, checkout and the order lifecycle with
// payment, fulfilment, shipping and returns, three demo stock items and the Euro.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "definition_kernel/packs/pack_records.hpp"

namespace definition_kernel {

// The text "webshop_pack.json".
struct WebshopPack {
  PackMeta pack;
  std::string unitTypeId;
  std::string euroId;
  std::vector<std::string> sharedCommoditySlugs;
  std::vector<CommodityRow> skuCommodities;
  std::vector<std::string> memberIds;
  std::vector<RootProcessRow> rootProcessThings;
  std::vector<std::string> unitSeedSymbols;
  std::vector<std::string> extraEnableIds;
  std::vector<json> documents;  // kept as stored, not looked into

  friend bool operator==(const WebshopPack&, const WebshopPack&) = default;
};

// All ten keys required; errors name "struct WebshopPack" and its rows' structs.
Result<WebshopPack> read_webshop_pack(const json& v, const DuplicateKeys* duplicates);

namespace webshop_pack {

inline constexpr std::string_view setup_inventory_id = "@varirev/webshop-setup-inventory@0.1.0";

// The parsed carried text, read on first use and shared read-only afterwards.
const WebshopPack& webshop_pack();

// The community rows of "sharedCommoditySlugs", in that order.
std::vector<const CommodityRow*> shared_commodity_rows();
// The community unit rows the pack's stock needs, in unit table order.
std::vector<UnitSeed> unit_seeds();

// The three stock item documents, the generated setup process, then the stored documents.
std::vector<json> pack_owned_documents();
// Copies of `documents` in order, without any stored under the generated setup process's id.
std::vector<json> table_documents(std::span<const json> documents);
// The "Setup inventory" process with the opening stock of each stock item and a Euro float.
json setup_inventory_document();
// An opening-stock field bound to the commodity `slug` (community table first, then the stock
// items); a slug in neither is a defect: "unknown commodity slug for webshop field binding: {slug}".
json stock_increase_field(std::string_view field_id, std::string_view label, std::string_view help,
                          double amount, std::string_view slug);

}  // namespace webshop_pack
}  // namespace definition_kernel
