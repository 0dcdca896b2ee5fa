/*
 * Works out how many paths a decision at a FormBox may take and how many arrivals a join waits
 * for. Out-edges are first counted, from the guide's edge list or from a prebuilt graph, and both
 * ways feed the same clamping of the configured bounds. The inbound maximum reuses the upper bound
 * for each source, so a change to that rule alters both results. Configured amounts that do not
 * fit the edges are clamped, not rejected.
 */
#include "definition_kernel/engine/path_bounds.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

namespace definition_kernel {
namespace {

constexpr std::uint32_t u32_max = std::numeric_limits<std::uint32_t>::max();

// `always` counts a subset of `all`, so it is never the larger; the clamping relies on this.
struct OutCounts {
  std::uint32_t always = 0;
  std::uint32_t all = 0;
};

OutCounts out_counts(const FlowGuide& guide, std::string_view box) {
  OutCounts counts;
  for (const FlowEdge& e : guide.edges) {
    if (e.from != box || !is_path_out(e)) continue;
    counts.all = saturating_add(counts.all, 1);
    if (e.kind == FlowEdgeKind::Always) counts.always = saturating_add(counts.always, 1);
  }
  return counts;
}

OutCounts out_counts(const FlowGraph& graph, FlowGraph::Node box) {
  return {.always = graph.always_out_count(box), .all = graph.path_out_count(box)};
}

// The upper choice bound before the lower one is taken into account.
std::uint32_t upper_bound(OutCounts counts, std::optional<std::uint32_t> choose_max) {
  // The configured maximum is raised to the number of Always edges and then cut to the paths that
  // exist. With 4 paths, 2 of them Always, a maximum of 1 gives 2, and 9 or none gives 4.
  return std::min(counts.all, std::max(choose_max.value_or(counts.all), counts.always));
}

PathBounds bounds_of(OutCounts counts, std::optional<std::uint32_t> choose_min,
                     std::optional<std::uint32_t> choose_max) {
  PathBounds bounds{.always_out_count = counts.always, .out_count = counts.all};
  // With no path out the defaults stay, a minimum of 1 and a maximum of 0, which is an empty
  // range.
  if (counts.all == 0) return bounds;
  const std::uint32_t base = std::max(counts.always, 1u);
  const std::uint32_t lo = std::max(choose_min.value_or(std::min(counts.all, base)), base);
  const std::uint32_t hi = upper_bound(counts, choose_max);
  // When the bounds conflict the maximum wins: with 5 paths, 2 of them Always, a minimum of 4 and
  // a maximum of 3, `lo` is 4, `hi` is 3, and both results are 3. A configured maximum of 0
  // without Always edges still ends as 1, because `k` is at least 1.
  const std::uint32_t k = std::max(1u, std::min(hi, lo));
  bounds.choose_max = std::min(counts.all, std::max(hi, k));
  bounds.choose_min = std::min(bounds.choose_max, k);
  return bounds;
}

}  // namespace

std::uint32_t saturating_add(std::uint32_t a, std::size_t b) {
  // Compares against the room left above `a`, since adding first could wrap around; the cast runs
  // only once `b` is known to fit.
  return b >= u32_max - a ? u32_max : a + static_cast<std::uint32_t>(b);
}

bool is_path_out(const FlowEdge& edge) {
  return edge.kind == FlowEdgeKind::Always || edge.from != edge.to;
}

// If no FormBox is found for the id, the bounds follow from its edges alone.
PathBounds path_bounds(const FlowGuide& guide, std::string_view box) {
  const CollectFields* step = first_form_box(guide.steps, box);
  return bounds_of(out_counts(guide, box), step ? step->chooseMin : std::nullopt,
                   step ? step->chooseMax : std::nullopt);
}

PathBounds path_bounds(const FlowGuide& guide, std::string_view box, const CollectFields& step) {
  return bounds_of(out_counts(guide, box), step.chooseMin, step.chooseMax);
}

PathBounds path_bounds(const FlowGraph& graph, FlowGraph::Node box) {
  const CollectFields* step = graph.form_box(box);
  return bounds_of(out_counts(graph, box), step ? step->chooseMin : std::nullopt,
                   step ? step->chooseMax : std::nullopt);
}

PathBounds path_bounds(const FlowGraph& graph, FlowGraph::Node box, const CollectFields& step) {
  return bounds_of(out_counts(graph, box), step.chooseMin, step.chooseMax);
}

// Builds a graph on each call, so callers asking about many boxes should use the overload below.
// An id without a node gives 0.
std::uint32_t max_co_activatable_inbounds(const FlowGuide& guide, std::string_view box) {
  const FlowGraph graph(guide);
  const FlowGraph::Node node = graph.node(box);
  return node == FlowGraph::npos ? 0 : max_co_activatable_inbounds(graph, node);
}

std::uint32_t max_co_activatable_inbounds(const FlowGraph& graph, FlowGraph::Node box) {
  struct Inbound {
    std::uint32_t always = 0;
    std::uint32_t choice = 0;
  };
  // Edges are grouped by source because parallel choice edges from one source compete for the same
  // picks.
  std::map<FlowGraph::Node, Inbound> sources;
  for (FlowGraph::EdgeIndex e : graph.in_edges(box)) {
    Inbound& source = sources[graph.from(e)];
    std::uint32_t& count = graph.edge(e).kind == FlowEdgeKind::Always ? source.always : source.choice;
    count = saturating_add(count, 1);
  }
  // The sum saturates, so the order in which the sources are added does not matter.
  std::uint32_t total = 0;
  for (const auto& [node, inbound] : sources) {
    const OutCounts out = out_counts(graph, node);
    const CollectFields* step = graph.form_box(node);
    // The most paths this source can take at once, Always edges included; it equals the
    // `choose_max` that `bounds_of` gives and must stay in step with it.
    const std::uint32_t m =
        std::min(out.all, std::max(1u, upper_bound(out, step ? step->chooseMax : std::nullopt)));
    // Picks left once the Always edges are taken. A source with 1 Always and 3 choice paths and a
    // maximum of 2 has 1 pick, so two choice edges from it to this box add only 1.
    const std::uint32_t picks = m > out.always ? m - out.always : 0;
    total = saturating_add(total, inbound.always);
    total = saturating_add(total, std::min(inbound.choice, picks));
  }
  return total;
}

JoinThresholds join_thresholds(const FlowGraph& graph, FlowGraph::Node box) {
  const auto inbound = graph.in_edges(box);
  JoinThresholds t{.inbound = inbound.size()};
  t.always_in = static_cast<std::uint64_t>(std::ranges::count_if(
      inbound, [&](FlowGraph::EdgeIndex e) { return graph.edge(e).kind == FlowEdgeKind::Always; }));
  const CollectFields* step = graph.form_box(box);
  const std::optional<std::uint64_t> cancel = step ? step->cancelAmount : std::nullopt;
  const std::optional<std::uint64_t> cont = step ? step->continueAmount : std::nullopt;
  // Computed before `continue_at`, which it caps. With 3 inbound edges, a cancel amount of 5
  // becomes 3 and a continue amount of 1 stays 1; with no inbound edges both thresholds come out
  // as 0.
  t.cancel_at = std::min(t.inbound, std::max<std::uint64_t>(1, cancel.value_or(t.always_in)));
  t.continue_at = std::min(t.cancel_at, std::max<std::uint64_t>(1, cont.value_or(t.always_in)));
  return t;
}

}  // namespace definition_kernel
