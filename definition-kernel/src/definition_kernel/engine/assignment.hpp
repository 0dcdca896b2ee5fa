#pragma once
// Role assignment strategies: which installs a FormBox is offered to and allocated to.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "definition_kernel/model/result.hpp"

namespace definition_kernel {

struct RoleBinding {
  std::string role;
  std::vector<std::string> candidate_install_ids;
  std::optional<std::string> strategy;  // overrides the FormBox's "assignmentStrategy"

  friend bool operator==(const RoleBinding&, const RoleBinding&) = default;
};

struct AssignmentResolution {
  std::vector<std::string> offered_install_ids;
  std::vector<std::string> allocated_install_ids;
  std::string strategy_id;

  friend bool operator==(const AssignmentResolution&, const AssignmentResolution&) = default;
};

// Strategies: "direct", "offer-all" (also the empty name), "pull-claim", "deferred"; names are exact.
Result<AssignmentResolution> resolve_assignment(std::string_view strategy,
                                                const std::vector<std::string>& candidates,
                                                const std::optional<std::string>& claim);

// Both names trimmed, the smaller first, so a pair reads the same in either order.
std::pair<std::string, std::string> normalize_role_pair(std::string_view a, std::string_view b);

}  // namespace definition_kernel
