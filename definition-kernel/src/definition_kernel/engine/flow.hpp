#pragma once
// FlowGuide runs: the state of one run and the pure operations that move it on. Every operation
// takes the guide and the progress by const reference and returns a new progress; the caller decides
// whether to keep it.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "definition_kernel/engine/path_bounds.hpp"
#include "definition_kernel/model/flow_guide.hpp"
#include "definition_kernel/model/result.hpp"

namespace definition_kernel {

struct ResolvedDefinition;

enum class FormBoxStatus : std::uint8_t { NotStarted, Active, Disabled, Completed, Waiting };

// "not-started", "active", "disabled", "completed", "waiting".
std::string_view form_box_status_text(FormBoxStatus status);

struct FormBoxWaitingState {
  std::vector<std::string> targets;  // the advance targets saved when the FormBox started waiting
  std::optional<std::string> bound_thing_id;

  friend bool operator==(const FormBoxWaitingState&, const FormBoxWaitingState&) = default;
};

// Ordered by byte-wise key comparison, so every walk over a run visits ids in ascending order.
using FormBoxStatuses = std::map<std::string, FormBoxStatus, std::less<>>;
using FiredEdges = std::set<std::string, std::less<>>;

struct RunProgress {
  std::string guide_id;
  FormBoxStatuses statuses;  // a FormBox without an entry takes no part in activation
  FiredEdges fired_edges;    // never shrinks
  std::map<std::string, FormBoxWaitingState, std::less<>> waiting;

  // No FormBox is "active" or "waiting" (so also true with no statuses at all).
  bool run_completed() const;
  // The "active" and "waiting" FormBoxes, in ascending id order.
  std::vector<std::string> active_ids() const;

  friend bool operator==(const RunProgress&, const RunProgress&) = default;
};

struct FormBoxTriggerIntent {
  std::string from_form_box;
  std::string definition_id;
  std::optional<std::string> label;
  FormBoxTriggerMode mode = FormBoxTriggerMode::OneWay;

  friend bool operator==(const FormBoxTriggerIntent&, const FormBoxTriggerIntent&) = default;
};

struct AppliedDecision {
  RunProgress progress;
  std::vector<FormBoxTriggerIntent> intents;
};

// The key under which an edge from `from` to `to` is recorded as fired, whatever its kind.
std::string fired_edge_key(std::string_view from, std::string_view to);
// Appends the same key, for callers that build many keys in one buffer.
void append_fired_edge_key(std::string& out, std::string_view from, std::string_view to);

RunProgress initial_run_progress(const FlowGuide& guide);

Result<AppliedDecision> apply_progress_decision(const FlowGuide& guide, const RunProgress& progress,
                                                std::string_view from_form_box, bool advances,
                                                std::span<const std::string> advance_to);
// Takes any decision record that carries `from_form_box`, `advances` and `advance_to`.
template <class Decision>
Result<AppliedDecision> apply_progress_decision(const FlowGuide& guide, const RunProgress& progress,
                                                const Decision& decision) {
  return apply_progress_decision(guide, progress, decision.from_form_box, decision.advances,
                                 decision.advance_to);
}

// Fires the edges out of `completed` and activates or cancels their targets. Works in place on the
// caller's own copies; only the two progress-making operations call it.
void activate_outs(const FlowGuide& guide, FormBoxStatuses& statuses, FiredEdges& fired_edges,
                   std::string_view completed, std::span<const std::string> chosen_targets);

Result<RunProgress> resolve_form_box_wait(const FlowGuide& guide, const RunProgress& progress,
                                          std::string_view box);
Result<RunProgress> bind_waiting_thing(const RunProgress& progress, std::string_view box,
                                       std::string_view thing_id);

// The guide with `guide_id`, else the first guide; null only when the definition has none.
const FlowGuide* select_flow_guide(const ResolvedDefinition& definition,
                                   std::optional<std::string_view> guide_id);
// The triggers of the first FormBox with id `box`; empty when there is none.
std::span<const FormBoxTrigger> form_box_triggers(const std::vector<FlowStep>& steps, std::string_view box);

}  // namespace definition_kernel
