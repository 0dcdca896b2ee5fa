/*
 * Turns a strategy name, a candidate list and an optional claim into the installs a FormBox is
 * offered to and those it is allocated to, and puts two role names into one fixed order. An
 * unusable request comes back as an error value, so a caller must test the result before reading
 * it.
 */
#include "definition_kernel/engine/assignment.hpp"

#include <algorithm>

#include "platform/text.hpp"

namespace definition_kernel {
namespace {

// Everything is offered; the claim is allocated only when it is one of the candidates exactly.
AssignmentResolution offer_all(const std::vector<std::string>& candidates,
                               const std::optional<std::string>& claim, std::string_view strategy_id) {
  AssignmentResolution resolution{candidates, {}, std::string(strategy_id)};
  if (claim && std::ranges::find(candidates, *claim) != candidates.end())
    resolution.allocated_install_ids.push_back(*claim);
  return resolution;
}

}  // namespace

Result<AssignmentResolution> resolve_assignment(std::string_view strategy,
                                                const std::vector<std::string>& candidates,
                                                const std::optional<std::string>& claim) {
  // An empty name is reported back as "offer-all", while "pull-claim" keeps its own id although it
  // resolves the same way.
  if (strategy.empty() || strategy == "offer-all" || strategy == "pull-claim")
    return offer_all(candidates, claim, strategy.empty() ? "offer-all" : strategy);
  if (strategy == "direct") {
    if (candidates.empty())
      return std::unexpected("direct assignment requires at least one candidate InstallId");
    // The claim plays no part here: candidates {a, b} are both allocated and nothing is offered.
    return AssignmentResolution{{}, candidates, "direct"};
  }
  if (strategy == "deferred") {
    // The id stays "deferred" only while there are no candidates.
    if (candidates.empty()) return AssignmentResolution{{}, {}, "deferred"};
    return offer_all(candidates, claim, "offer-all");
  }
  return std::unexpected("unknown assignment strategy '" + platform::text::excerpt(strategy) + "'");
}

std::pair<std::string, std::string> normalize_role_pair(std::string_view a, std::string_view b) {
  std::string_view x = platform::text::trim(a);
  std::string_view y = platform::text::trim(b);
  if (x > y) std::swap(x, y);
  return {std::string(x), std::string(y)};
}

}  // namespace definition_kernel
