/*
 * Reads the bike shop pack from its carried JSON and derives its member ids, unit seeds and
 * documents. The accessors start from bike_shop_pack(), which parses the text on first use. The
 * opening-stock process is not stored in the pack but generated from the part rows, with labour
 * and euro fields added. Commodity and field building is left to the community and shop pack
 * helpers.
 */
#include "definition_kernel/packs/bike_shop_pack.hpp"

#include "definition_kernel/packs/community_pack.hpp"
#include "definition_kernel/packs/pack_data.hpp"
#include "definition_kernel/packs/shop_pack.hpp"

namespace definition_kernel {

Result<BikeShopPack> read_bike_shop_pack(const json& v, const DuplicateKeys* duplicates) {
  using platform::record::assign;
  using platform::record::into;
  using platform::record::read_string;
  using platform::record::read_string_list;
  BikeShopPack out;
  // Rebuilt on each call because the entries are bound to the local out and to duplicates. The
  // record reader gets the same out, so it must outlive the table's use.
  const platform::record::Member members[] = {
      {{"pack"}, true, [&](const json& x) { return assign(out.pack, read_pack_meta(x, duplicates)); }},
      {{"unitTypeId"}, true, into(out.unitTypeId, read_string)},
      {{"labourHourId"}, true, into(out.labourHourId, read_string)},
      {{"euroId"}, true, into(out.euroId, read_string)},
      {{"sharedCommoditySlugs"}, true, into(out.sharedCommoditySlugs, read_string_list)},
      {{"partCommodities"}, true, rows_into(out.partCommodities, duplicates, read_commodity_row)},
      {{"rootProcessThings"}, true, rows_into(out.rootProcessThings, duplicates, read_root_process_row)},
      {{"unitSeedSymbols"}, true, into(out.unitSeedSymbols, read_string_list)},
      {{"extraEnableIds"}, true, into(out.extraEnableIds, read_string_list)},
      {{"documents"}, true, into(out.documents, platform::record::read_value_list)},
  };
  return read_pack_record(v, "struct BikeShopPack", duplicates, members, out);
}

namespace bike_shop_pack {

const BikeShopPack& bike_shop_pack() {
  // A function-local static is initialised once, even with concurrent first callers. Nothing
  // called by read_bike_shop_pack may call this function, as re-entering the initialisation is
  // undefined.
  static const BikeShopPack pack = pack_text::read_carried<BikeShopPack>(
      "bike_shop_pack.json", pack_data::bike_shop_pack_json(), read_bike_shop_pack);
  return pack;
}

std::vector<const CommodityRow*> shared_commodity_rows() {
  return community_pack::shared_commodity_rows(bike_shop_pack().sharedCommoditySlugs, "bike shop");
}

std::vector<std::string> member_ids() {
  const BikeShopPack& pack = bike_shop_pack();
  std::vector<std::string> ids = community_pack::commodity_member_ids(shared_commodity_rows());
  for (std::string& id : community_pack::commodity_member_ids(pack.partCommodities))
    ids.push_back(std::move(id));
  for (const json& document : pack.documents) {
    // The documents are kept as stored, so one may be no object or lack a text id, and reading the
    // id unchecked would throw. Such a document adds no member id here but still appears in
    // pack_owned_documents().
    if (document.is_object() && document.contains("id") && document.at("id").is_string())
      ids.push_back(document.at("id").get_ref<const std::string&>());
  }
  // The setup process is generated, not stored in pack.documents, so the loop above does not
  // supply its id.
  ids.emplace_back(setup_inventory_id);
  // The lineage relationship is a member although the sprint delivery and webshop packs carry it.
  ids.emplace_back("@varirev/rel-process-preceded-by@0.1.0");
  return ids;
}

std::vector<UnitSeed> unit_seeds() {
  const BikeShopPack& pack = bike_shop_pack();
  return shop_pack::unit_seeds(pack.unitSeedSymbols, shared_commodity_rows(), pack.partCommodities);
}

std::vector<json> pack_owned_documents() {
  const BikeShopPack& pack = bike_shop_pack();
  std::vector<json> documents;
  for (const CommodityRow& row : pack.partCommodities)
    documents.push_back(community_pack::commodity_document(row));
  documents.insert(documents.end(), pack.documents.begin(), pack.documents.end());
  documents.push_back(setup_inventory_document());
  return documents;
}

json setup_inventory_document() {
  std::vector<json> fields;
  // Fields follow the order of the part rows, with labour and euro last. Without part rows, those
  // two remain.
  for (const CommodityRow& row : bike_shop_pack().partCommodities) fields.push_back(part_stock_field(row));
  fields.push_back(stock_increase_field("labour", "Labour", "Optional capacity seed: 40 hour.", 40,
                                        "labour-hour", "hour"));
  fields.push_back(
      stock_increase_field("euro", "Euro float", "Optional cash float: 200 euro.", 200, "euro", "each"));
  return shop_pack::setup_inventory_document(setup_inventory_id, std::move(fields));
}

// The amount stands both in the help text and in the argument, so the two must change together. A
// row with the unit "each" gives "Typical opening stock: 10 each."
json part_stock_field(const CommodityRow& row) {
  return stock_increase_field(community_pack::field_id_from_slug(row.slug), row.label,
                              "Typical opening stock: 10 " + row.defaultUnit + ".", 10, row.slug,
                              row.defaultUnit);
}

json stock_increase_field(std::string_view field_id, std::string_view label, std::string_view help,
                          double amount, std::string_view slug, std::string_view unit_symbol) {
  // The slug is resolved to a commodity id first, because the shared field builder takes an id.
  // This is why "labour-hour" and "euro" must be known slugs too.
  const std::string commodity =
      shop_pack::bound_commodity_id(slug, bike_shop_pack().partCommodities, "bike-shop");
  return shop_pack::stock_increase_field(field_id, label, help, amount, commodity, unit_symbol);
}

}  // namespace bike_shop_pack
}  // namespace definition_kernel
