/*
 * Parses the pie shop text and resolves its commodity slugs against the community table and the
 * pack's own pie rows. Ids, unit rows and commodity documents all come from the community helpers,
 * so pie rows are treated just like community rows. The process documents call back into the stock
 * field templates here, and each template looks up its slug while the field is being built.
 */
#include "definition_kernel/packs/local_pie_shop_pack.hpp"

#include <set>

#include "definition_kernel/packs/community_pack.hpp"
#include "definition_kernel/packs/pack_data.hpp"

namespace definition_kernel {
namespace {

// Increase and decrease fields differ only in `uses`. The rule ties the field's "commodity" to one
// definition id, and the amount and unit go in as a default through the capability. An unknown
// slug is reported by commodity_definition_id during this call.
json stock_field(std::string_view uses, std::string_view field_id, std::string_view label,
                 std::string_view help, std::string_view slug, std::string_view unit_symbol, double amount) {
  json rule = {{"definition", local_pie_shop_pack::commodity_definition_id(slug)},
               {"path", "commodity"},
               {"rule", "reference-conforms-to"}};
  return {{"capabilities", json::array({local_pie_shop_pack::stock_delta_default_cap(unit_symbol, amount)})},
          {"fieldId", field_id},
          {"help", help},
          {"label", label},
          {"required", false},
          {"rules", json::array({std::move(rule)})},
          {"uses", uses}};
}

// Returns the first match as a pointer into the caller's table, so that table must outlive the
// result. Null means not found.
const CommodityRow* find_row(std::span<const CommodityRow> rows, std::string_view slug) {
  for (const auto& row : rows)
    if (row.slug == slug) return &row;
  return nullptr;
}

}  // namespace

// Pie rows use the same read_commodity_row as the community table, which is why the community
// helpers accept both.
Result<LocalPieShopPack> read_local_pie_shop_pack(const json& v, const DuplicateKeys* duplicates) {
  using platform::record::assign;
  using platform::record::into;
  using platform::record::read_string_list;
  LocalPieShopPack out;
  const platform::record::Member members[] = {
      {{"pack"}, true, [&](const json& x) { return assign(out.pack, read_pack_meta(x, duplicates)); }},
      {{"sharedCommoditySlugs"}, true, into(out.sharedCommoditySlugs, read_string_list)},
      {{"pieCommodities"}, true, rows_into(out.pieCommodities, duplicates, read_commodity_row)},
      {{"processIds"}, true, into(out.processIds, read_string_list)},
  };
  return read_pack_record(v, "struct LocalPieShopPack", duplicates, members, out);
}

namespace local_pie_shop_pack {

// The reader table does not compare the shared slugs with the community table. A slug without a
// row shows up when shared_commodity_rows() runs.
const LocalPieShopPack& local_pie_shop_pack() {
  static const LocalPieShopPack pack = pack_text::read_carried<LocalPieShopPack>(
      "local_pie_shop_pack.json", pack_data::local_pie_shop_pack_json(), read_local_pie_shop_pack);
  return pack;
}

std::vector<const CommodityRow*> shared_commodity_rows() {
  return community_pack::shared_commodity_rows(local_pie_shop_pack().sharedCommoditySlugs, "local pie shop");
}

// Both tables lead to the same id, since the slug and the version are the same either way. The
// lookup therefore serves to prove that the slug exists.
std::string commodity_definition_id(std::string_view slug) {
  const CommodityRow* row = find_row(community_pack::community_pack().commodities, slug);
  if (row == nullptr) row = find_row(local_pie_shop_pack().pieCommodities, slug);
  if (row == nullptr)
    pack_text::defect("unknown commodity slug for pie-shop field binding: " + std::string(slug));
  return community_pack::commodity_id(row->slug);
}

// The two calls pick different overloads: row pointers for the shared rows, plain rows for the
// pies. A slug in both lists would appear twice.
std::vector<std::string> commodity_member_ids() {
  auto ids = community_pack::commodity_member_ids(shared_commodity_rows());
  auto own = community_pack::commodity_member_ids(local_pie_shop_pack().pieCommodities);
  ids.insert(ids.end(), own.begin(), own.end());
  return ids;
}

// One set collects the symbols of both groups, so a unit named by a shared row and a pie row is
// selected once.
std::vector<UnitSeed> unit_seeds() {
  std::set<std::string> symbols;
  for (const auto* row : shared_commodity_rows()) community_pack::collect_unit_symbols(*row, symbols);
  for (const auto& row : local_pie_shop_pack().pieCommodities)
    community_pack::collect_unit_symbols(row, symbols);
  return community_pack::unit_seeds_for_commodity_definition(symbols);
}

json stock_increase_field(std::string_view field_id, std::string_view label, std::string_view help,
                          std::string_view slug, std::string_view unit_symbol, double amount) {
  return stock_field("@varirev/stock-increase@0.2.0", field_id, label, help, slug, unit_symbol, amount);
}

json stock_decrease_field(std::string_view field_id, std::string_view label, std::string_view help,
                          std::string_view slug, std::string_view unit_symbol, double amount) {
  return stock_field("@varirev/stock-decrease@0.2.0", field_id, label, help, slug, unit_symbol, amount);
}

json stock_delta_default_cap(std::string_view unit_symbol, double amount) {
  return {{"amount", amount}, {"capability", "stock-delta-default"}, {"unitSymbol", unit_symbol}};
}

// Covers only the pie rows. The shared commodities count as members of the pack, but get no
// document here.
std::vector<json> pack_owned_documents() {
  std::vector<json> documents;
  for (const auto& row : local_pie_shop_pack().pieCommodities)
    documents.push_back(community_pack::commodity_document(row));
  // The temporary vector lives until the loop ends, so its documents can be moved out instead of
  // copied.
  for (auto& document : process_documents()) documents.push_back(std::move(document));
  return documents;
}

}  // namespace local_pie_shop_pack
}  // namespace definition_kernel
