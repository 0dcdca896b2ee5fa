/*
 * Checks how a reference to an already known value is looked up in field maps, how dotted paths
 * are followed into JSON, which values count as empty, and how prefills become seed values keyed
 * by target field. One fixture map and two small builders serve the tests, so a row states just
 * what differs from the defaults. Each test builds its own maps and sources, and nothing carries
 * over between tests.
 */
#include "definition_kernel/engine/known.hpp"

#include <gtest/gtest.h>

namespace {

using namespace definition_kernel;

const std::string summary = "A summary";

// Two entries are present yet count as empty for prefilling: "qty" because its amount is 0, and
// "note" because it holds just blanks. "meta" gives paths an object, a nested object and an array
// to walk into.
FieldValues values() {
  return {{"summary", summary},
          {"qty", json{{"amount", 0}, {"unit", "kg"}}},
          {"note", "  "},
          {"meta", json::parse(R"({"a": {"b": [1, 2]}})")}};
}

KnownRef ref(std::string process, std::string field, std::optional<std::string> path = std::nullopt,
             std::string flow = "*") {
  return KnownRef{std::move(process), std::move(flow), std::move(field), std::move(path),
                  KnownFreshness::Copied};
}

// The source process is fixed to "self", so these prefills read from the same map that holds the
// target's current value.
KnownPrefill prefill(std::string target, std::string field, bool only_if_empty = true) {
  return KnownPrefill{std::move(target), ref("self", std::move(field)), only_if_empty};
}

TEST(ResolveKnownRef, ProcessFieldAndPath) {
  const FieldValues self = values();
  const KnownSources sources{self};
  struct Row {
    KnownRef ref;
    std::optional<json> want;
  };
  // The process name is trimmed but compared by case: " self\t" resolves, while "Self" counts as
  // another process and finds nothing here. Path segments are trimmed and blank ones skipped, so
  // "a..b." walks a, then b, and gives [1, 2]. A path with no real segment gives the whole field.
  // The flow does not change the result.
  const Row rows[] = {
      {ref("self", "summary"), summary},
      {ref(" self\t", " summary "), summary},
      {ref("", "summary", std::nullopt, ""), summary},
      {ref("Self", "summary"), std::nullopt},
      {ref("other", "summary"), std::nullopt},
      {ref("self", "  "), std::nullopt},
      {ref("self", "absent"), std::nullopt},
      {ref("self", "meta", "a.b"), json::parse("[1, 2]")},
      {ref("self", "meta", "a"), json::parse(R"({"b": [1, 2]})")},
      {ref("self", "meta", "a.b.0"), std::nullopt},
      {ref("self", "meta", "a.c"), std::nullopt},
      {ref("self", "meta", " "), values().at("meta")},
      {ref("self", "meta", "."), values().at("meta")},
      {ref("self", "meta", "a. b"), json::parse("[1, 2]")},
      {ref("self", "meta", "a..b."), json::parse("[1, 2]")},
      {ref("self", "summary", "a"), std::nullopt},
      {ref("self", "summary", std::nullopt, "other-flow"), summary},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(resolve_known_ref(sources, row.ref), row.want)
        << row.ref.process << "/" << row.ref.field << "/" << row.ref.path.value_or("-");
  }
  // Freshness plays no part in the lookup: a live reference gives the same value as a copied one.
  KnownRef live = ref("self", "summary");
  live.freshness = KnownFreshness::Live;
  EXPECT_EQ(resolve_known_ref(sources, live), summary);
}

// With a second map given, a process name other than "self" reads from it, whatever the name is.
// "self" keeps reading its own map even though both hold "summary".
TEST(ResolveKnownRef, OtherProcessesShareOneMap) {
  const FieldValues self = values();
  const FieldValues other{{"summary", "elsewhere"}};
  const KnownSources sources{self, &other};
  EXPECT_EQ(resolve_known_ref(sources, ref("@x/y@1.0.0", "summary")), json("elsewhere"));
  EXPECT_EQ(resolve_known_ref(sources, ref("Self", "summary", std::nullopt, "f")), json("elsewhere"));
  EXPECT_EQ(resolve_known_ref(sources, ref("self", "summary")), json(summary));
}

TEST(DigPath, NeverEntersArraysOrScalars) {
  const json list = json::parse(R"([{"a": 1}])");
  EXPECT_EQ(dig_path(list, "0"), std::nullopt);
  EXPECT_EQ(dig_path(list, ""), list);
  // "0" works here because it is an object key, not an index. A null that is found comes back as a
  // JSON null, which differs from nullopt for a path that leads nowhere.
  const json numbered = json::parse(R"({"0": {"x": null}})");
  EXPECT_EQ(dig_path(numbered, "0.x"), json(nullptr));
  EXPECT_EQ(dig_path(numbered, "0.x.y"), std::nullopt);
}

TEST(ValueIsEmptyForPrefill, ByKind) {
  struct Row {
    const char* text;
    bool empty;
  };
  // An object with an "amount" is judged by that amount: zero, null or blank text makes it empty,
  // whatever the unit. A bare 0 is a real value, so "-0.0" is kept on its own but is empty as an
  // amount. Blank text includes the no-break space.
  const Row rows[] = {
      {"null", true},
      {"false", false},
      {"0", false},
      {"-0.0", false},
      {"\"\"", true},
      {"\" \\u00a0\\n\"", true},
      {"\"x\"", false},
      {"[]", true},
      {"[null]", false},
      {"{}", true},
      {R"({"amount": 0, "unit": "kg"})", true},
      {R"({"amount": -0.0})", true},
      {R"({"amount": 0.0})", true},
      {R"({"amount": -1})", false},
      {R"({"amount": null})", true},
      {R"({"amount": " "})", true},
      {R"({"amount": "3"})", false},
      {R"({"amount": false})", false},
      {R"({"amount": []})", false},
      {R"({"amount": {}})", false},
      {R"({"unit": "kg"})", false},
  };
  for (const Row& row : rows) {
    const json value = json::parse(row.text);
    EXPECT_EQ(value_is_empty_for_prefill(&value), row.empty) << row.text;
  }
  // A null pointer stands for a field that has no value at all, unlike the JSON null in the table.
  EXPECT_TRUE(value_is_empty_for_prefill(nullptr));
}

TEST(ResolvePrefillSeeds, Rules) {
  using Seeds = std::map<std::string, json>;
  FieldValues self = values();
  const Seeds from_summary{{"notes", summary}};
  EXPECT_EQ(resolve_prefill_seeds(KnownSources{self}, {prefill("notes", "summary")}), from_summary);
  EXPECT_EQ(resolve_prefill_seeds(KnownSources{self}, {prefill(" notes ", "summary")}), from_summary);
  // A target that is blank after trimming names no field, so it gives no seed.
  EXPECT_EQ(resolve_prefill_seeds(KnownSources{self}, {prefill("  ", "summary")}), Seeds{});
  EXPECT_EQ(resolve_prefill_seeds(KnownSources{self}, {}), Seeds{});
  for (const char* empty_source : {"note", "qty", "absent"}) {
    EXPECT_EQ(resolve_prefill_seeds(KnownSources{self}, {prefill("notes", empty_source)}), Seeds{})
        << empty_source;
  }
  // The first prefill that yields a value wins.
  EXPECT_EQ(
      resolve_prefill_seeds(KnownSources{self}, {prefill("notes", "absent"), prefill("notes", "summary")}),
      from_summary);
  EXPECT_EQ(
      resolve_prefill_seeds(KnownSources{self}, {prefill("notes", "summary"), prefill("notes", "meta")}),
      from_summary);

  // A blank or null current value does not block the prefill. insert_or_assign matters on the
  // second pass, where "notes" already exists and a plain insert would keep the blank text.
  for (const json& current : {json("  "), json(nullptr)}) {
    self.insert_or_assign("notes", current);
    EXPECT_EQ(resolve_prefill_seeds(KnownSources{self}, {prefill("notes", "summary")}), from_summary);
  }
  // A real current value blocks the seed unless only_if_empty is false.
  self.insert_or_assign("notes", "kept");
  EXPECT_EQ(resolve_prefill_seeds(KnownSources{self}, {prefill("notes", "summary")}), Seeds{});
  EXPECT_EQ(resolve_prefill_seeds(KnownSources{self}, {prefill("notes", "summary", false)}), from_summary);
}

}  // namespace
