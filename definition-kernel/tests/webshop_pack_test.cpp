/*
 * Checks the webshop pack from its carried JSON text to the documents made from it. The reader
 * turns the text into one WebshopPack record, whose fields are compared with literal values. The
 * later tests cover what is derived: unit seeds, shared rows, the generated stock items and setup
 * process, and the stored documents that follow them. Ids, counts and order are compared exactly,
 * so a change to the carried data usually needs a matching change here.
 */
#include "definition_kernel/packs/webshop_pack.hpp"

#include <gtest/gtest.h>

#include <set>

#include "definition_kernel/packs/community_pack.hpp"
#include "definition_kernel/packs/pack_data.hpp"
#include "pack_test_support.hpp"

namespace {

using namespace definition_kernel;
using namespace pack_test;

TEST(WebshopPack, CarriedTextReadsIntoTheRecord) {
  const WebshopPack& pack = webshop_pack::webshop_pack();
  const PackMeta meta{
      "@varirev/pack-webshop@0.1.0", "Webshop",
      "Generic webshop: Product catalog, Customer, Cart, Checkout, Order lifecycle, "
      "payment/fulfill/ship/return with demo SKU stock and Euro. Multi-try Processes mint new "
      "instances with precededBy lineage \u2014 completed runs stay terminal."};
  EXPECT_EQ(pack.pack, meta);
  EXPECT_EQ(pack.unitTypeId, "@varirev/unit@1.2.0");
  EXPECT_EQ(pack.euroId, "@varirev/euro@1.0.0");
  EXPECT_EQ(pack.sharedCommoditySlugs, std::vector<std::string>{"euro"});
  EXPECT_EQ(pack.unitSeedSymbols, std::vector<std::string>{"each"});
  EXPECT_EQ(pack.extraEnableIds,
            (std::vector<std::string>{"@varirev/add-remove-inventory@0.2.0", "@varirev/economic-intent@1.0.0",
                                      "@varirev/economic-intent@1.1.0"}));
  EXPECT_EQ(pack.rootProcessThings,
            (std::vector<RootProcessRow>{{"@varirev/webshop-setup-inventory@0.1.0", "Setup inventory"}}));

  // Rows are filled by position, so they depend on the field order of CommodityRow. The sticker
  // differs from the other two: it has "pack" where they have "each", and its pair runs from pack
  // to each instead of from each to box.
  const std::vector<CommodityRow> rows = {
      {"webshop-hoodie",
       "Hoodie",
       "Apparel",
       "each",
       {"each"},
       "each",
       {{"each", "box"}},
       false,
       std::nullopt},
      {"webshop-mug", "Mug", "Goods", "each", {"each"}, "each", {{"each", "box"}}, false, std::nullopt},
      {"webshop-sticker",
       "Sticker",
       "Goods",
       "each",
       {"each"},
       "pack",
       {{"pack", "each"}},
       false,
       std::nullopt},
  };
  EXPECT_EQ(pack.skuCommodities, rows);

  // The 20 members are the 15 stored documents, three stock items, the setup process and the Euro.
  ASSERT_EQ(pack.memberIds.size(), 20u);
  EXPECT_EQ(pack.memberIds.front(), "@varirev/webshop-product@0.1.0");
  EXPECT_EQ(pack.memberIds[6], "@varirev/euro@1.0.0");
  EXPECT_EQ(pack.memberIds[7], "@varirev/webshop-setup-inventory@0.1.0");
  EXPECT_EQ(pack.memberIds.back(), "@varirev/rel-process-preceded-by@0.1.0");

  // Stored documents only: the setup process at member 7 is generated, and the Euro at member 6
  // belongs to the community pack, so neither is counted here.
  ASSERT_EQ(pack.documents.size(), 15u);
  EXPECT_EQ(pack.documents.front().at("id"), "@varirev/webshop-product@0.1.0");
  EXPECT_EQ(pack.documents.back().at("id"), "@varirev/rel-process-preceded-by@0.1.0");
}

TEST(WebshopPack, ReaderIsStrictOnPresenceAndLenientOnExtras) {
  // Each case but the first two starts from the carried text and changes one thing, so an error
  // can only come from that change.
  const json carried = parse(pack_data::webshop_pack_json());
  auto without = [&](std::string_view key) {
    json v = carried;
    v.erase(std::string(key));
    return platform::json_text::write_compact(v);
  };
  auto with = [&](const json::json_pointer& at, json value) {
    json v = carried;
    // For an object key that is absent, operator[] adds it, which is how /notAMember gets in; at()
    // would throw instead.
    v[at] = std::move(value);
    return platform::json_text::write_compact(v);
  };
  // Kept as text for the duplicate case, since a json object cannot hold one key twice. That case
  // puts a second euroId behind a new opening brace and drops the old brace with substr(1), so the
  // carried text has to begin with the brace itself.
  const std::string text(pack_data::webshop_pack_json());
  // The 10 elements named in the length error are the ten record fields that the first test
  // compares.
  struct Case {
    std::string text;
    std::string error;  // empty: reads
  } cases[] = {
      {"\"webshop\"", "invalid type: string \"webshop\", expected struct WebshopPack"},
      {"[]", "invalid length 0, expected struct WebshopPack with 10 elements"},
      {without("documents"), "missing field `documents`"},
      {without("unitTypeId"), "missing field `unitTypeId`"},
      {"{\"euroId\": \"x\", " + text.substr(1), "duplicate field `euroId`"},
      {with(json::json_pointer("/rootProcessThings/0"), 5),
       "invalid type: integer `5`, expected struct RootProcessRow"},
      {with(json::json_pointer("/rootProcessThings/0/label"), nullptr),
       "invalid type: null, expected a string"},
      {with(json::json_pointer("/skuCommodities/1/slug"), true),
       "invalid type: boolean `true`, expected a string"},
      {with(json::json_pointer("/documents"), json::object()), "invalid type: map, expected a sequence"},
      {with(json::json_pointer("/notAMember"), 1), ""},
      {with(json::json_pointer("/documents/0"), "anything"), ""},
  };
  for (const auto& c : cases) {
    auto read = pack_text::read<WebshopPack>(c.text, read_webshop_pack);
    if (c.error.empty()) {
      // Prints only the start of the text, because most cases hold the whole pack.
      EXPECT_TRUE(read.has_value()) << c.text.substr(0, 80);
    } else {
      // Ends the test if the text was read after all, since there would be no error to compare.
      ASSERT_FALSE(read.has_value()) << c.text.substr(0, 80);
      EXPECT_EQ(read.error(), c.error);
    }
  }
  // Text after the closing brace must be refused too. Only the word "line" is looked for, so the
  // rest of the parser's message may vary.
  auto trailing = pack_text::read<WebshopPack>(text + "x", read_webshop_pack);
  ASSERT_FALSE(trailing.has_value());
  EXPECT_NE(trailing.error().find("line"), std::string::npos) << trailing.error();
}

TEST(WebshopPack, UnitSeedsAreCommunityRowsInTableOrder) {
  // "each" is named by the seed symbols, the Euro and every stock item, and still comes once.
  EXPECT_EQ(symbols_of(webshop_pack::unit_seeds()), (std::vector<std::string>{"each", "box", "pack"}));
}

TEST(WebshopPack, SharedRowsComeFromTheCommunityTable) {
  const auto rows = webshop_pack::shared_commodity_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->slug, "euro");
  EXPECT_TRUE(rows[0]->mediumOfExchange);
}

TEST(WebshopPack, OwnedDocumentsAreStockItemsSetupThenStored) {
  const auto documents = webshop_pack::pack_owned_documents();
  // 3 stock items + 1 setup process + 15 stored documents = 19.
  ASSERT_EQ(documents.size(), 19u);
  const auto ids = ids_of(documents);
  EXPECT_EQ(
      std::vector<std::string>(ids.begin(), ids.begin() + 4),
      (std::vector<std::string>{"@varirev/webshop-hoodie@1.0.0", "@varirev/webshop-mug@1.0.0",
                                "@varirev/webshop-sticker@1.0.0", "@varirev/webshop-setup-inventory@0.1.0"}));
  const auto& stored = webshop_pack::webshop_pack().documents;
  // The offset 4 skips the three stock items and the setup process, so stored[0] is compared with
  // documents[4].
  for (std::size_t i = 0; i < stored.size(); ++i) EXPECT_TRUE(same_json(documents[4 + i], stored[i])) << i;
  // A stock item's document is what the community pack's own builder makes from its row.
  EXPECT_TRUE(same_json(documents[0],
                        community_pack::commodity_document(webshop_pack::webshop_pack().skuCommodities[0])));
  // A second call must give equal documents in the same order.
  EXPECT_EQ(webshop_pack::pack_owned_documents(), documents);

  // Every member but the community's Euro is one of these documents.
  const std::set<std::string> owned(ids.begin(), ids.end());
  for (const auto& id : webshop_pack::webshop_pack().memberIds) {
    if (id != "@varirev/euro@1.0.0") {
      EXPECT_TRUE(owned.contains(id)) << id;
    }
  }
}

// Builds the expected field by joining JSON text. The amount is passed as text so the caller
// chooses the number kind: "20.0" parses as a float, "20" would be an integer. Nothing is escaped,
// so a quote or backslash in an argument would break the JSON. The unit is always "each".
json stock_field(std::string_view id, std::string_view label, std::string_view help, std::string_view amount,
                 std::string_view definition) {
  return parse(
      R"({"fieldId": ")" + std::string(id) + R"(", "uses": "@varirev/stock-increase@0.2.0", "label": ")" +
      std::string(label) + R"(", "help": ")" + std::string(help) +
      R"(", "required": false, "rules": [{"rule": "reference-conforms-to", "path": "commodity", )"
      R"("definition": ")" +
      std::string(definition) + R"("}], "capabilities": [{"capability": "stock-delta-default", "amount": )" +
      std::string(amount) + R"(, "unitSymbol": "each"}]})");
}

TEST(WebshopPack, SetupInventoryProcess) {
  // The fields are left empty here and filled in below. The step lists their four ids in the same
  // order.
  json expected = parse(R"({
    "id": "@varirev/webshop-setup-inventory@0.1.0",
    "label": "Setup inventory",
    "capabilities": [{"capability": "process"}],
    "fields": [],
    "flowGuides": [{"id": "setup-inventory", "label": "Setup inventory", "edges": [],
                    "steps": [{"op": "collect-fields", "id": "opening-stock", "label": "Opening stock",
                               "fields": ["hoodie", "mug", "sticker", "euro"]}]}]})");
  // The braces give an array, because nlohmann reads such a list as an object only when every
  // element is a two-element array that starts with a string.
  expected["fields"] = {
      stock_field("hoodie", "Hoodies", "Typical opening stock: 20 each.", "20.0",
                  "@varirev/webshop-hoodie@1.0.0"),
      stock_field("mug", "Mugs", "Typical opening stock: 40 each.", "40.0", "@varirev/webshop-mug@1.0.0"),
      stock_field("sticker", "Stickers", "Typical opening stock: 200 each.", "200.0",
                  "@varirev/webshop-sticker@1.0.0"),
      stock_field("euro", "Euro float", "Optional till / settlement float.", "500.0", "@varirev/euro@1.0.0"),
  };
  EXPECT_TRUE(same_json(webshop_pack::setup_inventory_document(), expected));
}

TEST(WebshopPack, StockFieldBindsCommunityOrOwnRowAndAlwaysCountsEach) {
  // The Euro is a community row, the hoodie only a stock item; both take the community version.
  EXPECT_TRUE(same_json(webshop_pack::stock_increase_field("x", "X", "h", 0.09, "euro"),
                        stock_field("x", "X", "h", "0.09", "@varirev/euro@1.0.0")));
  // The whole number 3 is expected as 3.0, and a field named kg still counts in "each".
  EXPECT_TRUE(same_json(webshop_pack::stock_increase_field("kg", "Apples", "", 3, "apples"),
                        stock_field("kg", "Apples", "", "3.0", "@varirev/apples@1.0.0")));
}

// EXPECT_DEATH runs the call in a child process, so its abort does not end the test run.
// GoogleTest runs suites whose names end in DeathTest before the others.
TEST(WebshopPackDeathTest, StockFieldWithUnknownSlugIsADefect) {
  EXPECT_DEATH(webshop_pack::stock_increase_field("x", "X", "h", 1, "webshop-hat"),
               "unknown commodity slug for webshop field binding: webshop-hat");
  // "Euro" differs from the known slug "euro" only in case, so the lookup has to be
  // case-sensitive.
  EXPECT_DEATH(webshop_pack::stock_increase_field("x", "X", "h", 1, "Euro"),
               "unknown commodity slug for webshop field binding: Euro");
}

TEST(WebshopPack, TableDocumentsDropOnlyTheGeneratedSetupId) {
  const std::string setup = "@varirev/webshop-setup-inventory@0.1.0";
  // Only the first and last entries are objects whose id is exactly the setup id. Those between
  // are near misses: a longer id, another case, an id inside an array, no id, a bare string and an
  // array.
  const std::vector<json> stored = {
      {{"id", setup}, {"fields", json::array()}},
      {{"id", setup + "x"}},
      {{"id", "@varirev/Webshop-setup-inventory@0.1.0"}},
      {{"id", json::array({setup})}},
      {{"label", "no id"}},
      json(setup),
      json::array({setup}),
      {{"id", setup}},
  };
  const auto kept = webshop_pack::table_documents(stored);
  // The end of the range is exclusive, so this is entries 1 to 6, in their stored order.
  EXPECT_EQ(kept, std::vector<json>(stored.begin() + 1, stored.begin() + 7));

  // Copies: changing them leaves the stored documents as they were.
  auto carried = webshop_pack::table_documents(webshop_pack::webshop_pack().documents);
  // All 15 stay, since the carried documents do not include the setup process.
  ASSERT_EQ(carried.size(), 15u);
  carried[0]["label"] = "changed";
  EXPECT_EQ(webshop_pack::webshop_pack().documents[0].at("label"), "Product");
}

}  // namespace
