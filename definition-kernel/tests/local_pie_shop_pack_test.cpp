/*
 * Checks the pie shop pack from its carried records up to the JSON documents built from them: ids,
 * unit seeds, commodity bindings, stock field templates and the four process documents. Order is
 * part of what is checked, since lists are compared in sequence and documents are picked by index.
 * Whole documents are compared in canonical form, where 25 and 25.0 differ, so amounts must be
 * stored as floating point numbers.
 */
#include "definition_kernel/packs/local_pie_shop_pack.hpp"

#include <gtest/gtest.h>

#include "definition_kernel/model/document.hpp"
#include "pack_test_support.hpp"

namespace {

using namespace definition_kernel;
using namespace pack_test;

TEST(LocalPieShopPack, CarriedTextAndCounts) {
  const auto& pack = local_pie_shop_pack::local_pie_shop_pack();
  EXPECT_EQ(pack.pack.id, "@varirev/pack-local-pie-shop@1.0.0");
  EXPECT_EQ(pack.pack.label, "Local pie shop");
  // The fatal check stops the test before the index below could read past a shorter list.
  ASSERT_EQ(pack.pieCommodities.size(), 5u);
  // The values follow the member order of CommodityRow: slug, label, category, default unit,
  // allowed units, default packaging, allowed packaging, then the medium-of-exchange flag.
  EXPECT_EQ(pack.pieCommodities[1], (CommodityRow{"dough-in-pans",
                                                  "Dough in pans",
                                                  "Bakery",
                                                  "each",
                                                  {"each"},
                                                  "tray",
                                                  std::vector<std::string>{"tray", "box"},
                                                  false,
                                                  {}}));

  const auto ids = local_pie_shop_pack::commodity_member_ids();
  // Eight shared commodities come first and the pack's own five follow, which makes 13 ids. Those
  // last five are the ones that return at the head of the pack's own documents below.
  EXPECT_EQ(ids, (std::vector<std::string>{
                     "@varirev/butter@1.0.0", "@varirev/flour@1.0.0", "@varirev/drinking-water@1.0.0",
                     "@varirev/apples@1.0.0", "@varirev/cinnamon@1.0.0", "@varirev/sugar@1.0.0",
                     "@varirev/labour-hour@1.0.0", "@varirev/electricity@1.0.0", "@varirev/pie-plates@1.0.0",
                     "@varirev/dough-in-pans@1.0.0", "@varirev/dough-for-tops@1.0.0",
                     "@varirev/unbaked-pies@1.0.0", "@varirev/baked-pies@1.0.0"}));

  const auto seeds = local_pie_shop_pack::unit_seeds();
  // This has to be fatal, because front() and back() are undefined on an empty vector.
  ASSERT_EQ(seeds.size(), 23u);
  EXPECT_EQ(seeds.front().symbol, "each");
  EXPECT_EQ(seeds.back().symbol, "pack");

  // The pack owns nine documents: five commodities, then four processes. The shared commodities,
  // such as butter and flour, are members of the pack but are not handed out here.
  EXPECT_EQ(
      ids_of(local_pie_shop_pack::pack_owned_documents()),
      (std::vector<std::string>{
          "@varirev/pie-plates@1.0.0", "@varirev/dough-in-pans@1.0.0", "@varirev/dough-for-tops@1.0.0",
          "@varirev/unbaked-pies@1.0.0", "@varirev/baked-pies@1.0.0", "@varirev/pie-shop-initial-setup@0.2.0",
          "@varirev/make-dough@0.1.0", "@varirev/fill-crusts@0.1.0", "@varirev/bake-pies@0.1.0"}));
  // The process documents must stay in step with the ids listed in the carried pack, in content
  // and in order.
  EXPECT_EQ(ids_of(local_pie_shop_pack::process_documents()), pack.processIds);
}

// One shared slug and one of the pack's own are tried; both must resolve to a full definition id.
TEST(LocalPieShopPack, CommodityBindings) {
  EXPECT_EQ(local_pie_shop_pack::commodity_definition_id("drinking-water"), "@varirev/drinking-water@1.0.0");
  EXPECT_EQ(local_pie_shop_pack::commodity_definition_id("dough-in-pans"), "@varirev/dough-in-pans@1.0.0");
}

// An unknown slug is fatal, not an error to handle. The call runs in a child process whose error
// output is matched against the pattern, and the DeathTest suffix makes googletest run this suite
// before the ordinary ones.
TEST(LocalPieShopPackDeathTest, UnknownBindingEndsTheProcess) {
  EXPECT_DEATH(local_pie_shop_pack::commodity_definition_id("rhubarb"),
               "unknown commodity slug for pie-shop field binding: rhubarb");
}

TEST(LocalPieShopPack, StockFieldTemplates) {
  // The slug "flour" must come out as a full definition id inside the commodity rule, and the
  // amount, passed as the integer 25, must come out as 25.0.
  const auto expected = parse(R"({
    "fieldId": "flour", "label": "Flour", "help": "h", "required": false, "uses": "@varirev/stock-increase@0.2.0",
    "rules": [{"rule": "reference-conforms-to", "path": "commodity", "definition": "@varirev/flour@1.0.0"}],
    "capabilities": [{"capability": "stock-delta-default", "amount": 25.0, "unitSymbol": "kg"}]
  })");
  EXPECT_TRUE(same_json(local_pie_shop_pack::stock_increase_field("flour", "Flour", "h", "flour", "kg", 25),
                        expected));
  // A decrease differs from an increase in the "uses" id alone; the amount stays positive, so the
  // direction lies in the field type and not in a sign.
  auto decrease = expected;
  decrease["uses"] = "@varirev/stock-decrease@0.2.0";
  EXPECT_TRUE(same_json(local_pie_shop_pack::stock_decrease_field("flour", "Flour", "h", "flour", "kg", 25),
                        decrease));
  const auto cap = local_pie_shop_pack::stock_delta_default_cap("l", 0.09);
  // Comparing the text pins how the number is written as well: 0.09 has to appear with just those
  // digits.
  EXPECT_EQ(canonical_json(cap), R"({"amount":0.09,"capability":"stock-delta-default","unitSymbol":"l"})");
}

TEST(LocalPieShopPack, BakePiesDocument) {
  // The "json" delimiter is needed because labels such as "Labour (load)" contain a parenthesis
  // followed by a quote, which would end a plain raw string. The two fields without a commodity,
  // bakeMinutes and bakeNotes, have no "rules" or "capabilities" keys at all; empty arrays there
  // would not match. The trigger on the last step points back to this same document.
  const auto expected = parse(R"json({
    "id": "@varirev/bake-pies@0.1.0", "label": "Bake pies", "capabilities": [{"capability": "process"}],
    "fields": [
      {"fieldId": "unbakedPies", "uses": "@varirev/stock-decrease@0.2.0", "label": "Unbaked pies", "required": false,
       "help": "Typical: 1 each loaded into the oven.",
       "rules": [{"rule": "reference-conforms-to", "path": "commodity", "definition": "@varirev/unbaked-pies@1.0.0"}],
       "capabilities": [{"capability": "stock-delta-default", "amount": 1.0, "unitSymbol": "each"}]},
      {"fieldId": "labourLoad", "uses": "@varirev/stock-decrease@0.2.0", "label": "Labour (load)", "required": false,
       "help": "Typical: 0.1 hour to load the oven.",
       "rules": [{"rule": "reference-conforms-to", "path": "commodity", "definition": "@varirev/labour-hour@1.0.0"}],
       "capabilities": [{"capability": "stock-delta-default", "amount": 0.1, "unitSymbol": "hour"}]},
      {"fieldId": "electricity", "uses": "@varirev/stock-decrease@0.2.0", "label": "Electricity", "required": false,
       "help": "Optional: ~2 kWh for ~50 min oven use.",
       "rules": [{"rule": "reference-conforms-to", "path": "commodity", "definition": "@varirev/electricity@1.0.0"}],
       "capabilities": [{"capability": "stock-delta-default", "amount": 2.0, "unitSymbol": "kWh"}]},
      {"fieldId": "bakeMinutes", "uses": "@varirev/duration-chip@1.0.0", "label": "Bake time", "required": false,
       "help": "Planned oven time in minutes. Typical: 50. Continue this Form when baking is done."},
      {"fieldId": "bakeNotes", "uses": "@varirev/multiline-text@1.0.0", "label": "Bake notes", "required": false,
       "help": "Optional notes while waiting (oven rack, temperature, …)."},
      {"fieldId": "bakedPies", "uses": "@varirev/stock-increase@0.2.0", "label": "Baked pies", "required": false,
       "help": "Typical: 1 each finished pie.",
       "rules": [{"rule": "reference-conforms-to", "path": "commodity", "definition": "@varirev/baked-pies@1.0.0"}],
       "capabilities": [{"capability": "stock-delta-default", "amount": 1.0, "unitSymbol": "each"}]},
      {"fieldId": "labourUnload", "uses": "@varirev/stock-decrease@0.2.0", "label": "Labour (unload)",
       "required": false, "help": "Optional: ~0.05 hour to unload.",
       "rules": [{"rule": "reference-conforms-to", "path": "commodity", "definition": "@varirev/labour-hour@1.0.0"}],
       "capabilities": [{"capability": "stock-delta-default", "amount": 0.05, "unitSymbol": "hour"}]}
    ],
    "flowGuides": [{"id": "bake-pies", "label": "Bake pies",
      "steps": [
        {"id": "load-oven", "label": "Load oven", "op": "collect-fields",
         "fields": ["unbakedPies", "labourLoad", "electricity"]},
        {"id": "bake-wait", "label": "Bake (wait)", "op": "collect-fields", "fields": ["bakeMinutes", "bakeNotes"]},
        {"id": "unload", "label": "Unload", "op": "collect-fields", "fields": ["bakedPies", "labourUnload"],
         "triggers": [{"definitionId": "@varirev/bake-pies@0.1.0", "label": "Bake another", "mode": "oneWay"}]}
      ],
      "edges": [{"from": "load-oven", "kind": "always", "to": "bake-wait"},
                {"from": "bake-wait", "kind": "always", "to": "unload"}]}]
  })json");
  // Bake pies is the last of the four process documents, so its place in the list matters here.
  EXPECT_TRUE(same_json(local_pie_shop_pack::process_documents().at(3), expected));
}

TEST(LocalPieShopPack, ProcessDocumentsShape) {
  const auto documents = local_pie_shop_pack::process_documents();
  // One count per process document, in list order: nine fields for the initial setup and seven for
  // each of the others. The loop indexes this array by document position, so a new process needs
  // its count added here.
  const std::size_t field_counts[] = {9, 7, 7, 7};
  for (std::size_t d = 0; d < documents.size(); ++d) {
    const auto& document = documents[d];
    // The raw JSON must also be readable by the model, and a failure ends the test with the
    // reader's own message.
    const auto read = Document::from_json(document);
    ASSERT_TRUE(read) << read.error();
    EXPECT_FALSE(document.contains("appearance"));
    EXPECT_EQ(document.at("fields").size(), field_counts[d]);
    for (const auto& field : document.at("fields")) {
      EXPECT_EQ(field.at("required"), false);
      // The empty array default lets fields without rules, such as the bake notes, pass through
      // without a lookup error.
      for (const auto& rule : field.value("rules", json::array()))
        EXPECT_EQ(rule.at("rule"), "reference-conforms-to");
      // Whole amounts are included: 1 each has to be stored as 1.0, since an integer would compare
      // as different in canonical form.
      for (const auto& cap : field.value("capabilities", json::array()))
        EXPECT_TRUE(cap.at("amount").is_number_float());
    }
  }
  // The opening stock of water is bound to drinking water in cubic metres.
  const auto& water = documents[0].at("fields").at(2);
  // The field is picked by position, so its id is checked first; a reordering then shows up as
  // such and not just as a wrong binding.
  EXPECT_EQ(water.at("fieldId"), "water");
  EXPECT_EQ(water.at("rules").at(0).at("definition"), "@varirev/drinking-water@1.0.0");
  EXPECT_EQ(canonical_json(water.at("capabilities")),
            R"([{"amount":2.0,"capability":"stock-delta-default","unitSymbol":"m³"}])");
  // The first step of the setup guide collects as many fields as the document has, nine, so a
  // field added to the setup has to be added to the step too.
  EXPECT_EQ(documents[0].at("flowGuides").at(0).at("steps").at(0).at("fields").size(), 9u);
  // The "edges" key must exist even when it holds nothing, because at() throws on a missing key.
  EXPECT_TRUE(documents[1].at("flowGuides").at(0).at("edges").empty());
}

// Index 5 is the initial setup, the first document after the five commodities. Changing it in one
// result must not show in the next, so callers may edit what they get without affecting each
// other.
TEST(LocalPieShopPack, DocumentsAreNewOnEveryCall) {
  auto first = local_pie_shop_pack::pack_owned_documents();
  first[5]["label"] = "changed";
  const auto second = local_pie_shop_pack::pack_owned_documents();
  EXPECT_EQ(second[5].at("label"), "Setup inventory");
}

}  // namespace
