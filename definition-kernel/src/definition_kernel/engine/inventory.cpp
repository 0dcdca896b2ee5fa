/*
 * Picks the capability that describes a field's stock change, and checks that balances-with rules
 * come in mutual pairs. The pairing check indexes the declared fields by id, then walks the rules
 * of each field, looks up the named partner and asks whether it names the field in return.
 * Problems are collected as issues, so one bad rule does not hide the next.
 */
#include "definition_kernel/engine/inventory.hpp"

#include <string>
#include <unordered_map>

#include "platform/text.hpp"

namespace definition_kernel {
namespace {

// A rule without a partner id never matches, because an empty optional is unequal to every string.
bool balances_back(const FieldDef& partner, const std::string& field_id) {
  for (const auto& rule : partner.rules) {
    if (rule.rule == "balances-with" && rule.field == field_id) return true;
  }
  return false;
}

}  // namespace

const Capability* inventory_delta_capability(std::span<const Capability> capabilities) {
  const Capability* first = nullptr;
  for (const auto& capability : capabilities) {
    if (capability.capability != "inventory-delta") continue;
    // One of the two parameters is enough, and such a capability wins even over an earlier one
    // already held in `first`.
    if (capability.params.contains("commodityField") || capability.params.contains("unitField"))
      return &capability;
    if (first == nullptr) first = &capability;
  }
  return first;
}

std::vector<GuideIssue> validate_balances_with_pairing(const ThingTypeVersion& thing) {
  // Declared ids, each with the first field that declares it.
  std::unordered_map<std::string, const FieldDef*> declared;
  for (const auto& field : thing.fields) declared.emplace(field.fieldId, &field);

  std::vector<GuideIssue> issues;
  for (const auto& field : thing.fields) {
    for (const auto& rule : field.rules) {
      if (rule.rule != "balances-with") continue;
      if (!rule.field) {
        issues.push_back({"", "field '" + platform::text::excerpt(field.fieldId) +
                                  "': balances-with rule requires `field` partner id"});
        continue;
      }
      auto partner = declared.find(*rule.field);
      if (partner == declared.end()) {
        issues.push_back({"", "field '" + platform::text::excerpt(field.fieldId) +
                                  "': balances-with partner '" + platform::text::excerpt(*rule.field) +
                                  "' is not a declared field"});
      } else if (!balances_back(*partner->second, field.fieldId)) {
        issues.push_back({"", "field '" + platform::text::excerpt(field.fieldId) + "': balances-with '" +
                                  platform::text::excerpt(*rule.field) +
                                  "' is not mutual (partner must balances-with back)"});
      }
    }
  }
  return issues;
}

}  // namespace definition_kernel
