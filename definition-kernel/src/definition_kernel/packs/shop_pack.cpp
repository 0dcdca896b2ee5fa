/*
 * Derives unit rows, commodity ids and JSON documents from the rows a pack passes in and from the
 * community pack's tables, and keeps no state of its own. A stock field is made in two steps:
 * bound_commodity_id turns a slug into an id, and stock_increase_field puts that id into the
 * field. The finished fields then go to setup_inventory_document, which wraps them in a process
 * with a single step.
 */
#include "definition_kernel/packs/shop_pack.hpp"

#include <set>

#include "definition_kernel/packs/community_pack.hpp"

namespace definition_kernel::shop_pack {

std::vector<UnitSeed> unit_seeds(std::span<const std::string> seed_symbols,
                                 std::span<const CommodityRow* const> shared_rows,
                                 std::span<const CommodityRow> own_rows) {
  // A symbol named by several sources is kept once. The set's sorted order does not reach the
  // caller, as the result follows the unit table.
  std::set<std::string> symbols(seed_symbols.begin(), seed_symbols.end());
  // Shared commodities bring their measures only: their packaging is the community's business.
  for (const CommodityRow* row : shared_rows) {
    symbols.insert(row->defaultUnit);
    symbols.insert(row->allowedUnits.begin(), row->allowedUnits.end());
  }
  for (const CommodityRow& row : own_rows) community_pack::collect_unit_symbols(row, symbols);
  return community_pack::unit_seeds_for_commodity_definition(symbols);
}

std::string bound_commodity_id(std::string_view slug, std::span<const CommodityRow> own_rows,
                               std::string_view binding_name) {
  auto has_slug = [&](const CommodityRow& row) { return row.slug == slug; };
  const auto& community = community_pack::community_pack().commodities;
  // Only a slug that is missing from both tables is refused; the pack's own rows are searched just
  // when the community table has no match.
  if (std::ranges::none_of(community, has_slug) && std::ranges::none_of(own_rows, has_slug)) {
    pack_text::defect("unknown commodity slug for " + std::string(binding_name) +
                      " field binding: " + std::string(slug));
  }
  // Either table gives the same id: every commodity id carries the community version.
  return community_pack::commodity_id(slug);
}

json stock_increase_field(std::string_view field_id, std::string_view label, std::string_view help,
                          double amount, std::string_view commodity_id, std::string_view unit_symbol) {
  // The rule name together with its definition is what add_rule_dependencies in resolve.cpp looks
  // for, so this is how the commodity comes to count as a dependency of the document holding the
  // field.
  return {
      {"fieldId", field_id},
      {"uses", "@varirev/stock-increase@0.2.0"},
      {"label", label},
      {"help", help},
      {"required", false},
      {"rules",
       json::array(
           {{{"rule", "reference-conforms-to"}, {"path", "commodity"}, {"definition", commodity_id}}})},
      {"capabilities",
       json::array(
           {{{"capability", "stock-delta-default"}, {"amount", amount}, {"unitSymbol", unit_symbol}}})},
  };
}

json setup_inventory_document(std::string_view id, std::vector<json> fields) {
  json field_ids = json::array();
  // The ids are collected before the fields are moved into the result below; at() throws if a
  // field has no "fieldId".
  for (const json& field : fields) field_ids.push_back(field.at("fieldId"));
  json step = {
      {"op", "collect-fields"}, {"id", "opening-stock"}, {"label", "Opening stock"}, {"fields", field_ids}};
  // The arrays are spelled out because a bare empty brace pair would become null, and a braced
  // list of pairs that start with a string would become an object.
  json guide = {{"id", "setup-inventory"},
                {"label", "Setup inventory"},
                {"steps", json::array({std::move(step)})},
                {"edges", json::array()}};
  return {
      {"id", id},
      {"label", "Setup inventory"},
      {"capabilities", json::array({{{"capability", "process"}}})},
      {"fields", std::move(fields)},
      {"flowGuides", json::array({std::move(guide)})},
  };
}

}  // namespace definition_kernel::shop_pack
