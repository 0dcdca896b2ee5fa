/*
 * Checks how pack records are read from JSON text: the accepted shapes, the exact wording of
 * errors, and the fatal path for text carried in the program. A record may be written as an object
 * with named keys or as an array in member order, and the two forms have different rules for what
 * may be left out. Most tests reduce a read to its error text and compare that, so changing a
 * message means changing these tables. Errors from nested records come out of a whole pack read
 * unchanged.
 */
#include "definition_kernel/packs/pack_records.hpp"

#include <gtest/gtest.h>

#include "definition_kernel/packs/community_pack.hpp"
#include "definition_kernel/packs/local_pie_shop_pack.hpp"
#include "definition_kernel/packs/sprint_delivery_pack.hpp"

namespace {

using namespace definition_kernel;

// Success is reported as an empty string, so one table can hold both good and bad input. T is
// named at each call, and the reader passed in has to produce that type.
template <class T>
std::string error_of(std::string_view text, PackReader<T> read) {
  auto r = pack_text::read(text, read);
  return r ? std::string() : r.error();
}

struct Row {
  const char* text;
  const char* expect;  // "" when the text reads
};

TEST(PackRecords, PackMetaReading) {
  // In an object, unknown keys are ignored, and the optional description may be null or missing.
  // In an array, each of the three places must be filled, with null for a missing description; two
  // or four elements are errors. A repeated key is refused even when both values would be valid.
  const Row rows[] = {
      {R"({"id": "a", "label": "b", "extra": [1]})", ""},
      {R"({"id": "a", "label": "b", "description": null})", ""},
      {R"(["a", "b", "c"])", ""},
      {R"(["a", "b", null])", ""},
      {R"(["a", "b"])", "invalid length 2, expected struct PackMeta with 3 elements"},
      {R"(["a", "b", "c", "d"])", "invalid length 4, expected fewer elements in array"},
      {R"({"id": "a"})", "missing field `label`"},
      {R"({"id": "a", "label": "b", "id": "c"})", "duplicate field `id`"},
      {R"({"id": "a", "label": 3})", "invalid type: integer `3`, expected a string"},
      {R"({"id": "a", "label": "b", "description": false})",
       "invalid type: boolean `false`, expected a string"},
      {R"("pack")", "invalid type: string \"pack\", expected struct PackMeta"},
  };
  for (const auto& r : rows) EXPECT_EQ(error_of<PackMeta>(r.text, read_pack_meta), r.expect) << r.text;
  auto meta = pack_text::read<PackMeta>(R"({"label": "b", "id": "a"})", read_pack_meta);
  // The check is fatal because the next line dereferences the result.
  ASSERT_TRUE(meta);
  EXPECT_EQ(*meta, (PackMeta{"a", "b", {}}));
}

TEST(PackRecords, CommodityRowReading) {
  // Five members are required and four are optional. An object may leave the optional ones out,
  // but an array needs all nine places, so eight elements fail even though the ninth could be
  // null. A null is accepted for optional members and not for "allowedUnits".
  const Row rows[] = {
      {R"({"slug": "s", "label": "S", "category": "c", "defaultUnit": "kg", "allowedUnits": ["kg"]})", ""},
      {R"(["s", "S", "c", "kg", ["kg"], null, null, null, null])", ""},
      {R"(["s", "S", "c", "kg", ["kg"], null, null, true])",
       "invalid length 8, expected struct CommodityRow with 9 elements"},
      {R"({"slug": "s", "label": "S", "category": "c", "defaultUnit": "kg"})",
       "missing field `allowedUnits`"},
      {R"({"slug": "s", "label": "S", "category": "c", "defaultUnit": "kg", "allowedUnits": null})",
       "invalid type: null, expected a sequence"},
      {R"({"slug": "s", "label": "S", "category": "c", "defaultUnit": "kg", "allowedUnits": ["kg", 1]})",
       "invalid type: integer `1`, expected a string"},
      {R"({"slug": "s", "label": "S", "category": "c", "defaultUnit": "kg", "allowedUnits": [],
           "mediumOfExchange": "yes"})",
       "invalid type: string \"yes\", expected a boolean"},
      {R"({"slug": "s", "label": "S", "category": "c", "defaultUnit": "kg", "allowedUnits": [], "slug": "t"})",
       "duplicate field `slug`"},
      {R"(1.5)", "invalid type: floating point `1.5`, expected struct CommodityRow"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(error_of<CommodityRow>(r.text, read_commodity_row), r.expect) << r.text;

  // Keys are matched by case: "Slug" is just an unknown key, so it is neither a duplicate nor a
  // replacement for "s". A null "mediumOfExchange" reads as false.
  auto row = pack_text::read<CommodityRow>(
      R"({"slug": "s", "label": "S", "category": "c", "defaultUnit": "kg", "allowedUnits": ["kg", "g"],
          "defaultPackaging": "bag", "allowedPackaging": ["bag"], "mediumOfExchange": null, "Slug": "x"})",
      read_commodity_row);
  ASSERT_TRUE(row);
  EXPECT_EQ(*row, (CommodityRow{
                      "s", "S", "c", "kg", {"kg", "g"}, "bag", std::vector<std::string>{"bag"}, false, {}}));
}

TEST(PackRecords, UnitSeedAndRootProcessReading) {
  // An integer is accepted where a floating point number is stored, so 12 becomes 12.0. Text
  // holding a number is refused, as the case with "0.001" shows.
  auto seed = pack_text::read<UnitSeed>(R"({"symbol": "dozen", "label": "Dozen", "toBaseFactor": 12})",
                                        read_unit_seed);
  ASSERT_TRUE(seed);
  EXPECT_EQ(*seed, (UnitSeed{"dozen", "Dozen", {}, {}, {}, 12.0, {}}));
  EXPECT_EQ(
      error_of<UnitSeed>(R"({"symbol": "g", "label": "Gram", "toBaseFactor": "0.001"})", read_unit_seed),
      "invalid type: string \"0.001\", expected f64");
  EXPECT_EQ(error_of<UnitSeed>(R"(["g", "Gram", null, null, null, 0.001])", read_unit_seed),
            "invalid length 6, expected struct UnitSeed with 7 elements");
  EXPECT_EQ(error_of<UnitSeed>(R"({"label": "Gram"})", read_unit_seed), "missing field `symbol`");
  EXPECT_EQ(error_of<RootProcessRow>(R"({"definitionId": "@a/b@1"})", read_root_process_row),
            "missing field `label`");
  EXPECT_EQ(error_of<RootProcessRow>(R"(["@a/b@1"])", read_root_process_row),
            "invalid length 1, expected struct RootProcessRow with 2 elements");
}

TEST(PackRecords, WholePackReading) {
  // Each text below is glued together from this valid part and a tail, so the error can come just
  // from what the tail holds or lacks.
  const std::string meta = R"("pack": {"id": "p", "label": "P"})";
  // A repeated key deep in a row fails the whole text.
  EXPECT_EQ(
      error_of<CommunityPack>("{" + meta +
                                  R"(, "unitTypeId": "u", "measuredQuantityId": "m", "commodityVersion": "1",
                    "unitSeeds": [{"symbol": "g", "label": "G", "symbol": "kg"}], "commodities": []})",
                              read_community_pack),
      "duplicate field `symbol`");
  EXPECT_EQ(error_of<CommunityPack>("[]", read_community_pack),
            "invalid length 0, expected struct CommunityPack with 6 elements");
  // The empty row fails on its first missing member, and the message does not say which list or
  // row it came from.
  EXPECT_EQ(error_of<LocalPieShopPack>("{" + meta + R"(, "sharedCommoditySlugs": [], "pieCommodities": [{}],
                                       "processIds": []})",
                                       read_local_pie_shop_pack),
            "missing field `slug`");
  EXPECT_EQ(error_of<LocalPieShopPack>(R"("x")", read_local_pie_shop_pack),
            "invalid type: string \"x\", expected struct LocalPieShopPack");
  // The labour hour id is left out on purpose, so the same tail serves both the failing read and
  // the good one.
  const std::string sprint_rest = R"(, "unitTypeId": "u", "memberIds": [], "rootProcessThings": [],
      "unitSeedSymbols": [], "extraEnableIds": [], "documents": [{"id": 1, "id": 2}]})";
  // "labourHourId" is read although nothing uses it; the documents are not looked into.
  EXPECT_EQ(error_of<SprintDeliveryPack>("{" + meta + sprint_rest, read_sprint_delivery_pack),
            "missing field `labourHourId`");
  auto sprint = pack_text::read<SprintDeliveryPack>("{" + meta + R"(, "labourHourId": "l")" + sprint_rest,
                                                    read_sprint_delivery_pack);
  ASSERT_TRUE(sprint) << sprint.error();
  ASSERT_EQ(sprint->documents.size(), 1u);
  // Documents are kept as plain JSON, so the repeated "id" is no error and the last value, 2,
  // wins. In a typed record the same repetition would fail.
  EXPECT_EQ(sprint->documents[0], (json{{"id", 2}}));
  EXPECT_EQ(
      error_of<SprintDeliveryPack>("{" + meta + R"(, "labourHourId": "l", "unitTypeId": "u", "memberIds": [],
      "rootProcessThings": [{"definitionId": "d"}], "unitSeedSymbols": [], "extraEnableIds": [], "documents": []})",
                                   read_sprint_delivery_pack),
      "missing field `label`");
  EXPECT_EQ(error_of<SprintDeliveryPack>("7", read_sprint_delivery_pack),
            "invalid type: integer `7`, expected struct SprintDeliveryPack");
}

TEST(PackRecords, TextErrorsNameTheirPosition) {
  // Just the end of the message is compared, which leaves the parser's wording free. Columns count
  // from 1: the object closes at column 25, a space follows, and the stray x is at 27.
  EXPECT_TRUE(
      error_of<PackMeta>(R"({"id": "a", "label": "b"} x)", read_pack_meta).ends_with("at line 1 column 27"));
  EXPECT_TRUE(error_of<PackMeta>("{\n  \"id\": \"a\",\n}", read_pack_meta).ends_with("at line 3 column 1"));
}

TEST(PackRecordsDeathTest, CarriedTextThatDoesNotReadEndsTheProcess) {
  // The pattern skips the parser's wording but fixes the file name and the position: the brace
  // standing where a value belongs is the tenth character.
  EXPECT_DEATH(pack_text::read_carried<SprintDeliveryPack>("sprint_delivery_pack.json", "{\"pack\": }",
                                                           read_sprint_delivery_pack),
               "embedded sprint_delivery_pack.json must be valid: .* at line 1 column 10");
  // This text is valid JSON, so it fails later, when the record is read, and the message names the
  // missing field instead of a position.
  EXPECT_DEATH(
      pack_text::read_carried<LocalPieShopPack>("local_pie_shop_pack.json", "{}", read_local_pie_shop_pack),
      "embedded local_pie_shop_pack.json must be valid: missing field `pack`");
}

}  // namespace
