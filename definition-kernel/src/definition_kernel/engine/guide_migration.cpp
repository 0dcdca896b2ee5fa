// Older guides describe their process with decide-next-step and apply-subject-change steps, or hold
// FormBoxes without ids; the current model is FormBoxes with ids joined by edges.

#include <algorithm>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_set>

#include "definition_kernel/engine/guide.hpp"

namespace definition_kernel {
namespace {

bool is_current_form(const FlowGuide& guide) {
  return std::ranges::all_of(guide.steps, [](const FlowStep& step) {
    const CollectFields* box = step.form_box();
    return box != nullptr && box->id &&
           (!box->fields.empty() || !box->show.empty() || may_collect_nothing(*box));
  });
}

std::vector<FlowStep> migrated_form_boxes(const FlowGuide& guide) {
  std::vector<FlowStep> boxes;
  std::size_t unnamed = 0;
  for (const FlowStep& step : guide.steps) {
    const CollectFields* box = step.form_box();
    if (box == nullptr) continue;
    FlowStep& copy = boxes.emplace_back(step);
    if (!box->id) copy.form_box()->id = "form-" + std::to_string(++unnamed);
  }
  if (boxes.empty()) {
    CollectFields confirm;
    confirm.id = "confirm";
    confirm.label = guide.label.value_or("Confirm");
    boxes.push_back(FlowStep{std::move(confirm)});
  }
  return boxes;
}

// The FormBoxes chained in step order (one link per neighbouring pair, even where shared ids repeat a
// link), then the guide's own edges that still join two FormBoxes, without choice self-loops and
// without repeating an edge of the same ends and kind.
std::vector<FlowEdge> migrated_edges(const FlowGuide& guide, const std::vector<FlowStep>& boxes) {
  std::unordered_set<std::string_view> ids;
  for (const FlowStep& box : boxes) ids.insert(*box.form_box()->id);
  std::vector<FlowEdge> edges;
  // Views into `boxes` and the guide, which outlive this function's work; `edges` reallocates.
  std::set<std::tuple<std::string_view, std::string_view, FlowEdgeKind>> present;
  for (std::size_t i = 1; i < boxes.size(); ++i) {
    const std::string& from = *boxes[i - 1].form_box()->id;
    const std::string& to = *boxes[i].form_box()->id;
    present.emplace(from, to, FlowEdgeKind::Always);
    edges.push_back(FlowEdge{.from = from, .to = to, .kind = FlowEdgeKind::Always});
  }
  for (const FlowEdge& edge : guide.edges) {
    if (!ids.contains(edge.from) || !ids.contains(edge.to)) continue;
    if (edge.kind == FlowEdgeKind::Choice && edge.from == edge.to) continue;
    if (present.emplace(edge.from, edge.to, edge.kind).second) edges.push_back(edge);
  }
  return edges;
}

}  // namespace

FlowGuide migrate_guide_to_formboxes(const FlowGuide& guide) {
  if (is_current_form(guide)) return guide;
  FlowGuide migrated;
  migrated.id = guide.id;
  migrated.label = guide.label;
  migrated.roles = guide.roles;
  migrated.incompatibleRoles = guide.incompatibleRoles;
  migrated.steps = migrated_form_boxes(guide);
  migrated.edges = migrated_edges(guide, migrated.steps);
  return migrated;
}

ThingTypeVersion migrate_thing_guides(const ThingTypeVersion& thing) {
  ThingTypeVersion migrated = thing;
  for (FlowGuide& guide : migrated.flowGuides) guide = migrate_guide_to_formboxes(guide);
  return migrated;
}

}  // namespace definition_kernel
