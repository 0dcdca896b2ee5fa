#include "definition_kernel/engine/kept_progress.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace definition_kernel {

namespace {

using Edge = std::pair<std::string_view, std::string_view>;

// The places: the guide's FormBox ids and its edges (from, to), each sorted and without repeats.
// Views into the definition, rebuilt for each pack and unpack rather than kept per session.
struct Places {
  std::vector<std::string_view> boxes;
  std::vector<Edge> edges;

  Places(const ResolvedDefinition& definition, std::string_view guide_id) {
    auto guide = std::ranges::find(definition.flow_guides, guide_id, &FlowGuide::id);
    if (guide == definition.flow_guides.end()) return;
    for (const FlowStep& step : guide->steps) {
      const CollectFields* box = step.form_box();
      if (box != nullptr && box->id) boxes.push_back(*box->id);
    }
    for (const FlowEdge& edge : guide->edges) edges.emplace_back(edge.from, edge.to);
    sort_unique(boxes);
    sort_unique(edges);
  }

  template <class T>
  static void sort_unique(std::vector<T>& items) {
    std::ranges::sort(items);
    items.erase(std::ranges::unique(items).begin(), items.end());
  }

  // The place of the edge whose fired key is `key`, or none.
  std::optional<std::uint32_t> edge_place(std::string_view key) const {
    const auto split = key.find('\0');
    if (split == std::string_view::npos) return std::nullopt;
    const Edge edge{key.substr(0, split), key.substr(split + 1)};
    auto found = std::ranges::lower_bound(edges, edge);
    if (found == edges.end() || *found != edge) return std::nullopt;
    return static_cast<std::uint32_t>(found - edges.begin());
  }
};

}  // namespace

KeptProgress KeptProgress::pack(const RunProgress& progress, const ResolvedDefinition& definition) {
  const Places places(definition, progress.guide_id);
  KeptProgress kept;
  kept.guide_id_ = progress.guide_id;
  kept.waiting_ = progress.waiting;
  if (!progress.statuses.empty()) kept.statuses_.assign(places.boxes.size(), 0);
  // Both the statuses and the places are in byte order, so one walk pairs them.
  auto place = places.boxes.begin();
  for (const auto& [id, status] : progress.statuses) {
    place = std::lower_bound(place, places.boxes.end(), std::string_view(id));
    if (place != places.boxes.end() && *place == id)
      kept.statuses_[place - places.boxes.begin()] = static_cast<std::uint8_t>(status) + 1;
    else
      kept.other_statuses_.emplace(id, status);
  }
  for (const std::string& key : progress.fired_edges) {
    if (auto edge = places.edge_place(key))
      kept.fired_.push_back(*edge);
    else
      kept.other_fired_.insert(key);
  }
  std::ranges::sort(kept.fired_);
  return kept;
}

RunProgress KeptProgress::unpack(const ResolvedDefinition& definition) const {
  const Places places(definition, guide_id_);
  RunProgress progress;
  progress.guide_id = guide_id_;
  progress.waiting = waiting_;
  for (std::size_t i = 0; i < statuses_.size(); ++i) {
    if (statuses_[i] != 0)
      progress.statuses.emplace_hint(progress.statuses.end(), places.boxes[i],
                                     static_cast<FormBoxStatus>(statuses_[i] - 1));
  }
  progress.statuses.insert(other_statuses_.begin(), other_statuses_.end());
  for (std::uint32_t place : fired_) {
    const auto& [from, to] = places.edges[place];
    progress.fired_edges.insert(fired_edge_key(from, to));
  }
  progress.fired_edges.insert(other_fired_.begin(), other_fired_.end());
  return progress;
}

bool KeptProgress::has_statuses() const {
  return !other_statuses_.empty() || std::ranges::any_of(statuses_, [](std::uint8_t s) { return s != 0; });
}

}  // namespace definition_kernel
