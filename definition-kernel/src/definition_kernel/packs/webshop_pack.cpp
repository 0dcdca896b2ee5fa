/*
 * Reads the webshop pack's text into one shared record and combines it with generated content.
 * webshop_pack() holds the record, and the other functions reach it directly or through each
 * other. pack_owned_documents joins three sources: documents built from the stock item rows, the
 * generated setup process, and the stored documents that table_documents lets through. The setup
 * process gets its fields from stock_increase_field, which looks each slug up before the shared
 * builder in shop_pack makes the JSON.
 */
#include "definition_kernel/packs/webshop_pack.hpp"

#include "definition_kernel/packs/community_pack.hpp"
#include "definition_kernel/packs/pack_data.hpp"
#include "definition_kernel/packs/shop_pack.hpp"

namespace definition_kernel {

Result<WebshopPack> read_webshop_pack(const json& v, const DuplicateKeys* duplicates) {
  using platform::record::assign;
  using platform::record::into;
  using platform::record::read_string;
  using platform::record::read_string_list;
  WebshopPack out;
  // The table follows the declared order, which is also the order of the array form. The lambda
  // and rows_into hand the repeated keys down to the nested records.
  const platform::record::Member members[] = {
      {{"pack"}, true, [&](const json& x) { return assign(out.pack, read_pack_meta(x, duplicates)); }},
      {{"unitTypeId"}, true, into(out.unitTypeId, read_string)},
      {{"euroId"}, true, into(out.euroId, read_string)},
      {{"sharedCommoditySlugs"}, true, into(out.sharedCommoditySlugs, read_string_list)},
      {{"skuCommodities"}, true, rows_into(out.skuCommodities, duplicates, read_commodity_row)},
      {{"memberIds"}, true, into(out.memberIds, read_string_list)},
      {{"rootProcessThings"}, true, rows_into(out.rootProcessThings, duplicates, read_root_process_row)},
      {{"unitSeedSymbols"}, true, into(out.unitSeedSymbols, read_string_list)},
      {{"extraEnableIds"}, true, into(out.extraEnableIds, read_string_list)},
      {{"documents"}, true, into(out.documents, platform::record::read_value_list)},
  };
  return read_pack_record(v, "struct WebshopPack", duplicates, members, out);
}

namespace webshop_pack {

const WebshopPack& webshop_pack() {
  // Initialised once, on the first call, even with several threads; later calls return the same
  // object, so references into it stay valid until the program's statics are destroyed.
  static const WebshopPack pack = pack_text::read_carried<WebshopPack>(
      "webshop_pack.json", pack_data::webshop_pack_json(), read_webshop_pack);
  return pack;
}

std::vector<const CommodityRow*> shared_commodity_rows() {
  return community_pack::shared_commodity_rows(webshop_pack().sharedCommoditySlugs, "webshop");
}

std::vector<UnitSeed> unit_seeds() {
  const WebshopPack& pack = webshop_pack();
  // The list of shared rows is a temporary that the callee sees through a span. It lives until
  // this call ends, so the callee must not keep the span.
  return shop_pack::unit_seeds(pack.unitSeedSymbols, shared_commodity_rows(), pack.skuCommodities);
}

std::vector<json> pack_owned_documents() {
  const WebshopPack& pack = webshop_pack();
  std::vector<json> documents;
  for (const CommodityRow& row : pack.skuCommodities)
    documents.push_back(community_pack::commodity_document(row));
  // The generated process goes in here, and the next line leaves out a stored one with the same
  // id, so the two cannot both end up in the list.
  documents.push_back(setup_inventory_document());
  // Moving is fine here because table_documents returns copies; the shared pack keeps its
  // documents.
  for (json& document : table_documents(pack.documents)) documents.push_back(std::move(document));
  return documents;
}

std::vector<json> table_documents(std::span<const json> documents) {
  std::vector<json> kept;
  for (const json& document : documents) {
    // Each test guards the next: at() throws on a missing key and get_ref on a value that is not a
    // string. A document without a string id is therefore kept.
    const bool generated_here = document.is_object() && document.contains("id") &&
                                document.at("id").is_string() &&
                                document.at("id").get_ref<const std::string&>() == setup_inventory_id;
    if (!generated_here) kept.push_back(document);
  }
  return kept;
}

json setup_inventory_document() {
  // For example, the "mug" field looks up the slug "webshop-mug" and carries the amount 40 with
  // the unit "each".
  std::vector<json> fields = {
      stock_increase_field("hoodie", "Hoodies", "Typical opening stock: 20 each.", 20, "webshop-hoodie"),
      stock_increase_field("mug", "Mugs", "Typical opening stock: 40 each.", 40, "webshop-mug"),
      stock_increase_field("sticker", "Stickers", "Typical opening stock: 200 each.", 200, "webshop-sticker"),
      stock_increase_field("euro", "Euro float", "Optional till / settlement float.", 500, "euro"),
  };
  return shop_pack::setup_inventory_document(setup_inventory_id, std::move(fields));
}

json stock_increase_field(std::string_view field_id, std::string_view label, std::string_view help,
                          double amount, std::string_view slug) {
  // The slug is looked up before any JSON is built, so a misspelt one stops the program instead of
  // producing a field that points to no commodity.
  const std::string commodity = shop_pack::bound_commodity_id(slug, webshop_pack().skuCommodities, "webshop");
  return shop_pack::stock_increase_field(field_id, label, help, amount, commodity, "each");
}

}  // namespace webshop_pack
}  // namespace definition_kernel
