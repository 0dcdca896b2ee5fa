/*
 * Pins how resolve_assignment turns a strategy name, a candidate list and an optional claim into a
 * resolution, and how normalize_role_pair trims and orders two names. Success cases sit in one
 * table and are compared as whole values, while error cases compare the exact message text.
 */
#include "definition_kernel/engine/assignment.hpp"

#include <gtest/gtest.h>

namespace {

using namespace definition_kernel;
using Ids = std::vector<std::string>;

TEST(ResolveAssignment, Strategies) {
  struct Row {
    std::string strategy;
    Ids candidates;
    std::optional<std::string> claim;
    AssignmentResolution want;
  };
  // Direct puts both candidates in the second list and ignores claim i2. Offer-all keeps the
  // candidates in the first list and adds the claim to the second only on an exact match, so "I2"
  // and " i2" give nothing. Deferred with a candidate reports offer-all, as does an empty name.
  const Row rows[] = {
      {"direct", {"i1", "i2"}, "i2", {{}, {"i1", "i2"}, "direct"}},
      {"offer-all", {"i1", "i2"}, "i2", {{"i1", "i2"}, {"i2"}, "offer-all"}},
      {"offer-all", {"i1", "i2"}, "i3", {{"i1", "i2"}, {}, "offer-all"}},
      {"offer-all", {"i1", "i2"}, "I2", {{"i1", "i2"}, {}, "offer-all"}},
      {"offer-all", {"i1", "i2"}, " i2", {{"i1", "i2"}, {}, "offer-all"}},
      {"offer-all", {"i2", "i1", "i2"}, "i2", {{"i2", "i1", "i2"}, {"i2"}, "offer-all"}},
      {"pull-claim", {"i1", "i2"}, std::nullopt, {{"i1", "i2"}, {}, "pull-claim"}},
      {"pull-claim", {"i1"}, "i1", {{"i1"}, {"i1"}, "pull-claim"}},
      {"deferred", {}, "i1", {{}, {}, "deferred"}},
      {"deferred", {"i1"}, "i1", {{"i1"}, {"i1"}, "offer-all"}},
      {"", {"i1"}, "i1", {{"i1"}, {"i1"}, "offer-all"}},
      {"", {}, std::nullopt, {{}, {}, "offer-all"}},
      {"pull-claim", {}, std::nullopt, {{}, {}, "pull-claim"}},
  };
  for (const Row& row : rows) {
    auto got = resolve_assignment(row.strategy, row.candidates, row.claim);
    ASSERT_TRUE(got) << row.strategy << ": " << got.error();
    EXPECT_EQ(*got, row.want) << row.strategy;
  }
}

TEST(ResolveAssignment, Errors) {
  EXPECT_EQ(resolve_assignment("direct", {}, "i1").error(),
            "direct assignment requires at least one candidate InstallId");
  // Strategy names are not trimmed or case-folded, so near misses fail like unrelated names.
  for (const char* name : {"Direct", "offer_all", " offer-all", "deferred ", "other"}) {
    EXPECT_EQ(resolve_assignment(name, {"i1"}, std::nullopt).error(),
              "unknown assignment strategy '" + std::string(name) + "'");
  }
}

TEST(NormalizeRolePair, TrimsAndOrders) {
  using Pair = std::pair<std::string, std::string>;
  // Trimming comes before ordering.
  EXPECT_EQ(normalize_role_pair("  Seller\t", "Buyer"), (Pair{"Buyer", "Seller"}));
  EXPECT_EQ(normalize_role_pair("Buyer", "Buyer "), (Pair{"Buyer", "Buyer"}));
  EXPECT_EQ(normalize_role_pair("a", "B"), (Pair{"B", "a"}));  // byte order: capitals first
  EXPECT_EQ(normalize_role_pair("\u00a0x\u3000", "y"), (Pair{"x", "y"}));
}

}  // namespace
