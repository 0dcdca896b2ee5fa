/*
 * Checks two inventory rules: that balances-with rules between fields point at each other, and
 * which inventory-delta capability is picked from a list. The pairing test builds small thing
 * types through the helpers below and compares the full list of issues, so wording, number and
 * order all matter. The capability test compares addresses, so the result must point into the
 * caller's own vector.
 */
#include "definition_kernel/engine/inventory.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace definition_kernel {
namespace {

FieldDef field(std::string id, std::vector<Rule> rules) {
  FieldDef f;
  f.fieldId = std::move(id);
  f.rules = std::move(rules);
  return f;
}

// A nullopt partner builds a rule that names no field, which the validator must report instead of
// looking it up.
Rule balances(std::optional<std::string> partner, EnforcementLevel level = EnforcementLevel::Invariant) {
  return Rule{.rule = "balances-with", .level = level, .field = std::move(partner)};
}

// Only the fields vary between cases; the expected issues leave their first member empty even
// though the thing has an id.
std::vector<GuideIssue> issues_of(std::vector<FieldDef> fields) {
  ThingTypeVersion thing;
  thing.id = "@varirev/sale@1.0.0";
  thing.fields = std::move(fields);
  return validate_balances_with_pairing(thing);
}

// Levels play no part in the pairing: a Warning on one side and an Invariant on the other still
// match. A field naming itself is its own partner, so it passes. With two "payment" fields the
// first one decides: it has no rule, so "partsOut" is reported although the second names it back.
// The second raises no issue, since "partsOut" does name "payment".
TEST(BalancesWithPairing, Cases) {
  const std::string not_mutual =
      "field 'partsOut': balances-with 'payment' is not mutual (partner must balances-with back)";
  struct Case {
    const char* name;
    std::vector<FieldDef> fields;
    std::vector<GuideIssue> expected;
  };
  const std::vector<Case> cases = {
      {"mutual, any levels",
       {field("partsOut", {balances("payment", EnforcementLevel::Warning)}),
        field("payment", {balances("partsOut")})},
       {}},
      {"one side only", {field("partsOut", {balances("payment")}), field("payment", {})}, {{"", not_mutual}}},
      {"undeclared partner",
       {field("partsOut", {balances("ghost")})},
       {{"", "field 'partsOut': balances-with partner 'ghost' is not a declared field"}}},
      {"no partner",
       {field("partsOut", {balances(std::nullopt)})},
       {{"", "field 'partsOut': balances-with rule requires `field` partner id"}}},
      {"names itself", {field("self", {balances("self")})}, {}},
      {"first of two same ids",
       {field("partsOut", {balances("payment")}), field("payment", {}),
        field("payment", {balances("partsOut")})},
       {{"", not_mutual}}},
      {"neither names back, reported from each side with a rule, in field then rule order",
       {field("a", {balances("b"), balances("Z"), Rule{.rule = "required"}}), field("b", {balances("c")}),
        field("c", {})},
       {{"", "field 'a': balances-with 'b' is not mutual (partner must balances-with back)"},
        {"", "field 'a': balances-with partner 'Z' is not a declared field"},
        {"", "field 'b': balances-with 'c' is not mutual (partner must balances-with back)"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(issues_of(c.fields), c.expected) << c.name;
  }
}

// The first inventory-delta entry with a field key wins over an earlier bare one, and the key
// counts even when its value is null, hence &caps[2]. A bare entry is the fallback.
// "measured-value" is passed over despite its unitField, and no match gives nullptr.
TEST(InventoryDeltaCapability, PrefersOneNamingItsFields) {
  const Capability bare{"inventory-delta"};
  const Capability with_unit{"inventory-delta", json{{"unitField", nullptr}}};
  const Capability with_commodity{"inventory-delta", json{{"commodityField", "c"}}};
  const Capability other{"measured-value", json{{"unitField", "u"}}};
  std::vector<Capability> caps = {other, bare, with_unit, with_commodity};
  EXPECT_EQ(inventory_delta_capability(caps), &caps[2]);
  caps = {bare, other};
  EXPECT_EQ(inventory_delta_capability(caps), &caps[0]);
  caps = {other};
  EXPECT_EQ(inventory_delta_capability(caps), nullptr);
  EXPECT_EQ(inventory_delta_capability({}), nullptr);
}

}  // namespace
}  // namespace definition_kernel
