// The community table is partly authored here (most rows' units and packaging); these tests hold the
// carried text to every rule the table must keep.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "definition_kernel/packs/community_pack.hpp"
#include "definition_kernel/packs/local_pie_shop_pack.hpp"

namespace {

using namespace definition_kernel;

const CommunityPack& pack() {
  return community_pack::community_pack();
}

// A stretch of neighbouring rows with the same category. A category may have more than one run:
// cornmeal returns to "Grains & Cereals" after the two bakery rows, which a map keyed by category
// could not express.
struct Run {
  std::string_view category;
  std::vector<std::string_view> slugs;
};

// Gives the full expected row order. The table is built once on first use and lives until the
// program ends, so the returned reference stays valid.
const std::vector<Run>& runs() {
  static const std::vector<Run> r = {
      {"Fresh Produce",
       {"apples",       "pears",       "bananas",    "oranges",      "lemons",      "limes",
        "grapefruit",   "mandarins",   "grapes",     "strawberries", "raspberries", "blueberries",
        "blackberries", "cherries",    "peaches",    "nectarines",   "plums",       "apricots",
        "kiwifruit",    "mangoes",     "pineapples", "melons",       "watermelons", "avocados",
        "figs",         "pomegranates"}},
      {"Vegetables",
       {"potatoes",   "carrots",    "onions",   "garlic",    "tomatoes",    "cucumbers",    "lettuce",
        "spinach",    "kale",       "cabbage",  "broccoli",  "cauliflower", "bell-peppers", "chilli-peppers",
        "courgettes", "aubergines", "pumpkins", "sweetcorn", "peas",        "green-beans",  "mushrooms",
        "leeks",      "celery",     "beetroot", "asparagus"}},
      {"Herbs & Spices",
       {"basil", "parsley", "coriander", "mint", "black-pepper", "cinnamon", "turmeric", "ginger", "paprika",
        "cumin", "saffron", "vanilla"}},
      {"Grains & Cereals", {"wheat", "rice", "oats", "barley", "maize", "rye", "quinoa", "flour", "pasta"}},
      {"Bakery", {"bread", "breakfast-cereal"}},
      {"Grains & Cereals", {"cornmeal"}},
      {"Legumes, Nuts & Seeds",
       {"lentils", "chickpeas", "kidney-beans", "black-beans", "soybeans", "peanuts", "almonds", "walnuts",
        "cashews", "hazelnuts", "sunflower-seeds", "pumpkin-seeds", "chia-seeds"}},
      {"Dairy & Eggs", {"milk", "cream", "butter", "cheese", "yoghurt", "chicken-eggs", "duck-eggs"}},
      {"Meat & Poultry", {"beef", "pork", "lamb", "chicken", "turkey", "bacon", "sausages"}},
      {"Seafood", {"salmon", "tuna", "cod", "shrimp", "mussels", "oysters"}},
      {"Beverages & Pantry",
       {"coffee-beans", "tea", "cocoa", "orange-juice", "bottled-water", "beer", "wine", "olive-oil", "honey",
        "sugar", "salt"}},
      {"Materials & Household",
       {"firewood", "charcoal", "lumber", "cement", "sand", "gravel", "bricks", "steel", "copper",
        "aluminium", "cotton", "wool", "wax", "paper", "soap"}},
      {"Energy & Utilities", {"electricity", "natural-gas", "drinking-water"}},
      {"Services", {"storage-space", "labour-hour", "consulting-hour"}},
      {"Currency",
       {"euro", "us-dollar", "swiss-franc", "pound-sterling", "japanese-yen", "chinese-yuan", "indian-rupee",
        "canadian-dollar", "brazilian-real", "mexican-peso", "australian-dollar", "swedish-krona",
        "polish-zloty", "south-african-rand", "south-korean-won", "singapore-dollar", "hong-kong-dollar",
        "uae-dirham", "lets-time-credit"}},
  };
  return r;
}

// These three categories hold 3, 3 and 19 rows. That leaves 134 of the 159 rows that must have
// packaging, the number counted further down.
bool without_packaging(std::string_view category) {
  return category == "Energy & Utilities" || category == "Services" || category == "Currency";
}

// Returns a reference into the pack's own table. An unknown slug throws, which fails the calling
// test instead of comparing against some other row.
const CommodityRow& row_of(std::string_view slug) {
  for (const auto& row : pack().commodities)
    if (row.slug == slug) return row;
  throw std::runtime_error("no row " + std::string(slug));
}

TEST(CommunityData, RowsRunInTheirCategories) {
  const auto& rows = pack().commodities;
  ASSERT_EQ(rows.size(), 159u);
  // Counts across all runs, so a missing, extra or swapped row shows up as a mismatch at its
  // position.
  std::size_t i = 0;
  for (const auto& run : runs())
    for (auto slug : run.slugs) {
      // Guards the indexing below in case the runs list more slugs than the table has rows.
      ASSERT_LT(i, rows.size());
      EXPECT_EQ(rows[i].slug, slug);
      EXPECT_EQ(rows[i].category, run.category) << slug;
      ++i;
    }
  // Catches the opposite case, where the runs end before the table does.
  EXPECT_EQ(i, rows.size());
}

TEST(CommunityData, LabelsFollowTheSlugs) {
  // Lists the labels that the general rule would get wrong: names with several capitals, a
  // non-ASCII letter, or a label that drops the "-hour" part. Euro needs no entry because the rule
  // already gives "Euro".
  const std::map<std::string_view, std::string_view> exceptions = {
      {"labour-hour", "Labour"},
      {"consulting-hour", "Consulting"},
      {"us-dollar", "US Dollar"},
      {"swiss-franc", "Swiss Franc"},
      {"pound-sterling", "Pound Sterling"},
      {"japanese-yen", "Japanese Yen"},
      {"chinese-yuan", "Chinese Yuan"},
      {"indian-rupee", "Indian Rupee"},
      {"canadian-dollar", "Canadian Dollar"},
      {"brazilian-real", "Brazilian Real"},
      {"mexican-peso", "Mexican Peso"},
      {"australian-dollar", "Australian Dollar"},
      {"swedish-krona", "Swedish Krona"},
      {"polish-zloty", "Polish Złoty"},
      {"south-african-rand", "South African Rand"},
      {"south-korean-won", "South Korean Won"},
      {"singapore-dollar", "Singapore Dollar"},
      {"hong-kong-dollar", "Hong Kong Dollar"},
      {"uae-dirham", "UAE Dirham"},
      {"lets-time-credit", "LETS time credit"},
  };
  for (const auto& row : pack().commodities) {
    // The general rule turns hyphens into spaces and capitalises the first letter, so
    // "bell-peppers" becomes "Bell peppers".
    std::string expected(row.slug);
    for (char& c : expected)
      if (c == '-') c = ' ';
    // This arithmetic is right only for a first character from a to z, so a slug starting with a
    // digit would need an exception above.
    expected[0] = static_cast<char>(expected[0] - 'a' + 'A');
    if (auto e = exceptions.find(row.slug); e != exceptions.end()) expected = e->second;
    EXPECT_EQ(row.label, expected);
  }
}

TEST(CommunityData, PackagingAndCurrencyColumns) {
  // The codes are in the order of the currency rows. There are 18 codes for 19 rows, as the last
  // row, lets-time-credit, has a local id instead of an ISO 4217 code.
  const std::vector<std::string> codes = {"EUR", "USD", "CHF", "GBP", "JPY", "CNY", "INR", "CAD", "BRL",
                                          "MXN", "AUD", "SEK", "PLN", "ZAR", "KRW", "SGD", "HKD", "AED"};
  std::size_t with_packaging = 0, currency = 0;
  for (const auto& row : pack().commodities) {
    const bool none = without_packaging(row.category);
    // Default and allowed packaging are present or absent together; a row with just one of them
    // fails.
    EXPECT_EQ(row.defaultPackaging.has_value(), !none) << row.slug;
    EXPECT_EQ(row.allowedPackaging.has_value(), !none) << row.slug;
    if (!none) ++with_packaging;
    if (row.category != "Currency") {
      EXPECT_FALSE(row.mediumOfExchange) << row.slug;
      EXPECT_FALSE(row.externalId) << row.slug;
      // Skips the currency checks and also leaves the counter alone, which must advance on
      // currency rows only because it is the index into the codes.
      continue;
    }
    EXPECT_EQ(row.defaultUnit, "each");
    EXPECT_EQ(row.allowedUnits, std::vector<std::string>{"each"});
    EXPECT_TRUE(row.mediumOfExchange);
    // The range test comes first, so the code list is not read at index 18, where the local id is
    // expected.
    EXPECT_EQ(row.externalId,
              currency < codes.size() ? "iso4217:" + codes[currency] : "local:lets-time-credit");
    ++currency;
  }
  EXPECT_EQ(with_packaging, 134u);
  EXPECT_EQ(currency, 19u);
}

TEST(CommunityData, UnitTable) {
  // The last two columns are optional separately: dozen has a factor but no om name, while bunch
  // and peck have neither.
  struct Measure {
    std::string symbol, label, dimension;
    std::optional<std::string> om;
    std::optional<double> factor;
  };
  // A factor converts to the unit of the same dimension whose factor is 1. A cubic metre is 1000
  // litres, and a month is 730.5 hours, that is 365.25 days of 24 hours divided by 12.
  const std::vector<Measure> measures = {
      {"each", "Each", "count", "one", 1},
      {"dozen", "Dozen", "count", {}, 12},
      {"bunch", "Bunch", "count", {}, {}},
      {"head", "Head", "count", {}, {}},
      {"g", "Gram", "mass", "gram", 0.001},
      {"kg", "Kilogram", "mass", "kilogram", 1},
      {"t", "Tonne", "mass", "tonne", 1000},
      {"ml", "Millilitre", "volume", "millilitre", 0.001},
      {"cl", "Centilitre", "volume", "centilitre", 0.01},
      {"l", "Litre", "volume", "litre", 1},
      {"m\u00b3", "Cubic metre", "volume", "cubicMetre", 1000},
      {"m", "Metre", "length", "metre", 1},
      {"m\u00b2", "Square metre", "area", "squareMetre", 1},
      {"peck", "Peck", "volume", {}, {}},
      {"half-bushel", "Half bushel", "volume", {}, {}},
      {"bushel", "Bushel", "volume", {}, {}},
      {"hour", "Hour", "time", "hour", 1},
      {"day", "Day", "time", "day", 24},
      {"month", "Month", "time", "month", 730.5},
      {"m\u00b2\u00b7month", "Square metre-month", "area-time", {}, {}},
      {"kWh", "Kilowatt hour", "energy", "kilowattHour", 1},
  };
  // Only these three seeds have a description; for the others the test demands that none is set.
  const std::map<std::string, std::string> descriptions = {
      {"each", "A countable single item."},
      {"dozen", "Twelve countable items."},
      {"m\u00b2\u00b7month", "Rentable area held for one month."}};
  const std::vector<std::string> packagings = {"crate",  "bag",    "basket", "box", "punnet", "tray", "sack",
                                               "pallet", "bottle", "carton", "tub", "can",    "jar",  "tin",
                                               "pack",   "bundle", "drum",   "keg", "ream",   "bale"};
  const auto& seeds = pack().unitSeeds;
  // 21 measures followed by 20 packagings make 41 seeds. The indexing below relies on that total,
  // and the second loop relies on the measures coming first.
  ASSERT_EQ(seeds.size(), measures.size() + packagings.size());
  for (std::size_t i = 0; i < measures.size(); ++i) {
    const auto& m = measures[i];
    const auto d = descriptions.find(m.symbol);
    EXPECT_EQ(seeds[i], (UnitSeed{m.symbol, m.label, "measure", m.dimension, m.om, m.factor,
                                  d == descriptions.end() ? std::nullopt : std::optional(d->second)}));
  }
  for (std::size_t i = 0; i < packagings.size(); ++i) {
    // A packaging label is its symbol with a capital first letter. Its dimension, om name, factor
    // and description must all be absent.
    std::string label = packagings[i];
    label[0] = static_cast<char>(label[0] - 'a' + 'A');
    EXPECT_EQ(seeds[measures.size() + i], (UnitSeed{packagings[i], label, "packaging", {}, {}, {}, {}}));
  }
  // Spells out the UTF-8 bytes, because the escapes in the table above are encoded in whatever
  // character set the compiler uses for string literals.
  EXPECT_EQ(seeds[10].symbol, "m\xC2\xB3");
  EXPECT_EQ(seeds[19].symbol, "m\xC2\xB2\xC2\xB7month");
}

TEST(CommunityData, DefaultUnitCounts) {
  // The four common units cover 63 + 46 + 32 + 8 = 149 rows and the rest must add up to 10. That
  // reaches all 159 rows, so a default unit outside these lists would break one of the sums.
  std::map<std::string, int> counts;
  for (const auto& row : pack().commodities) ++counts[row.defaultUnit];
  EXPECT_EQ(counts["kg"], 63);
  EXPECT_EQ(counts["each"], 46);
  EXPECT_EQ(counts["g"], 32);
  EXPECT_EQ(counts["l"], 8);
  int rest = 0;
  for (const auto* unit : {"t", "kWh", "hour", "bunch", "m", "ream", "m²·month"}) {
    // Indexing the map adds a zero for an absent unit, so a unit that no row uses fails this check
    // rather than throwing.
    EXPECT_GE(counts[unit], 1) << unit;
    rest += counts[unit];
  }
  EXPECT_EQ(rest, 10);
}

TEST(CommunityData, EverySymbolIsASeedAndDefaultsAreAllowed) {
  std::set<std::string> seeds;
  for (const auto& seed : pack().unitSeeds) seeds.insert(seed.symbol);
  for (const auto& row : pack().commodities) {
    // A new set for each row lets a failure name the row that uses the unknown symbol.
    std::set<std::string> used;
    community_pack::collect_unit_symbols(row, used);
    for (const auto& symbol : used) EXPECT_TRUE(seeds.contains(symbol)) << row.slug << ": " << symbol;
    // Rows without packaging have nothing to check. The allowed list can be read here because the
    // table gives both packaging columns or neither.
    if (row.defaultPackaging) {
      const auto& allowed = *row.allowedPackaging;
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), *row.defaultPackaging), allowed.end()) << row.slug;
    }
    // Paper is carried with a packaging symbol as its default unit.
    if (row.slug != "paper") {
      EXPECT_NE(std::find(row.allowedUnits.begin(), row.allowedUnits.end(), row.defaultUnit),
                row.allowedUnits.end())
          << row.slug;
    }
  }
}

TEST(CommunityData, TellingRowsAsGiven) {
  using Strings = std::vector<std::string>;
  // Expected values for a sample of rows with unusual units or packaging. The lists are compared
  // in order, so moving an entry in the carried text fails even if the set stays the same.
  struct Telling {
    std::string slug, unit;
    Strings units;
    std::optional<std::string> packaging;
    std::optional<Strings> packagings;
  };
  // For rows such as electricity the last two columns must be absent, which is not the same as an
  // empty packaging list.
  const Telling rows[] = {
      {"apples",
       "kg",
       {"g", "kg", "each", "peck", "half-bushel", "bushel"},
       "crate",
       Strings{"crate", "bag", "basket", "box"}},
      {"strawberries", "g", {"g", "kg", "each"}, "punnet", Strings{"punnet", "tray", "box"}},
      {"pineapples", "each", {"each", "kg"}, "box", Strings{"box", "crate"}},
      {"celery", "each", {"each", "bunch", "head"}, "crate", Strings{"crate", "box"}},
      {"milk", "l", {"ml", "cl", "l"}, "bottle", Strings{"bottle", "carton"}},
      {"chicken-eggs", "each", {"each", "dozen"}, "carton", Strings{"carton", "tray", "box"}},
      {"flour", "kg", {"g", "kg", "t"}, "bag", Strings{"bag", "sack"}},
      {"lumber", "m", {"m", "each"}, "bundle", Strings{"bundle", "pallet"}},
      {"paper", "ream", {"each", "kg"}, "ream", Strings{"ream", "box", "pallet"}},
      {"electricity", "kWh", {"kWh"}, {}, {}},
      {"drinking-water", "l", {"ml", "l", "m³"}, {}, {}},
      {"storage-space", "m²·month", {"m²·month", "m²"}, {}, {}},
      {"labour-hour", "hour", {"hour", "day", "month"}, {}, {}},
      {"euro", "each", {"each"}, {}, {}},
  };
  for (const auto& t : rows) {
    const auto& row = row_of(t.slug);
    EXPECT_EQ(row.defaultUnit, t.unit) << t.slug;
    EXPECT_EQ(row.allowedUnits, t.units) << t.slug;
    EXPECT_EQ(row.defaultPackaging, t.packaging) << t.slug;
    EXPECT_EQ(row.allowedPackaging, t.packagings) << t.slug;
  }
}

TEST(CommunityData, PieShopRowsGiveItsTwentyThreeUnits) {
  // The symbols come in the order of the community unit table, not in the order in which the pie
  // shop's rows mention them. Units that its rows do not use, such as "dozen", "cl" and "punnet",
  // are left out, which takes the 41 seeds down to 23.
  std::vector<std::string> symbols;
  for (const auto& seed : local_pie_shop_pack::unit_seeds()) symbols.push_back(seed.symbol);
  EXPECT_EQ(symbols, (std::vector<std::string>{"each",  "g",    "kg",          "t",      "ml",     "l",
                                               "m³",    "peck", "half-bushel", "bushel", "hour",   "day",
                                               "month", "kWh",  "crate",       "bag",    "basket", "box",
                                               "tray",  "sack", "jar",         "tin",    "pack"}));
  // "tray" comes from the pie rows alone.
  for (const auto* row : local_pie_shop_pack::shared_commodity_rows()) {
    std::set<std::string> used;
    community_pack::collect_unit_symbols(*row, used);
    // Since "tray" is among the 23 units above and no shared row uses it, leaving the pack's own
    // rows out of the collection would lose it.
    EXPECT_FALSE(used.contains("tray")) << row->slug;
  }
}

}  // namespace
