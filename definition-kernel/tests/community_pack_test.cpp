/*
 * Pins down the community commodity pack as data: its identity text, the size and ends of its
 * tables, and the JSON documents built from its rows. The tests start from one shared pack record,
 * pick rows by slug or unit symbol, and compare what is built with literal JSON or feed it to the
 * definition reader. Rows are used in place inside that record, so its address has to stay the
 * same, also when several threads ask for it at once. Documents are separate values that a caller
 * may change.
 */
#include "definition_kernel/packs/community_pack.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "definition_kernel/model/document.hpp"
#include "pack_test_support.hpp"

namespace {

using namespace definition_kernel;
using namespace pack_test;

// Scans the table in order and returns a reference into the shared record, not a copy; the row is
// valid for as long as that record is.
const CommodityRow& row_of(std::string_view slug) {
  for (const auto& row : community_pack::community_pack().commodities)
    if (row.slug == slug) return row;
  // GoogleTest reports the exception as a failure of the running test, so a mistyped slug shows up
  // by name and callers need no check for a missing row.
  throw std::runtime_error("no row " + std::string(slug));
}

TEST(CommunityPack, CarriedTextIdentityAndCounts) {
  const auto& pack = community_pack::community_pack();
  // Compared as a whole, so one changed character fails. Adjacent literals join without a gap,
  // which is why the pieces of the description end in a space.
  const PackMeta meta{
      "@varirev/pack-community-commodities@1.0.0", "Community Commodities",
      "Curated inventoriable commodity Thing types with measure/packaging defaults, shared Unit "
      "Things for measure and packaging, and currency resource kinds (Euro / USD / CHF)."};
  EXPECT_EQ(pack.pack, meta);
  EXPECT_EQ(pack.unitTypeId, "@varirev/unit@1.2.0");
  EXPECT_EQ(pack.measuredQuantityId, "@varirev/measured-quantity@2.0.0");
  EXPECT_EQ(pack.commodityVersion, "1.0.0");

  const auto ids = pack.member_ids();
  // Stops the test on a mismatch, because the index and back() calls below rely on the list having
  // entries.
  ASSERT_EQ(ids.size(), 159u);
  EXPECT_EQ(ids[0], "@varirev/apples@1.0.0");
  EXPECT_EQ(ids[1], "@varirev/pears@1.0.0");
  EXPECT_EQ(ids.back(), "@varirev/lets-time-credit@1.0.0");

  const auto documents = community_pack::all_documents();
  // 161 is the 159 members plus the two prerequisites, which come first. Index 2 is therefore the
  // first member, and one more commodity raises both counts by one.
  ASSERT_EQ(documents.size(), 161u);
  EXPECT_EQ(documents[0].at("id"), "@varirev/unit@1.2.0");
  EXPECT_EQ(documents[1].at("id"), "@varirev/measured-quantity@2.0.0");
  EXPECT_EQ(documents[2].at("id"), "@varirev/apples@1.0.0");
  EXPECT_EQ(documents.back().at("id"), "@varirev/lets-time-credit@1.0.0");

  const auto prerequisites = community_pack::prerequisite_documents();
  ASSERT_EQ(prerequisites.size(), 2u);
  EXPECT_TRUE(same_json(prerequisites[0], community_pack::unit_type_document()));
  EXPECT_TRUE(same_json(prerequisites[1], community_pack::measured_quantity_document()));
}

TEST(CommunityPack, UnitRowsReadAsStored) {
  const auto& seeds = community_pack::community_pack().unitSeeds;
  ASSERT_EQ(seeds.size(), 41u);
  // Empty braces in these rows mean an absent value, which is not the same as an empty string or a
  // factor of 0. This row has all its values; the next one lacks the fifth.
  EXPECT_EQ(seeds[0], (UnitSeed{"each", "Each", "measure", "count", "one", 1.0, "A countable single item."}));
  // An integer factor reads as a float; a packaging row has no optional value but its role.
  EXPECT_EQ(seeds[1], (UnitSeed{"dozen", "Dozen", "measure", "count", {}, 12.0, "Twelve countable items."}));
  // A measure row can lack a factor as well. Its symbol has non-ASCII characters and must match
  // the table byte for byte.
  EXPECT_EQ(seeds[19], (UnitSeed{"m²·month",
                                 "Square metre-month",
                                 "measure",
                                 "area-time",
                                 {},
                                 {},
                                 "Rentable area held for one month."}));
  EXPECT_EQ(seeds[40], (UnitSeed{"bale", "Bale", "packaging", {}, {}, {}, {}}));
}

TEST(CommunityPack, UnitSeedsComeInTableOrder) {
  struct Case {
    std::set<std::string> symbols;
    std::vector<std::string> expected;
  };
  // The set sorts its symbols, so the cases tell table order from set order: {"kg", "each",
  // "crate"} is iterated as crate, each, kg, yet each, kg, crate is expected. Matching is
  // case-sensitive ("Hour" finds nothing), and an unknown symbol is dropped without an error while
  // the rest are still returned.
  const Case cases[] = {
      {{"kg", "each", "crate"}, {"each", "kg", "crate"}},
      {{"month", "hour", "day"}, {"hour", "day", "month"}},
      {{"Hour"}, {}},
      {{}, {}},
      {{"m³", "no-such-unit", "m²·month"}, {"m³", "m²·month"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(symbols_of(community_pack::unit_seeds_for_commodity_definition(c.symbols)), c.expected);
  // The cases above compare symbols alone; this one checks that the complete row comes with the
  // symbol.
  const auto hour = community_pack::unit_seeds_for_commodity_definition({"hour"});
  ASSERT_EQ(hour.size(), 1u);
  EXPECT_EQ(hour[0], (UnitSeed{"hour", "Hour", "measure", "time", "hour", 1.0, {}}));
}

TEST(CommunityPack, SharedRowsAndFieldIds) {
  const std::vector<std::string> slugs = {"labour-hour", "euro"};
  // One row pointer comes back per slug, in the order asked for. The second argument names the
  // asking pack and shows up in the message when a slug has no row.
  const auto rows = community_pack::shared_commodity_rows(slugs, "webshop");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->slug, "labour-hour");
  EXPECT_EQ(rows[1]->slug, "euro");
  // An id is "@varirev/", the slug, "@" and the pack's commodity version, here 1.0.0.
  EXPECT_EQ(community_pack::commodity_member_ids(rows),
            (std::vector<std::string>{"@varirev/labour-hour@1.0.0", "@varirev/euro@1.0.0"}));
  // Hyphens become underscores, and a slug without one is unchanged.
  EXPECT_EQ(community_pack::field_id_from_slug("chilli-peppers"), "chilli_peppers");
  EXPECT_EQ(community_pack::field_id_from_slug("apples"), "apples");
}

TEST(CommunityPackDeathTest, SharedSlugWithoutRow) {
  const std::vector<std::string> slugs = {"apples", "unobtainium"};
  // A slug without a row ends the process; an exception would not satisfy EXPECT_DEATH. "apples"
  // has a row, so the message must name the second slug. The suite name ends in DeathTest so that
  // GoogleTest runs it ahead of the other suites, before they start threads.
  EXPECT_DEATH(community_pack::shared_commodity_rows(slugs, "bike shop"),
               "bike shop shared slug 'unobtainium' missing from community commodity table");
}

TEST(CommunityPack, UnitTypeDocument) {
  // Only "symbol" is mandatory, and it says so through an invariant rule; the other fields carry
  // "required": false instead.
  const auto expected = parse(R"({
    "id": "@varirev/unit@1.2.0",
    "label": "Unit",
    "capabilities": [{"capability": "collection-unit"}],
    "fields": [
      {"fieldId": "symbol", "shape": {"kind": "string"}, "label": "Symbol",
       "rules": [{"rule": "required", "level": "invariant"}], "capabilities": [{"capability": "exact"}]},
      {"fieldId": "omUnitIdentifier", "shape": {"kind": "string"}, "required": false, "label": "OM unit",
       "help": "Optional Ontology of units of Measure identifier."},
      {"fieldId": "dimension", "shape": {"kind": "string"}, "required": false, "label": "Dimension",
       "help": "Physical dimension, e.g. mass, volume, count, time."},
      {"fieldId": "toBaseFactor", "shape": {"kind": "decimal"}, "required": false, "label": "To base factor",
       "help": "Amount of the dimension base per 1 of this unit (e.g. g→0.001 for mass base kg)."},
      {"fieldId": "unitRole", "shape": {"kind": "string"}, "required": false, "label": "Role",
       "options": ["measure", "packaging"], "help": "Whether this Unit measures quantity or describes packaging."},
      {"fieldId": "description", "shape": {"kind": "string"}, "required": false, "label": "Description"}
    ]
  })");
  EXPECT_TRUE(same_json(community_pack::unit_type_document(), expected));
}

TEST(CommunityPack, MeasuredQuantityDocument) {
  // Amount and unit are required, commodity is not, and the exclusive minimum rejects an amount of
  // exactly 0. The unit definition is named by major version alone, unlike the full id in the pack
  // record.
  const auto expected = parse(R"({
    "id": "@varirev/measured-quantity@2.0.0",
    "label": "Stock quantity",
    "shape": {"kind": "record", "fields": {
      "amount": {"kind": "decimal"}, "commodity": {"kind": "thing-reference"}, "unit": {"kind": "thing-reference"}}},
    "rules": [
      {"rule": "record-field-required", "path": "amount"},
      {"rule": "minimum", "path": "amount", "value": 0, "exclusive": true},
      {"rule": "record-field-required", "path": "unit"}
    ],
    "capabilities": [{"capability": "measured-value", "amountPath": "amount", "commodityPath": "commodity",
      "commodityReferenceCapability": "collection-stock", "unitPath": "unit", "unitDefinition": "@varirev/unit@1",
      "operations": ["compatible-with", "at-least", "at-most"]}]
  })");
  const auto actual = community_pack::measured_quantity_document();
  EXPECT_TRUE(same_json(actual, expected));
  // nlohmann's == treats 0 and 0.0 as equal, so the stored number type is asserted separately.
  EXPECT_TRUE(actual.at("rules").at(1).at("value").is_number_integer());
}

TEST(CommunityPack, CommodityDocuments) {
  struct Case {
    std::string_view slug;
    const char* expected;
  };
  // Each case shows which keys depend on the row: electricity has no packaging keys, euro adds the
  // exchange flag and an external id, and apples has both packaging keys with the lists in row
  // order.
  const Case cases[] = {
      {"electricity", R"({"id": "@varirev/electricity@1.0.0", "label": "Electricity", "fields": [],
        "capabilities": [{"capability": "collection-stock", "category": "Energy & Utilities",
                          "defaultUnit": "kWh", "allowedUnits": ["kWh"]}]})"},
      {"euro", R"({"id": "@varirev/euro@1.0.0", "label": "Euro", "fields": [],
        "capabilities": [{"capability": "collection-stock", "category": "Currency", "defaultUnit": "each",
                          "allowedUnits": ["each"], "mediumOfExchange": true, "externalId": "iso4217:EUR"}]})"},
      {"apples", R"({"id": "@varirev/apples@1.0.0", "label": "Apples", "fields": [],
        "capabilities": [{"capability": "collection-stock", "category": "Fresh Produce", "defaultUnit": "kg",
                          "allowedUnits": ["g", "kg", "each", "peck", "half-bushel", "bushel"],
                          "defaultPackaging": "crate", "allowedPackaging": ["crate", "bag", "basket", "box"]}]})"},
      {"paper", R"({"id": "@varirev/paper@1.0.0", "label": "Paper", "fields": [],
        "capabilities": [{"capability": "collection-stock", "category": "Materials & Household",
                          "defaultUnit": "ream", "allowedUnits": ["each", "kg"],
                          "defaultPackaging": "ream", "allowedPackaging": ["ream", "box", "pallet"]}]})"},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(same_json(community_pack::commodity_document(row_of(c.slug)), parse(c.expected))) << c.slug;

  EXPECT_EQ(community_pack::commodity_document(row_of("polish-zloty")).at("label"), "Polish Złoty");
  EXPECT_EQ(
      community_pack::commodity_document(row_of("storage-space")).at("capabilities").at(0).at("defaultUnit"),
      "m²·month");
  EXPECT_EQ(
      community_pack::commodity_document(row_of("pineapples")).at("capabilities").at(0).at("allowedUnits"),
      json::array({"each", "kg"}));
}

TEST(CommunityPack, CommodityDocumentOfAnotherPacksRow) {
  // The row is not in the community table: the document is built from the argument alone, with the
  // same id prefix and version. A false flag leaves its key out instead of writing false.
  CommodityRow row{"webshop-hoodie", "Hoodie", "Apparel", "each", {"each"}, {}, {}, false, {}};
  const auto document = community_pack::commodity_document(row);
  EXPECT_EQ(document.at("id"), "@varirev/webshop-hoodie@1.0.0");
  EXPECT_FALSE(document.contains("flowGuides"));
  EXPECT_FALSE(document.at("capabilities").at(0).contains("mediumOfExchange"));
}

TEST(CommunityPack, DocumentsAreNewOnEveryCall) {
  auto first = community_pack::all_documents();
  // Index 2 is apples, the first document after the two prerequisites.
  first[2]["label"] = "changed";
  first.pop_back();
  const auto second = community_pack::all_documents();
  ASSERT_EQ(second.size(), 161u);
  EXPECT_EQ(second[2].at("label"), "Apples");
}

TEST(CommunityPack, EveryDocumentReadsAsADefinition) {
  const auto documents = community_pack::all_documents();
  for (const auto& document : documents) {
    const auto read = Document::from_json(document);
    // Must stop the test, since the next line reads the value that a failed result does not have.
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->id(), document.at("id").get<std::string>());
  }
  // The first prerequisite has "fields" and the second has "shape", which decides the kind they
  // are read as. Each Document is a temporary, so the pointer is compared at once and not kept.
  EXPECT_NE(Document::from_json(documents[0])->thing_type(), nullptr);
  EXPECT_NE(Document::from_json(documents[1])->field_profile(), nullptr);
}

TEST(CommunityPack, ConcurrentFirstUsersShareOneRecord) {
  std::vector<const CommunityPack*> seen(8);
  std::vector<std::thread> threads;
  // Each thread writes its own element, and the vector was sized beforehand so no element moves;
  // that makes a lock unnecessary. The joins must come before the elements are read.
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &community_pack::community_pack(); });
  for (auto& t : threads) t.join();
  for (const auto* p : seen) EXPECT_EQ(p, &community_pack::community_pack());
}

}  // namespace
