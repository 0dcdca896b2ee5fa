/*
 * Holds the bike shop pack to its carried JSON and to the lists and documents derived from it. The
 * record is checked first, then the reader's errors on damaged copies, then the member ids, unit
 * seeds and owned documents, and finally the setup process with the stock fields it is built from.
 * The slug list is shared by these tests, and its order is the order expected of part rows, ids
 * and process fields. Expected stock fields come from a JSON template here, so they do not depend
 * on the pack's own builder.
 */
#include "definition_kernel/packs/bike_shop_pack.hpp"

#include <gtest/gtest.h>

#include "definition_kernel/packs/community_pack.hpp"
#include "definition_kernel/packs/pack_data.hpp"
#include "pack_test_support.hpp"

namespace {

using namespace definition_kernel;
using namespace pack_test;

// The order is part of the contract: index i here is index i in partCommodities, and the first
// twelve slugs are parts while the last eight are accessories.
const std::vector<std::string> part_slugs = {"inner-tube",  "bicycle-tyre", "bicycle-chain",  "brake-pad",
                                             "brake-cable", "gear-cable",   "cassette",       "chainring",
                                             "pedal",       "saddle",       "handlebar-grip", "lubricant",
                                             "helmet",      "bike-lock",    "bike-light",     "water-bottle",
                                             "bell",        "mudguard",     "rack",           "puncture-kit"};

TEST(BikeShopPack, CarriedTextReadsIntoTheRecord) {
  const BikeShopPack& pack = bike_shop_pack::bike_shop_pack();
  const PackMeta meta{
      "@varirev/pack-bike-shop@0.1.0", "Bike shop",
      "Full small bike shop: customers, tracked bikes, repair jobs, service quotes, "
      "parts/accessories stock, labour, euro sales. Create customers/bikes/repairs/quotes from +; "
      "root Processes cover inventory setup, receive/sell parts, and buy/sell bikes. Multi-try "
      "Processes mint new instances with precededBy lineage \u2014 completed runs stay terminal."};
  EXPECT_EQ(pack.pack, meta);
  EXPECT_EQ(pack.unitTypeId, "@varirev/unit@1.2.0");
  EXPECT_EQ(pack.labourHourId, "@varirev/labour-hour@1.0.0");
  EXPECT_EQ(pack.euroId, "@varirev/euro@1.0.0");
  EXPECT_EQ(pack.sharedCommoditySlugs, (std::vector<std::string>{"labour-hour", "euro"}));
  EXPECT_EQ(pack.unitSeedSymbols, (std::vector<std::string>{"each", "hour", "day", "pack", "box", "bottle"}));
  EXPECT_EQ(pack.extraEnableIds, std::vector<std::string>{"@varirev/add-remove-inventory@0.2.0"});
  EXPECT_EQ(pack.rootProcessThings, (std::vector<RootProcessRow>{
                                        {"@varirev/bike-shop-setup-inventory@0.1.0", "Setup inventory"},
                                        {"@varirev/receive-parts@0.1.0", "Receive parts"},
                                        {"@varirev/sell-parts@0.1.0", "Sell parts"},
                                        {"@varirev/sell-bike@0.1.0", "Sell bike"},
                                        {"@varirev/buy-used-bike@0.1.0", "Buy used bike"},
                                    }));
  // Stops the test here on a wrong count, because the loop and the spot checks below index the
  // rows directly.
  ASSERT_EQ(pack.partCommodities.size(), 20u);
  for (std::size_t i = 0; i < part_slugs.size(); ++i) {
    const CommodityRow& row = pack.partCommodities[i];
    EXPECT_EQ(row.slug, part_slugs[i]);
    EXPECT_EQ(row.defaultUnit, "each");
    EXPECT_EQ(row.allowedUnits, std::vector<std::string>{"each"});
    EXPECT_FALSE(row.mediumOfExchange);
    EXPECT_FALSE(row.externalId.has_value());
    // Index 11, lubricant, is the last part and index 12, helmet, is the first accessory.
    EXPECT_EQ(row.category, i < 12 ? "Bike parts" : "Bike accessories");
  }
  // Two rows are compared whole to cover the label and packaging columns that the loop leaves out.
  // Lubricant is counted in "each" although it is packed in bottles, with two allowed packagings;
  // saddle has just one.
  EXPECT_EQ(pack.partCommodities[11], (CommodityRow{"lubricant",
                                                    "Lubricant",
                                                    "Bike parts",
                                                    "each",
                                                    {"each"},
                                                    "bottle",
                                                    {{"bottle", "box"}},
                                                    false,
                                                    std::nullopt}));
  EXPECT_EQ(pack.partCommodities[9],
            (CommodityRow{
                "saddle", "Saddle", "Bike parts", "each", {"each"}, "box", {{"box"}}, false, std::nullopt}));
  // front() and back() need a non-empty list, so a wrong count has to end the test before them.
  ASSERT_EQ(pack.documents.size(), 13u);
  EXPECT_EQ(pack.documents.front().at("id"), "@varirev/customer@0.1.0");
  EXPECT_EQ(pack.documents.back().at("id"), "@varirev/rel-quote-bike@0.1.0");
}

TEST(BikeShopPack, ReaderNamesItsOwnRecord) {
  const json carried = parse(pack_data::bike_shop_pack_json());
  // Each damaged record starts as a fresh copy of the carried JSON, so it holds one fault and the
  // message can only come from that one.
  json no_labour = carried;
  no_labour.erase("labourHourId");
  EXPECT_EQ(read_bike_shop_pack(no_labour, nullptr).error(), "missing field `labourHourId`");
  EXPECT_EQ(read_bike_shop_pack(json(7), nullptr).error(),
            "invalid type: integer `7`, expected struct BikeShopPack");
  json bad_row = carried;
  // Replaces the second row with a one-element array. The reader reports the length it got and the
  // two elements it needs, rather than a missing field name.
  bad_row["rootProcessThings"][1] = json::array({"@varirev/x@1.0.0"});
  EXPECT_EQ(read_bike_shop_pack(bad_row, nullptr).error(),
            "invalid length 1, expected struct RootProcessRow with 2 elements");
}

TEST(BikeShopPack, MemberIds) {
  // Builds the expected order: 2 shared commodities, 20 parts, 13 stored documents, the setup
  // process and the preceded-by relation, which makes 37.
  std::vector<std::string> expected = {"@varirev/labour-hour@1.0.0", "@varirev/euro@1.0.0"};
  for (const auto& slug : part_slugs) expected.push_back("@varirev/" + slug + "@1.0.0");
  for (const auto& d : bike_shop_pack::bike_shop_pack().documents) expected.push_back(d.at("id"));
  expected.push_back("@varirev/bike-shop-setup-inventory@0.1.0");
  expected.push_back("@varirev/rel-process-preceded-by@0.1.0");
  EXPECT_EQ(bike_shop_pack::member_ids(), expected);
  EXPECT_EQ(expected.size(), 37u);
}

TEST(BikeShopPack, UnitSeedsIncludeTheLabourRowsMonth) {
  std::vector<std::string> symbols;
  for (const auto& seed : bike_shop_pack::unit_seeds()) symbols.push_back(seed.symbol);
  // The pack's own symbol list has no "month"; the shared labour-hour row brings it in through its
  // allowed units. The result follows the order of the community unit table, so "pack" comes last
  // here although the pack lists it before "box".
  EXPECT_EQ(symbols, (std::vector<std::string>{"each", "hour", "day", "month", "box", "bottle", "pack"}));
}

TEST(BikeShopPack, OwnedDocumentsArePartsStoredThenSetup) {
  const auto documents = bike_shop_pack::pack_owned_documents();
  // 20 part documents, 13 stored ones and the generated setup process make 34. Labour-hour and
  // euro are members of the pack but get no document here.
  ASSERT_EQ(documents.size(), 34u);
  const auto& pack = bike_shop_pack::bike_shop_pack();
  for (std::size_t i = 0; i < 20; ++i)
    EXPECT_TRUE(same_json(documents[i], community_pack::commodity_document(pack.partCommodities[i]))) << i;
  // Stored documents start right after the parts, so stored document 0 is expected at index 20 and
  // document 12 at index 32.
  for (std::size_t i = 0; i < 13; ++i) EXPECT_TRUE(same_json(documents[20 + i], pack.documents[i])) << i;
  EXPECT_EQ(documents.back().at("id"), "@varirev/bike-shop-setup-inventory@0.1.0");
}

// Builds the expected field from text. The amount is pasted in without quotes, so "10.0" is read
// as a floating-point number and not as the integer 10. The other arguments go in unescaped and
// must not contain quotes or backslashes.
json stock_field(std::string_view id, std::string_view label, std::string_view help, std::string_view amount,
                 std::string_view definition, std::string_view unit) {
  return parse(
      R"({"fieldId": ")" + std::string(id) + R"(", "uses": "@varirev/stock-increase@0.2.0", "label": ")" +
      std::string(label) + R"(", "help": ")" + std::string(help) +
      R"(", "required": false, "rules": [{"rule": "reference-conforms-to", "path": "commodity", )"
      R"("definition": ")" +
      std::string(definition) + R"("}], "capabilities": [{"capability": "stock-delta-default", "amount": )" +
      std::string(amount) + R"(, "unitSymbol": ")" + std::string(unit) + R"("}]})");
}

TEST(BikeShopPack, SetupInventoryProcess) {
  const json setup = bike_shop_pack::setup_inventory_document();
  const auto& fields = setup.at("fields");
  // The 20 parts take indexes 0 to 19, then labour is at 20 and the euro float at 21.
  ASSERT_EQ(fields.size(), 22u);
  EXPECT_TRUE(same_json(fields[0], stock_field("inner_tube", "Inner tube", "Typical opening stock: 10 each.",
                                               "10.0", "@varirev/inner-tube@1.0.0", "each")));
  EXPECT_TRUE(
      same_json(fields[19], stock_field("puncture_kit", "Puncture kit", "Typical opening stock: 10 each.",
                                        "10.0", "@varirev/puncture-kit@1.0.0", "each")));
  EXPECT_TRUE(same_json(fields[20], stock_field("labour", "Labour", "Optional capacity seed: 40 hour.",
                                                "40.0", "@varirev/labour-hour@1.0.0", "hour")));
  // The unit symbol is "each", the euro row's default unit, although the help text says "200
  // euro".
  EXPECT_TRUE(same_json(fields[21], stock_field("euro", "Euro float", "Optional cash float: 200 euro.",
                                                "200.0", "@varirev/euro@1.0.0", "each")));

  // The collecting step must name the fields in the same order as the fields array. Labour is
  // added by hand because its field id is not derived from its slug, labour-hour.
  json step_fields = json::array();
  for (const auto& slug : part_slugs) step_fields.push_back(community_pack::field_id_from_slug(slug));
  step_fields.push_back("labour");
  step_fields.push_back("euro");
  // Stops at 20 because the labels are looked up in the part rows, which do not include labour or
  // euro.
  for (std::size_t i = 0; i < 20; ++i) {
    EXPECT_EQ(fields[i].at("fieldId"), step_fields[i]);
    EXPECT_EQ(fields[i].at("label"), bike_shop_pack::bike_shop_pack().partCommodities[i].label);
  }

  json expected = parse(R"({
    "id": "@varirev/bike-shop-setup-inventory@0.1.0",
    "label": "Setup inventory",
    "capabilities": [{"capability": "process"}],
    "flowGuides": [{"id": "setup-inventory", "label": "Setup inventory", "edges": [],
                    "steps": [{"op": "collect-fields", "id": "opening-stock", "label": "Opening stock"}]}]})");
  // The fields are copied from the document under test, since they were checked above. The
  // comparison that follows therefore covers the rest: ids, labels, capabilities, the flow guide
  // and the absence of extra keys.
  expected["fields"] = fields;
  expected["flowGuides"][0]["steps"][0]["fields"] = step_fields;
  EXPECT_TRUE(same_json(setup, expected));
}

// Makes a minimal row for the field builder, leaving packaging and the other columns at their
// defaults. The unit is copied twice because it serves as both the default and the single allowed
// unit.
CommodityRow part_row(std::string slug, std::string label, std::string unit) {
  CommodityRow row;
  row.slug = std::move(slug);
  row.label = std::move(label);
  row.category = "Bike parts";
  row.defaultUnit = unit;
  row.allowedUnits = {unit};
  return row;
}

TEST(BikeShopPack, PartFieldReplacesEveryHyphen) {
  // Hyphens turn into underscores in the field id alone; the definition id keeps the slug as
  // written.
  const CommodityRow chain = part_row("bicycle-chain", "Bicycle chain", "each");
  EXPECT_TRUE(same_json(bike_shop_pack::part_stock_field(chain),
                        stock_field("bicycle_chain", "Bicycle chain", "Typical opening stock: 10 each.",
                                    "10.0", "@varirev/bicycle-chain@1.0.0", "each")));
  // With "box" as default unit, both the help text and the unit symbol change while the amount
  // stays 10.
  const CommodityRow cassette = part_row("cassette", "Cassette", "box");
  EXPECT_TRUE(same_json(bike_shop_pack::part_stock_field(cassette),
                        stock_field("cassette", "Cassette", "Typical opening stock: 10 box.", "10.0",
                                    "@varirev/cassette@1.0.0", "box")));
  // Two hyphens show that the replacement does not stop at the first one.
  const CommodityRow rand = part_row("south-african-rand", "Rand", "each");
  EXPECT_EQ(bike_shop_pack::part_stock_field(rand).at("fieldId"), "south_african_rand");
}

TEST(BikeShopPack, StockFieldTakesTheUnitSymbolGiven) {
  // The saddle row uses "each", yet "kg" comes through unchanged: the builder takes the caller's
  // symbol and does not look it up from the slug.
  EXPECT_TRUE(same_json(bike_shop_pack::stock_increase_field("f", "F", "h", 2.5, "saddle", "kg"),
                        stock_field("f", "F", "h", "2.5", "@varirev/saddle@1.0.0", "kg")));
}

TEST(BikeShopPackDeathTest, StockFieldWithUnknownSlugIsADefect) {
  // An unknown slug ends the process instead of returning an error, so the call runs in a child
  // process and the text is matched against its stderr.
  EXPECT_DEATH(bike_shop_pack::stock_increase_field("f", "F", "h", 1, "webshop-mug", "each"),
               "unknown commodity slug for bike-shop field binding: webshop-mug");
}

}  // namespace
