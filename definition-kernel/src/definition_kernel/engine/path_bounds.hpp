#pragma once
// How many paths leave a FormBox and how many arrive at it: what counts as a path out, the choice
// bounds of a FormBox, the most inbound paths one decision per source can bring, and the continue and
// cancel thresholds of a join. Activation, guide validation and sessions all count this way.
// Counts saturate at the largest 32-bit value.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "definition_kernel/engine/flow_graph.hpp"
#include "definition_kernel/model/flow_guide.hpp"

namespace definition_kernel {

struct PathBounds {
  std::uint32_t always_out_count = 0;
  std::uint32_t out_count = 0;
  std::uint32_t choose_min = 1;
  std::uint32_t choose_max = 0;

  friend bool operator==(const PathBounds&, const PathBounds&) = default;
};

// `a + b`, or the largest 32-bit value when the sum does not fit.
std::uint32_t saturating_add(std::uint32_t a, std::size_t b);

// A "choice" self-loop is no path out of its FormBox, an "always" one is.
bool is_path_out(const FlowEdge& edge);

PathBounds path_bounds(const FlowGuide& guide, std::string_view box);
// The same with the bounds of `step`, for a view of one particular step of a shared id.
PathBounds path_bounds(const FlowGuide& guide, std::string_view box, const CollectFields& step);
// The same on a graph built once, for callers that ask about every FormBox of a guide.
PathBounds path_bounds(const FlowGraph& graph, FlowGraph::Node box);
PathBounds path_bounds(const FlowGraph& graph, FlowGraph::Node box, const CollectFields& step);

// The most inbound paths that can arrive at `box` from one decision per source.
std::uint32_t max_co_activatable_inbounds(const FlowGuide& guide, std::string_view box);
std::uint32_t max_co_activatable_inbounds(const FlowGraph& graph, FlowGraph::Node box);

// The inbound edges of a join and the arrivals at which it activates (`continue_at`) and at which its
// branches that have not arrived are cancelled (`cancel_at`). Absent amounts default to the number of
// Always inbound edges; both thresholds are at least 1, `cancel_at` at most `inbound` and
// `continue_at` at most `cancel_at`.
struct JoinThresholds {
  std::uint64_t inbound = 0;
  std::uint64_t always_in = 0;
  std::uint64_t continue_at = 1;
  std::uint64_t cancel_at = 1;
};
JoinThresholds join_thresholds(const FlowGraph& graph, FlowGraph::Node box);

}  // namespace definition_kernel
