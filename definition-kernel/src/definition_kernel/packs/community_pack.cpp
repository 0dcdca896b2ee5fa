/*
 * Parses the community text into one CommunityPack and derives definition ids, unit selections and
 * JSON documents from it. Functions that need the commodity version, the rows or the unit table
 * fetch them through community_pack(), so the first such call triggers the parse and later calls
 * share the same instance. Ids are put together in one helper, which keeps the member lists and
 * the generated commodity documents in agreement. Row pointers handed out here point into that
 * shared instance.
 */
#include "definition_kernel/packs/community_pack.hpp"

#include "definition_kernel/packs/pack_data.hpp"

namespace definition_kernel {
namespace {

// The record-reading kit, whose member readers every table below names.
using namespace platform::record;

std::string definition_id(std::string_view slug, std::string_view version) {
  return "@varirev/" + std::string(slug) + "@" + std::string(version);
}

// This overload pair lets ids_of loop over rows and over row pointers with the same code. The
// pointer form dereferences directly, so a list of pointers must hold no null.
const CommodityRow& row_of(const CommodityRow& row) {
  return row;
}
const CommodityRow& row_of(const CommodityRow* row) {
  return *row;
}

// Keeps the order and any duplicates of `rows`. The version comes from the caller, because a row
// carries only its slug.
template <class Rows>
std::vector<std::string> ids_of(const Rows& rows, std::string_view version) {
  std::vector<std::string> ids;
  ids.reserve(rows.size());
  for (const auto& row : rows) ids.push_back(definition_id(row_of(row).slug, version));
  return ids;
}

// Base for the optional fields of the Unit type. Callers add "help" or "options" to the result, or
// replace its "shape" when the value is not a string.
json string_field(std::string_view id, std::string_view label) {
  return {{"fieldId", id}, {"label", label}, {"shape", {{"kind", "string"}}}, {"required", false}};
}

}  // namespace

// Each table entry ties a key to a reader that writes straight into one member of `out`, so `out`
// has to be declared before the table and outlive it. The "pack" entry is a lambda because
// read_pack_meta also needs `duplicates`, which the plain string readers do not take.
Result<CommunityPack> read_community_pack(const json& v, const DuplicateKeys* duplicates) {
  CommunityPack out;
  const Member members[] = {
      {{"pack"}, true, [&](const json& x) { return assign(out.pack, read_pack_meta(x, duplicates)); }},
      {{"unitTypeId"}, true, into(out.unitTypeId, read_string)},
      {{"measuredQuantityId"}, true, into(out.measuredQuantityId, read_string)},
      {{"commodityVersion"}, true, into(out.commodityVersion, read_string)},
      {{"unitSeeds"}, true, rows_into(out.unitSeeds, duplicates, read_unit_seed)},
      {{"commodities"}, true, rows_into(out.commodities, duplicates, read_commodity_row)},
  };
  return read_pack_record(v, "struct CommunityPack", duplicates, members, out);
}

// Uses this object's own version, so it also works on a pack that was parsed separately. The free
// functions below take the version from the shared instance instead.
std::vector<std::string> CommunityPack::member_ids() const {
  return ids_of(commodities, commodityVersion);
}

namespace community_pack {

const CommunityPack& community_pack() {
  // The static is initialised once, even when several threads make the first call together.
  // read_community_pack must not call community_pack(), since that would re-enter this
  // initialisation.
  static const CommunityPack pack = pack_text::read_carried<CommunityPack>(
      "community_commodity_pack.json", pack_data::community_commodity_pack_json(), read_community_pack);
  return pack;
}

// Does not look the slug up: a slug without a row still gets an id.
std::string commodity_id(std::string_view slug) {
  return definition_id(slug, community_pack().commodityVersion);
}

std::vector<std::string> commodity_member_ids(std::span<const CommodityRow* const> rows) {
  return ids_of(rows, community_pack().commodityVersion);
}

std::vector<std::string> commodity_member_ids(std::span<const CommodityRow> rows) {
  return ids_of(rows, community_pack().commodityVersion);
}

// Scans the table once per slug. A slug listed twice yields the same pointer twice, and the result
// matches `slugs` index by index. The pointers stay valid because the shared pack is static and
// handed out as const.
std::vector<const CommodityRow*> shared_commodity_rows(std::span<const std::string> slugs,
                                                       std::string_view pack_name) {
  const auto& table = community_pack().commodities;
  std::vector<const CommodityRow*> rows;
  rows.reserve(slugs.size());
  for (const auto& slug : slugs) {
    const CommodityRow* found = nullptr;
    for (const auto& row : table) {
      if (row.slug == slug) {
        found = &row;
        break;
      }
    }
    // The push_back below relies on defect() not returning. Otherwise a null would enter the list
    // and be dereferenced by the callers that read the rows.
    if (found == nullptr)
      pack_text::defect(std::string(pack_name) + " shared slug '" + slug +
                        "' missing from community commodity table");
    rows.push_back(found);
  }
  return rows;
}

// Only adds to the set, so callers can gather several rows into one. A row with default unit "kg",
// allowed units "kg" and "g" and no packaging contributes two symbols.
void collect_unit_symbols(const CommodityRow& row, std::set<std::string>& symbols) {
  symbols.insert(row.defaultUnit);
  symbols.insert(row.allowedUnits.begin(), row.allowedUnits.end());
  if (row.defaultPackaging) symbols.insert(*row.defaultPackaging);
  if (row.allowedPackaging) symbols.insert(row.allowedPackaging->begin(), row.allowedPackaging->end());
}

// Loops over the unit table rather than the set, which gives table order instead of alphabetical
// order. A symbol without a unit row is skipped without an error.
std::vector<UnitSeed> unit_seeds_for_commodity_definition(const std::set<std::string>& symbols) {
  std::vector<UnitSeed> seeds;
  for (const auto& seed : community_pack().unitSeeds)
    if (symbols.contains(seed.symbol)) seeds.push_back(seed);
  return seeds;
}

// "dough-in-pans" becomes "dough_in_pans". Slugs that differ only in "-" against "_" would end up
// with the same field id.
std::string field_id_from_slug(std::string_view slug) {
  std::string id(slug);
  for (char& c : id)
    if (c == '-') c = '_';
  return id;
}

// All stock data of the row goes into its single capability; the document itself has no fields.
// Optional values that are absent leave their key out instead of writing null.
json commodity_document(const CommodityRow& row) {
  json capability = {{"capability", "collection-stock"},
                     {"category", row.category},
                     {"defaultUnit", row.defaultUnit},
                     {"allowedUnits", json(row.allowedUnits)}};
  if (row.defaultPackaging) capability["defaultPackaging"] = *row.defaultPackaging;
  if (row.allowedPackaging) capability["allowedPackaging"] = json(*row.allowedPackaging);
  if (row.mediumOfExchange) capability["mediumOfExchange"] = true;
  if (row.externalId) capability["externalId"] = *row.externalId;
  return {{"id", commodity_id(row.slug)},
          {"label", row.label},
          {"fields", json::array()},
          {"capabilities", json::array({std::move(capability)})}};
}

json unit_type_document() {
  // Built by hand instead of with string_field, because the symbol is mandatory: it carries a
  // "required" rule at invariant level and no "required": false.
  json symbol = {{"fieldId", "symbol"},
                 {"label", "Symbol"},
                 {"shape", {{"kind", "string"}}},
                 {"rules", json::array({{{"rule", "required"}, {"level", "invariant"}}})},
                 {"capabilities", json::array({{{"capability", "exact"}}})}};
  json om_unit = string_field("omUnitIdentifier", "OM unit");
  om_unit["help"] = "Optional Ontology of units of Measure identifier.";
  json dimension = string_field("dimension", "Dimension");
  dimension["help"] = "Physical dimension, e.g. mass, volume, count, time.";
  json factor = string_field("toBaseFactor", "To base factor");
  // Replaces the string shape that string_field set, so the factor is declared as a number.
  factor["shape"] = {{"kind", "decimal"}};
  factor["help"] = "Amount of the dimension base per 1 of this unit (e.g. g→0.001 for mass base kg).";
  json role = string_field("unitRole", "Role");
  role["options"] = json::array({"measure", "packaging"});
  role["help"] = "Whether this Unit measures quantity or describes packaging.";
  return {
      {"id", community_pack().unitTypeId},
      {"label", "Unit"},
      {"capabilities", json::array({{{"capability", "collection-unit"}}})},
      {"fields", json::array({std::move(symbol), std::move(om_unit), std::move(dimension), std::move(factor),
                              std::move(role), string_field("description", "Description")})}};
}

// The rules demand an amount and a unit, but not a commodity. The minimum of 0 is exclusive, so 0
// is ruled out while 0.01 is allowed. The capability's path entries repeat the record's field
// names, so renaming a record field means changing its rules and its path too.
json measured_quantity_document() {
  const json reference = {{"kind", "thing-reference"}};
  return {
      {"id", community_pack().measuredQuantityId},
      {"label", "Stock quantity"},
      {"shape",
       {{"kind", "record"},
        {"fields", {{"amount", {{"kind", "decimal"}}}, {"commodity", reference}, {"unit", reference}}}}},
      {"rules", json::array({{{"rule", "record-field-required"}, {"path", "amount"}},
                             {{"rule", "minimum"}, {"path", "amount"}, {"value", 0u}, {"exclusive", true}},
                             {{"rule", "record-field-required"}, {"path", "unit"}}})},
      {"capabilities",
       json::array({{{"capability", "measured-value"},
                     {"amountPath", "amount"},
                     {"commodityPath", "commodity"},
                     {"commodityReferenceCapability", "collection-stock"},
                     {"unitPath", "unit"},
                     {"unitDefinition", "@varirev/unit@1"},
                     {"operations", json::array({"compatible-with", "at-least", "at-most"})}}})},
  };
}

std::vector<json> prerequisite_documents() {
  return {unit_type_document(), measured_quantity_document()};
}

std::vector<json> all_documents() {
  const auto& rows = community_pack().commodities;
  // Starting from the two prerequisites, the row at index i lands at index i + 2: three rows give
  // five documents.
  std::vector<json> documents = prerequisite_documents();
  documents.reserve(documents.size() + rows.size());
  for (const auto& row : rows) documents.push_back(commodity_document(row));
  return documents;
}

}  // namespace community_pack
}  // namespace definition_kernel
