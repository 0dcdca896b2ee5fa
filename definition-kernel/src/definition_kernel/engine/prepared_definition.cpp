/*
 * Builds the lookup data that runs of a definition share. For each guide it makes a plan with
 * sorted, duplicate-free lists of FormBox ids and edges, whose indexes serve as places, and then
 * packs the starting progress against those plans. Plans hold pointers and views into the stored
 * definition, so construction order and a fixed address both matter.
 */
#include "definition_kernel/engine/prepared_definition.hpp"

#include <algorithm>

#include "definition_kernel/engine/kept_progress.hpp"

namespace definition_kernel {

namespace {

template <class T>
void sort_unique(std::vector<T>& items) {
  // Sorting comes first because `unique` drops only neighbouring repeats, and the place searches
  // need the order as well.
  std::ranges::sort(items);
  items.erase(std::ranges::unique(items).begin(), items.end());
}

}  // namespace

GuidePlan::GuidePlan(const FlowGuide& guide)
    : guide_(&guide), graph_(guide), labels_(definition_kernel::form_box_labels(guide, graph_)) {
  for (const FlowStep& step : guide.steps) {
    const CollectFields* box = step.form_box();
    if (box != nullptr && box->id) boxes_.push_back(*box->id);
  }
  // An edge is known by its ends alone, so an Always and a choice edge between the same boxes
  // share one place.
  for (const FlowEdge& edge : guide.edges) edges_.emplace_back(edge.from, edge.to);
  sort_unique(boxes_);
  sort_unique(edges_);
}

std::optional<std::uint32_t> GuidePlan::edge_place(std::string_view key) const {
  // The key is split at its first NUL character into the from and to ids.
  const auto split = key.find('\0');
  if (split == std::string_view::npos) return std::nullopt;
  const Edge edge{key.substr(0, split), key.substr(split + 1)};
  auto found = std::ranges::lower_bound(edges_, edge);
  if (found == edges_.end() || *found != edge) return std::nullopt;
  return static_cast<std::uint32_t>(found - edges_.begin());
}

PreparedDefinition::PreparedDefinition(ResolvedDefinition resolved) : resolved_(std::move(resolved)) {
  plans_.reserve(resolved_.flow_guides.size());
  for (const FlowGuide& guide : resolved_.flow_guides) plans_.emplace_back(guide);
  // Packing looks the plans up, so it follows once they all stand.
  initial_progress_.reserve(resolved_.flow_guides.size());
  for (const FlowGuide& guide : resolved_.flow_guides)
    initial_progress_.push_back(KeptProgress::pack(initial_run_progress(guide), *this));
}

// Defined here because destroying the vector of KeptProgress needs the complete type, which the
// header only declares.
PreparedDefinition::~PreparedDefinition() = default;

// Works by address, so `guide` must be the element held in this definition; an equal copy will not
// do.
std::size_t PreparedDefinition::index_of(const FlowGuide& guide) const {
  return static_cast<std::size_t>(&guide - resolved_.flow_guides.data());
}

const GuidePlan& PreparedDefinition::plan(const FlowGuide& guide) const {
  return plans_[index_of(guide)];
}

const KeptProgress& PreparedDefinition::initial_progress(const FlowGuide& guide) const {
  return initial_progress_[index_of(guide)];
}

const GuidePlan* PreparedDefinition::plan_by_id(std::string_view guide_id) const {
  auto guide = std::ranges::find(resolved_.flow_guides, guide_id, &FlowGuide::id);
  return guide == resolved_.flow_guides.end() ? nullptr : &plan(*guide);
}

}  // namespace definition_kernel
