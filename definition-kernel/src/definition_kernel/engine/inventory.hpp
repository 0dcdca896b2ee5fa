#pragma once
// Stock changes: the inventory-delta capability of a field, and fields that must balance each other.

#include <span>
#include <vector>

#include "definition_kernel/model/document.hpp"
#include "definition_kernel/engine/guide_issue.hpp"

namespace definition_kernel {

// The first "inventory-delta" capability naming a commodity or unit field, else the first
// "inventory-delta" capability; null when there is none.
const Capability* inventory_delta_capability(std::span<const Capability> capabilities);

// Every "balances-with" rule of the thing's own fields must be answered by its partner; issues come
// in field order, then rule order, each with an empty path.
std::vector<GuideIssue> validate_balances_with_pairing(const ThingTypeVersion& thing);

}  // namespace definition_kernel
