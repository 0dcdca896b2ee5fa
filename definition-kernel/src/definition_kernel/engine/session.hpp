#pragma once
// FlowGuide sessions: one test run of a thing type's FlowGuide, with staged and applied field patches.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "definition_kernel/engine/flow.hpp"
#include "definition_kernel/engine/form.hpp"
#include "definition_kernel/engine/kept_progress.hpp"
#include "definition_kernel/engine/prepared_definition.hpp"
#include "definition_kernel/engine/resolve.hpp"
#include "definition_kernel/engine/validate.hpp"

namespace definition_kernel {

// Field id to the value it is set to; no value clears the field. Handled in ascending id order.
using FieldPatches = std::map<std::string, std::optional<json>>;

struct StagePreview {
  std::vector<Violation> violations;  // every level
  FieldValues values;                 // the session's values with the patches laid over them
};

struct ApplyResult {
  std::vector<Violation> violations;  // why nothing was applied
  std::vector<FormBoxTriggerIntent> trigger_intents;
  std::optional<RunProgress> proposed_progress;  // not committed because triggers fired
  FormBoxStatuses form_progress;
  bool applied = false;
  bool run_completed = false;
};

// A session only reads its definition once resolved, so sessions of one definition share a single
// immutable copy, prepared with the plans of its guides; each keeps its own values and its run
// progress (packed, see KeptProgress).
class FlowGuideSession {
 public:
  // A session exactly as given (no check of the progress against the guides).
  FlowGuideSession(std::shared_ptr<const PreparedDefinition> definition, std::optional<RunProgress> progress,
                   FieldValues values);

  static FlowGuideSession start(std::shared_ptr<const PreparedDefinition> definition, FieldValues values);
  // A saved progress is kept only when its guide still exists and it has statuses.
  static FlowGuideSession start_with_progress(std::shared_ptr<const PreparedDefinition> definition,
                                              FieldValues values, std::optional<RunProgress> saved);
  // What start_with_progress makes of this session's definition and progress with other values;
  // nothing is copied but the values.
  FlowGuideSession with_values(FieldValues other) const;

  std::shared_ptr<const PreparedDefinition> definition;
  FieldValues values;

  const ResolvedDefinition& resolved() const { return definition->resolved(); }

  // Absent only without a flow guide.
  bool has_progress() const { return kept_.has_value(); }
  std::optional<RunProgress> progress() const;

  FormSpec form() const;
  Result<StagePreview> preview_stage(const FieldPatches& patches) const;
  // Commits nothing unless every check passes. `chosen`, when given (even empty), replaces the
  // decision's own advance targets.
  Result<ApplyResult> apply_with_advance(std::string_view decision_id, const FieldPatches& patches,
                                         const std::optional<std::vector<std::string>>& chosen);
  void commit_progress(const RunProgress& next);
  Result<void> resolve_wait(std::string_view box);
  static Result<RunProgress> bind_waiting_on_progress(const RunProgress& progress, std::string_view box,
                                                      std::string_view thing_id);

 private:
  FlowGuideSession(std::shared_ptr<const PreparedDefinition> definition, FieldValues values,
                   std::optional<KeptProgress> kept);
  static FlowGuideSession settled(std::shared_ptr<const PreparedDefinition> definition, FieldValues values,
                                  std::optional<KeptProgress> saved);

  std::optional<KeptProgress> kept_;
};

Result<void> reject_system_patches(const FieldPatches& patches);
FieldValues merge_field_overlay(const FieldValues& values, const FieldPatches& patches);
std::vector<Violation> validate_patches(const std::vector<ResolvedField>& fields, const FieldPatches& patches,
                                        const FieldValues& merged);
// Patches of fields that carry a "create-action" capability never reach the values.
void commit_field_patches(FlowGuideSession& session, const FieldPatches& patches);

}  // namespace definition_kernel
