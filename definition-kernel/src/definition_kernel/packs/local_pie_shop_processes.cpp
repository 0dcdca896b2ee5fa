// The pie shop's four process documents: each production step records the stock it takes
// (decrease fields) and the stock it adds (increase fields).

#include <initializer_list>

#include "definition_kernel/packs/local_pie_shop_pack.hpp"

namespace definition_kernel::local_pie_shop_pack {
namespace {

enum class Sense { increase, decrease };

// The tables below fill these members by position. Several neighbours are all string_view, so
// swapping two of them here or in a row still compiles but mixes up their texts.
struct StockRow {
  Sense sense;
  // Must be unique within one process, because form boxes refer to fields by this id alone. Baking
  // uses labour twice and so has "labourLoad" and "labourUnload" for the same slug.
  std::string_view field_id;
  std::string_view label;
  // Needs a row in the community or pie table, otherwise building the field ends in a defect. It
  // can differ from the field id, as with "water" and "drinking-water".
  std::string_view slug;
  std::string_view unit_symbol;
  // Positive for both senses; the direction comes from `sense`, not from the sign.
  double amount;
  std::string_view help;
};

// Named from the point of view of the stock, not of the production step: dough that a step makes
// is `in`, flour that it uses up is `out`.
constexpr auto in = Sense::increase;
constexpr auto out = Sense::decrease;

json stock_fields(std::initializer_list<StockRow> rows) {
  json fields = json::array();
  for (const auto& r : rows)
    fields.push_back(
        r.sense == Sense::increase
            ? stock_increase_field(r.field_id, r.label, r.help, r.slug, r.unit_symbol, r.amount)
            : stock_decrease_field(r.field_id, r.label, r.help, r.slug, r.unit_symbol, r.amount));
  return fields;
}

// A form box lists only ids, while the full field definitions sit once at process level. The ids
// have to be taken before `fields` is moved away.
json field_ids(const json& fields) {
  json ids = json::array();
  for (const auto& field : fields) ids.push_back(field.at("fieldId"));
  return ids;
}

json form_box(std::string_view id, std::string_view label, json fields) {
  return {{"fields", std::move(fields)}, {"id", id}, {"label", label}, {"op", "collect-fields"}};
}

// The label is used for both the process and its single guide. Every field id named in `steps`
// needs its definition in `fields`; nothing here checks that.
json process_document(std::string_view id, std::string_view label, json fields, std::string_view guide_id,
                      json steps, json edges) {
  json guide = {{"edges", std::move(edges)}, {"id", guide_id}, {"label", label}, {"steps", std::move(steps)}};
  return {{"capabilities", json::array({{{"capability", "process"}}})},
          {"fields", std::move(fields)},
          {"flowGuides", json::array({std::move(guide)})},
          {"id", id},
          {"label", label}};
}

// A process whose one FormBox collects every field.
json single_form_process(std::string_view id, std::string_view label, std::string_view guide_id,
                         std::string_view box_id, std::string_view box_label, json fields) {
  // Comes before the move in the next statement, which would leave `fields` without its content.
  // For the opening stock this gives nine ids. A single box has nothing to connect, hence the
  // empty edge list.
  json box = form_box(box_id, box_label, field_ids(fields));
  return process_document(id, label, std::move(fields), guide_id, json::array({std::move(box)}),
                          json::array());
}

// Only `in` rows, since this process fills the stock that the others draw on. Amounts are in
// purchase units, while some recipes use smaller ones: 25 kg of flour at 350 g per pie covers 71
// pies. With all defaults apples run out first, as 20 / 1.6 allows 12 whole pies.
json initial_setup_document() {
  json fields = stock_fields({
      {in, "flour", "Flour", "flour", "kg", 25,
       "Typical opening stock: 25 kg bag (shop packaging; recipes use g)."},
      {in, "butter", "Butter", "butter", "kg", 5,
       "Typical opening stock: 5 kg case (shop packaging; recipes use g)."},
      {in, "water", "Water", "drinking-water", "m³", 2,
       "Typical opening stock: 2 m³ cistern (≈ 2000 l; recipes use l/ml)."},
      {in, "piePlates", "Pie plates", "pie-plates", "each", 50, "Typical opening stock: 50 plates (pack)."},
      {in, "apples", "Apples", "apples", "kg", 20, "Typical opening stock: 20 kg crate."},
      {in, "sugar", "Sugar", "sugar", "kg", 10,
       "Typical opening stock: 10 kg bag (shop packaging; recipes use g)."},
      {in, "cinnamon", "Cinnamon", "cinnamon", "kg", 0.5,
       "Typical opening stock: 0.5 kg (jar/bag; recipes use g)."},
      {in, "labour", "Labour", "labour-hour", "hour", 40, "Optional capacity seed: 40 hour."},
      {in, "electricity", "Electricity", "electricity", "kWh", 200, "Optional capacity seed: 200 kWh."},
  });
  return single_form_process("@varirev/pie-shop-initial-setup@0.2.0", "Setup inventory", "setup-inventory",
                             "opening-stock", "Opening stock", std::move(fields));
}

// Amounts are for one pie. The two dough pieces added here are the same slugs and counts that
// filling the crusts takes out again, so the defaults of the steps balance.
json make_dough_document() {
  json fields = stock_fields({
      {out, "flour", "Flour", "flour", "g", 350, "Typical: 350 g for one 9-inch double-crust pie."},
      {out, "butter", "Butter", "butter", "g", 225, "Typical: 225 g (≈ 2 sticks) for one pie."},
      {out, "water", "Water", "drinking-water", "l", 0.09,
       "Typical: 0.09 l (≈ 90 ml ice water) for one pie. Use Drinking water."},
      {out, "piePlates", "Pie plates", "pie-plates", "each", 1,
       "Typical: 1 each (9-inch plate) for one pie."},
      {out, "labour", "Labour", "labour-hour", "hour", 0.5,
       "Typical: 0.5 hour to mix and divide dough for one pie."},
      {in, "doughInPans", "Dough in pans", "dough-in-pans", "each", 1,
       "Typical: 1 each — bottom crust in the plate."},
      {in, "doughForTops", "Dough for tops", "dough-for-tops", "each", 1,
       "Typical: 1 each — top crust disk."},
  });
  return single_form_process("@varirev/make-dough@0.1.0", "Make dough", "make-dough", "mix-and-portion",
                             "Mix and portion", std::move(fields));
}

// Takes out both dough pieces and adds one unbaked pie, which the baking process then removes
// under the same slug.
json fill_crusts_document() {
  json fields = stock_fields({
      {out, "apples", "Apples", "apples", "kg", 1.6, "Typical: 1.6 kg firm apples for one pie."},
      {out, "sugar", "Sugar", "sugar", "g", 100, "Typical: 100 g (≈ ½ cup) for one pie."},
      {out, "cinnamon", "Cinnamon", "cinnamon", "g", 3, "Typical: 3 g (≈ 1 tsp) for one pie."},
      {out, "doughInPans", "Dough in pans", "dough-in-pans", "each", 1, "Typical: 1 each bottom crust."},
      {out, "doughForTops", "Dough for tops", "dough-for-tops", "each", 1, "Typical: 1 each top crust."},
      {out, "labour", "Labour", "labour-hour", "hour", 0.75,
       "Typical: 0.75 hour to peel, fill, and top one pie."},
      {in, "unbakedPies", "Unbaked pies", "unbaked-pies", "each", 1,
       "Typical: 1 each assembled unbaked pie."},
  });
  return single_form_process("@varirev/fill-crusts@0.1.0", "Fill crusts", "fill-crusts", "assemble",
                             "Assemble", std::move(fields));
}

// For fields that move no stock, so there is no commodity rule and no default amount. `uses` comes
// second here but first in stock_field, and a mix-up would compile.
json plain_field(std::string_view field_id, std::string_view uses, std::string_view label,
                 std::string_view help) {
  return {{"fieldId", field_id}, {"help", help}, {"label", label}, {"required", false}, {"uses", uses}};
}

// Fields are built in three groups, one per form box, and joined into one list only at the end.
// That way each box takes its ids from its own group. Labour is split over loading and unloading,
// 0.1 + 0.05 = 0.15 hour per pie.
json bake_pies_document() {
  json load = stock_fields({
      {out, "unbakedPies", "Unbaked pies", "unbaked-pies", "each", 1,
       "Typical: 1 each loaded into the oven."},
      {out, "labourLoad", "Labour (load)", "labour-hour", "hour", 0.1, "Typical: 0.1 hour to load the oven."},
      {out, "electricity", "Electricity", "electricity", "kWh", 2, "Optional: ~2 kWh for ~50 min oven use."},
  });
  json wait = json::array({
      plain_field("bakeMinutes", "@varirev/duration-chip@1.0.0", "Bake time",
                  "Planned oven time in minutes. Typical: 50. Continue this Form when baking is done."),
      plain_field("bakeNotes", "@varirev/multiline-text@1.0.0", "Bake notes",
                  "Optional notes while waiting (oven rack, temperature, …)."),
  });
  json unload = stock_fields({
      {in, "bakedPies", "Baked pies", "baked-pies", "each", 1, "Typical: 1 each finished pie."},
      {out, "labourUnload", "Labour (unload)", "labour-hour", "hour", 0.05,
       "Optional: ~0.05 hour to unload."},
  });
  json unload_box = form_box("unload", "Unload", field_ids(unload));
  // The trigger names this process itself, so its id must stay equal to the one passed to
  // process_document below.
  unload_box["triggers"] = json::array(
      {{{"definitionId", "@varirev/bake-pies@0.1.0"}, {"label", "Bake another"}, {"mode", "oneWay"}}});
  // Reads the ids of `load` and `wait`, so it has to run before both are moved from further down.
  json steps = json::array({form_box("load-oven", "Load oven", field_ids(load)),
                            form_box("bake-wait", "Bake (wait)", field_ids(wait)), std::move(unload_box)});
  // Edges refer to steps by box id; three boxes in a row need two edges. Renaming a box means
  // changing its edges too.
  json edges = json::array({{{"from", "load-oven"}, {"kind", "always"}, {"to", "bake-wait"}},
                            {{"from", "bake-wait"}, {"kind", "always"}, {"to", "unload"}}});
  // Reuses `load` as the start of the full list, then moves the other groups in behind it: 3 + 2 +
  // 2 = 7 fields, in the order the boxes show them. Looping over pointers avoids copying the two
  // groups.
  json fields = std::move(load);
  for (auto* part : {&wait, &unload})
    for (auto& field : *part) fields.push_back(std::move(field));
  return process_document("@varirev/bake-pies@0.1.0", "Bake pies", std::move(fields), "bake-pies",
                          std::move(steps), std::move(edges));
}

}  // namespace

// Building the documents resolves every slug in the tables above, so a misspelt one is reported on
// this call.
std::vector<json> process_documents() {
  return {initial_setup_document(), make_dough_document(), fill_crusts_document(), bake_pies_document()};
}

}  // namespace definition_kernel::local_pie_shop_pack
