/*
 * Moves a run through a FlowGuide by value: each operation checks the old progress, edits a copy
 * and returns it, so a failed call leaves the caller's run as it was. A run starts at the
 * FormBoxes that no other box leads to. A continue either completes its box and fires the outgoing
 * edges, or parks the box as waiting when one of its triggers has mode Wait. Resolving that wait
 * later completes the box and fires the edges to the targets saved at the time.
 */
#include "definition_kernel/engine/flow.hpp"

#include <algorithm>
#include <limits>
#include <set>

#include "definition_kernel/engine/flow_graph.hpp"
#include "definition_kernel/engine/path_bounds.hpp"
#include "definition_kernel/engine/resolve.hpp"
#include "platform/text.hpp"

namespace definition_kernel {
namespace {

// "FormBox '<box>' <rest>".
std::string box_message(std::string_view box, std::string_view rest) {
  std::string text = "FormBox '";
  text.append(platform::text::excerpt(box)).append("' ").append(rest);
  return text;
}

std::string guide_mismatch(const RunProgress& progress, const FlowGuide& guide) {
  return "progress guide '" + platform::text::excerpt(progress.guide_id) + "' does not match '" +
         platform::text::excerpt(guide.id) + "'";
}

// An id without an entry matches no status, so a true result also proves that the entry exists,
// which set_status depends on.
bool has_status(const RunProgress& progress, std::string_view box, FormBoxStatus status) {
  auto it = progress.statuses.find(box);
  return it != progress.statuses.end() && it->second == status;
}

// Checks that a continue at `box` names only its choice targets and keeps within its path bounds.
Result<void> check_advance(const FlowGuide& guide, std::string_view box,
                           std::span<const std::string> advance_to) {
  std::set<std::string_view> choice_targets;
  for (const FlowEdge& e : guide.edges) {
    // A choice edge back to the box itself is left out, so naming the box as its own target is
    // rejected as unknown.
    if (e.kind == FlowEdgeKind::Choice && e.from == box && e.to != box) choice_targets.insert(e.to);
  }
  for (const std::string& target : advance_to) {
    if (!choice_targets.contains(target))
      return std::unexpected(box_message(
          box, "cannot advance to unknown choice target '" + platform::text::excerpt(target) + "'"));
  }
  const PathBounds bounds = path_bounds(guide, box);
  // With no outgoing paths there is nothing to choose, so the bounds are not applied.
  if (bounds.out_count == 0) return {};
  // Always edges fire without being named, so they count towards the bounds: one always edge and
  // two named targets make 3, which a choose_max of 2 rejects.
  const std::uint32_t have = saturating_add(bounds.always_out_count, advance_to.size());
  if (have > bounds.choose_max)
    return std::unexpected(box_message(box, "allows at most " + std::to_string(bounds.choose_max) +
                                                " outgoing path(s) (have " + std::to_string(have) + ")"));
  if (have < bounds.choose_min)
    return std::unexpected(box_message(box, "requires at least " + std::to_string(bounds.choose_min) +
                                                " outgoing path(s) (have " + std::to_string(have) + ")"));
  return {};
}

// Both the status and the waiting entry are required, because the callers dereference their
// lookups in those maps without testing them.
Result<void> check_waiting(const RunProgress& progress, std::string_view box) {
  if (!has_status(progress, box, FormBoxStatus::Waiting))
    return std::unexpected(box_message(box, "is not waiting"));
  if (!progress.waiting.contains(box)) return std::unexpected(box_message(box, "has no waiting state"));
  return {};
}

// Dereferences the lookup untested, so `box` must already have an entry; none is added here.
void set_status(RunProgress& progress, std::string_view box, FormBoxStatus status) {
  progress.statuses.find(box)->second = status;
}

}  // namespace

std::string_view form_box_status_text(FormBoxStatus status) {
  switch (status) {
    case FormBoxStatus::NotStarted:
      return "not-started";
    case FormBoxStatus::Active:
      return "active";
    case FormBoxStatus::Disabled:
      return "disabled";
    case FormBoxStatus::Completed:
      return "completed";
    case FormBoxStatus::Waiting:
      return "waiting";
  }
  // Reached only by a value outside the enumerators, since each named one returns above.
  return "not-started";
}

bool RunProgress::run_completed() const {
  // NotStarted boxes do not hold a run open, so a run can complete with branches that were never
  // entered.
  return std::ranges::none_of(statuses, [](const auto& entry) {
    return entry.second == FormBoxStatus::Active || entry.second == FormBoxStatus::Waiting;
  });
}

std::vector<std::string> RunProgress::active_ids() const {
  std::vector<std::string> ids;
  for (const auto& [id, status] : statuses) {
    if (status == FormBoxStatus::Active || status == FormBoxStatus::Waiting) ids.push_back(id);
  }
  return ids;
}

void append_fired_edge_key(std::string& out, std::string_view from, std::string_view to) {
  // The NUL keeps the two ids apart: without it "ab" to "c" and "a" to "bc" would share one key.
  out.append(from).push_back('\0');
  out.append(to);
}

std::string fired_edge_key(std::string_view from, std::string_view to) {
  std::string key;
  key.reserve(from.size() + 1 + to.size());
  append_fired_edge_key(key, from, to);
  return key;
}

RunProgress initial_run_progress(const FlowGuide& guide) {
  // Targets of edges that are not self-loops; their source may name anything.
  std::set<std::string_view> reached;
  for (const FlowEdge& e : guide.edges) {
    if (e.from != e.to) reached.insert(e.to);
  }
  RunProgress progress;
  progress.guide_id = guide.id;
  const std::string* first = nullptr;
  bool any_entry = false;
  for (const FlowStep& step : guide.steps) {
    const CollectFields* box = step.form_box();
    if (box == nullptr || !box->id) continue;
    if (first == nullptr) first = &*box->id;
    // Self-loops were skipped above, so a box whose only inbound edge is its own still counts as
    // an entry.
    const bool entry = !reached.contains(*box->id);
    any_entry = any_entry || entry;
    // Steps that share an id get one entry; the status depends on the id alone, so repeats would
    // agree with it.
    progress.statuses.try_emplace(*box->id, entry ? FormBoxStatus::Active : FormBoxStatus::NotStarted);
  }
  // In a cycle such as a to b to a every box is reached, so the first in step order is started;
  // otherwise the run would count as completed from the outset.
  if (!any_entry && first != nullptr) set_status(progress, *first, FormBoxStatus::Active);
  return progress;
}

Result<AppliedDecision> apply_progress_decision(const FlowGuide& guide, const RunProgress& progress,
                                                std::string_view from_form_box, bool advances,
                                                std::span<const std::string> advance_to) {
  if (progress.guide_id != guide.id) return std::unexpected(guide_mismatch(progress, guide));
  if (!has_status(progress, from_form_box, FormBoxStatus::Active))
    return std::unexpected(box_message(from_form_box, "is not active"));
  // A decision that does not advance succeeds with the progress unchanged, and advance_to is not
  // even checked.
  if (!advances) return AppliedDecision{progress, {}};
  if (auto checked = check_advance(guide, from_form_box, advance_to); !checked)
    return std::unexpected(std::move(checked.error()));

  AppliedDecision applied{progress, {}};
  bool waits = false;
  // Each trigger yields an intent whatever its mode, and a single Wait among them is enough to
  // park the box.
  for (const FormBoxTrigger& trigger : form_box_triggers(guide.steps, from_form_box)) {
    applied.intents.push_back({.from_form_box = std::string(from_form_box),
                               .definition_id = trigger.definitionId,
                               .label = trigger.label,
                               .mode = trigger.mode});
    waits = waits || trigger.mode == FormBoxTriggerMode::Wait;
  }
  RunProgress& next = applied.progress;
  if (waits) {
    set_status(next, from_form_box, FormBoxStatus::Waiting);
    // No edge fires yet. The chosen targets are kept so that resolve_form_box_wait can fire them
    // later.
    next.waiting.insert_or_assign(std::string(from_form_box),
                                  FormBoxWaitingState{{advance_to.begin(), advance_to.end()}, std::nullopt});
    return applied;
  }
  set_status(next, from_form_box, FormBoxStatus::Completed);
  if (auto it = next.waiting.find(from_form_box); it != next.waiting.end()) next.waiting.erase(it);
  // The box must be Completed before this call, because an always edge counts as arrived only when
  // its source has that status.
  activate_outs(guide, next.statuses, next.fired_edges, from_form_box, advance_to);
  return applied;
}

Result<RunProgress> resolve_form_box_wait(const FlowGuide& guide, const RunProgress& progress,
                                          std::string_view box) {
  if (progress.guide_id != guide.id) return std::unexpected(guide_mismatch(progress, guide));
  if (auto checked = check_waiting(progress, box); !checked) return std::unexpected(checked.error());
  RunProgress next = progress;
  auto waiting = next.waiting.find(box);
  // Moved out before the erase, which destroys the entry that owns them.
  const std::vector<std::string> targets = std::move(waiting->second.targets);
  next.waiting.erase(waiting);
  set_status(next, box, FormBoxStatus::Completed);
  // The targets are not checked again, since apply_progress_decision checked them before saving
  // them.
  activate_outs(guide, next.statuses, next.fired_edges, box, targets);
  return next;
}

Result<RunProgress> bind_waiting_thing(const RunProgress& progress, std::string_view box,
                                       std::string_view thing_id) {
  if (auto checked = check_waiting(progress, box); !checked) return std::unexpected(checked.error());
  RunProgress next = progress;
  // Binding again replaces the earlier thing id; the box goes on waiting either way.
  next.waiting.find(box)->second.bound_thing_id = std::string(thing_id);
  return next;
}

// The result points into `definition`, so it is valid only while that object and its guide list
// stay in place.
const FlowGuide* select_flow_guide(const ResolvedDefinition& definition,
                                   std::optional<std::string_view> guide_id) {
  const std::vector<FlowGuide>& guides = definition.flow_guides;
  if (guides.empty()) return nullptr;
  if (guide_id) {
    auto it = std::ranges::find(guides, *guide_id, &FlowGuide::id);
    if (it != guides.end()) return &*it;
  }
  return &guides.front();
}

std::span<const FormBoxTrigger> form_box_triggers(const std::vector<FlowStep>& steps, std::string_view box) {
  // The span returned below borrows from this step, so `steps` must outlive it.
  const CollectFields* step = first_form_box(steps, box);
  if (step == nullptr) return {};
  return step->triggers;
}

}  // namespace definition_kernel
