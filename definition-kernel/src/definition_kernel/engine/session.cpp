/*
 * Drives one run of a flow guide over a set of field values. Packed progress is unpacked against
 * the shared definition whenever it is read and packed again whenever it is committed. Staging
 * merges patches into a copy and reports violations, while applying a decision goes on from there:
 * it derives the form, finds the decision, advances the progress and only then writes values and
 * progress back. An apply that stops early therefore leaves the session as it was. If the advance
 * fires triggers, the new values are stored but the progress is handed back, and the session stays
 * at its old progress until commit_progress is called.
 */
#include "definition_kernel/engine/session.hpp"

#include <utility>

#include "definition_kernel/engine/form_box_rules.hpp"
#include "platform/text.hpp"

namespace definition_kernel {
namespace {

bool has_capability(const ResolvedField& field, std::string_view name) {
  for (const auto& c : field.capabilities)
    if (c.capability == name) return true;
  return false;
}

void apply_patch(FieldValues& values, const std::string& id, const std::optional<json>& value) {
  if (value)
    values.insert_or_assign(id, *value);
  else
    values.erase(id);
}

// Writes patches in place but skips fields with the "create-action" capability. An id that matches
// no field is written like any other, since only a field that was found can be skipped.
void commit_patches_into(FieldValues& values, const ResolvedDefinition& definition,
                         const FieldPatches& patches) {
  for (const auto& [id, value] : patches) {
    const auto* field = find_field(definition.fields, id);
    if (field && has_capability(*field, "create-action")) continue;
    apply_patch(values, id, value);
  }
}

// Whether continuing `box` with no chosen target ends the run there.
bool leaves_nowhere(const FlowGuide& guide, std::string_view box) {
  return path_bounds(guide, box).out_count == 0;
}

const FlowGuide* guide_of(const ResolvedDefinition& definition, const std::optional<RunProgress>& progress) {
  return select_flow_guide(definition, progress ? std::optional<std::string_view>(progress->guide_id)
                                                : std::optional<std::string_view>());
}

}  // namespace

FlowGuideSession::FlowGuideSession(std::shared_ptr<const PreparedDefinition> shared, std::optional<RunProgress> progress,
                                   FieldValues initial)
    : definition(std::move(shared)), values(std::move(initial)) {
  // Uses the member, not the parameter: `shared` has been moved from by the time the body runs.
  if (progress) kept_ = KeptProgress::pack(*progress, *definition);
}

FlowGuideSession::FlowGuideSession(std::shared_ptr<const PreparedDefinition> shared, FieldValues initial,
                                   std::optional<KeptProgress> kept)
    : definition(std::move(shared)), values(std::move(initial)), kept_(std::move(kept)) {}

FlowGuideSession FlowGuideSession::start(std::shared_ptr<const PreparedDefinition> definition, FieldValues values) {
  return settled(std::move(definition), std::move(values), std::nullopt);
}

FlowGuideSession FlowGuideSession::start_with_progress(std::shared_ptr<const PreparedDefinition> definition,
                                                       FieldValues values, std::optional<RunProgress> saved) {
  std::optional<KeptProgress> kept;
  // Packing reads the definition, so it has to come before the move in the next statement.
  if (saved) kept = KeptProgress::pack(*saved, *definition);
  return settled(std::move(definition), std::move(values), std::move(kept));
}

// The progress is passed on in its packed form, so no unpacking is needed, and this session is
// left unchanged.
FlowGuideSession FlowGuideSession::with_values(FieldValues other) const {
  return settled(definition, std::move(other), kept_);
}

FlowGuideSession FlowGuideSession::settled(std::shared_ptr<const PreparedDefinition> definition, FieldValues values,
                                           std::optional<KeptProgress> saved) {
  const auto& guides = definition->resolved().flow_guides;
  // Without guides there is nothing to progress through, so any saved progress is dropped.
  if (guides.empty()) return FlowGuideSession(std::move(definition), std::move(values), std::nullopt);
  const FlowGuide* guide = saved ? select_flow_guide(definition->resolved(), saved->guide_id()) : &guides.front();
  // The selected guide may not be the one the progress was saved for, hence the comparison of ids.
  // If progress was saved under guide "b" and the selection yields "a", the saved progress is
  // discarded and the run starts afresh on "a".
  if (!saved || guide->id != saved->guide_id() || !saved->has_statuses()) saved = definition->initial_progress(*guide);
  return FlowGuideSession(std::move(definition), std::move(values), std::move(saved));
}

std::optional<RunProgress> FlowGuideSession::progress() const {
  if (!kept_) return std::nullopt;
  return kept_->unpack(*definition);
}

FormSpec FlowGuideSession::form() const {
  return derive_next_form_with_roles(*definition, values, progress(), {}, nullptr);
}

Result<StagePreview> FlowGuideSession::preview_stage(const FieldPatches& patches) const {
  if (auto st = reject_system_patches(patches); !st) return std::unexpected(st.error());
  StagePreview preview;
  preview.values = merge_field_overlay(values, patches);
  preview.violations = validate_patches(resolved().fields, patches, preview.values);
  return preview;
}

// Has two ways of not applying: an error for a request that cannot be handled, such as a decision
// that is not offered, and a normal result with `applied` false and the blocking violations filled
// in. Callers must check both.
Result<ApplyResult> FlowGuideSession::apply_with_advance(
    std::string_view decision_id, const FieldPatches& patches,
    const std::optional<std::vector<std::string>>& chosen) {
  if (auto st = reject_system_patches(patches); !st) return std::unexpected(st.error());
  const FieldValues merged = merge_field_overlay(values, patches);
  ApplyResult result;
  result.violations = only_blocking(validate_patches(resolved().fields, patches, merged));
  const auto run = progress();
  if (!result.violations.empty()) {  // not applied: blocking patch violations
    if (run) {
      result.form_progress = run->statuses;
      result.run_completed = run->run_completed();
    }
    return result;
  }

  // Derived from the merged values, so the patches sent along already count when the offered
  // decisions are worked out.
  const FormSpec form = derive_next_form_with_roles(*definition, merged, run, {}, nullptr);
  const FormDecision* offered = nullptr;
  for (const auto& d : form.decisions)
    if (d.id == decision_id) {
      offered = &d;
      break;
    }
  if (!offered)
    return std::unexpected("decision '" + platform::text::excerpt(decision_id) + "' is not offered");
  FormDecision decision = *offered;
  // An empty list clears the targets, which can turn an advancing decision into one that ends the
  // run below.
  if (chosen) decision.advance_to = *chosen;
  if (!decision.blocking.empty()) {  // not applied: the decision itself is blocked
    result.violations = decision.blocking;
    result.form_progress = form.form_progress;
    return result;
  }

  const FlowGuide* guide = guide_of(resolved(), run);
  if (!guide) return std::unexpected(std::string("no applicable FlowGuide"));
  // A session built without progress starts here from the guide's initial progress.
  const RunProgress working = run ? *run : initial_run_progress(*guide);
  // Earlier validation covered only the patched fields. When the run would end at this box the
  // whole thing is validated, so a problem in an untouched field can first surface here.
  if (decision.advances && decision.advance_to.empty() && leaves_nowhere(*guide, decision.from_form_box)) {
    result.violations = only_blocking(validate_thing(merged, resolved()).violations);
    if (!result.violations.empty()) {  // not applied: the thing as a whole does not validate
      result.form_progress = working.statuses;
      return result;
    }
  }

  auto applied = apply_progress_decision(*guide, working, decision);
  if (!applied) return std::unexpected(std::move(applied.error()));
  // Starts from the stored values rather than `merged`, because `merged` also holds the
  // "create-action" patches, which took part in validation but must not be stored.
  FieldValues next_values = values;
  commit_patches_into(next_values, resolved(), patches);

  result.applied = true;
  result.form_progress = applied->progress.statuses;
  result.run_completed = applied->progress.run_completed();
  result.trigger_intents = std::move(applied->intents);
  // Tests the result's list because the intents were moved out of `applied` just above. The
  // statuses and completion flag already describe the advanced progress, even when it is only
  // proposed.
  if (result.trigger_intents.empty()) {
    commit_progress(applied->progress);
  } else {
    result.proposed_progress = std::move(applied->progress);
  }
  values = std::move(next_values);
  return result;
}

void FlowGuideSession::commit_progress(const RunProgress& next) {
  kept_ = KeptProgress::pack(next, *definition);
}

// Progress is committed only once the wait has been resolved, so an error leaves the session
// unchanged.
Result<void> FlowGuideSession::resolve_wait(std::string_view box) {
  const auto run = progress();
  if (!run) {
    return std::unexpected(
        std::string(resolved().flow_guides.empty() ? "no applicable FlowGuide" : "no run progress"));
  }
  const FlowGuide* guide = guide_of(resolved(), run);
  if (!guide) return std::unexpected(std::string("no applicable FlowGuide"));
  auto next = resolve_form_box_wait(*guide, *run, box);
  if (!next) return std::unexpected(std::move(next.error()));
  commit_progress(*next);
  return {};
}

// Works on the progress it is given and touches no session, so it can also be used on a proposed
// progress that was not committed.
Result<RunProgress> FlowGuideSession::bind_waiting_on_progress(const RunProgress& progress,
                                                               std::string_view box,
                                                               std::string_view thing_id) {
  return bind_waiting_thing(progress, box, thing_id);
}

// One offending key rejects the whole batch. System keys are checked before blank ids, and the
// first match in table order decides the message.
Result<void> reject_system_patches(const FieldPatches& patches) {
  static constexpr std::pair<std::string_view, std::string_view> system_keys[] = {
      {"@state", "Legacy @state cannot be patched; FormBox progress owns run completion"},
      {"@formProgress", "Form progress is system-managed and cannot be patched directly"},
      {"@roleBindings", "Role bindings are system-managed and cannot be patched via stage"},
      {"@formBoxClaims", "FormBox claims are system-managed and cannot be patched via stage"},
  };
  for (const auto& [key, message] : system_keys)
    if (patches.contains(std::string(key))) return std::unexpected(std::string(message));
  for (const auto& [id, value] : patches)
    if (platform::text::is_blank(id))
      return std::unexpected(std::string("field patch field_id must not be empty"));
  return {};
}

FieldValues merge_field_overlay(const FieldValues& values, const FieldPatches& patches) {
  FieldValues merged = values;
  for (const auto& [id, value] : patches) apply_patch(merged, id, value);
  return merged;
}

// `merged` must already contain the patches, so that each field is validated alongside the other
// values patched with it. An unknown id adds a violation and the loop carries on.
std::vector<Violation> validate_patches(const std::vector<ResolvedField>& fields, const FieldPatches& patches,
                                        const FieldValues& merged) {
  std::vector<Violation> violations;
  for (const auto& [id, value] : patches) {
    const auto* field = find_field(fields, id);
    if (!field) {
      violations.push_back({id, std::nullopt, "unknown-field", EnforcementLevel::Shape,
                            "Unknown field '" + platform::text::excerpt(id) + "'"});
      continue;
    }
    auto it = merged.find(id);
    // A patch that cleared its field has no entry in `merged`, and the field is then validated
    // with a null value.
    auto report = validate_field(*field, it == merged.end() ? nullptr : &it->second, merged);
    violations.insert(violations.end(), std::make_move_iterator(report.violations.begin()),
                      std::make_move_iterator(report.violations.end()));
  }
  return violations;
}

// Runs no validation and leaves the progress alone, so patches need to be checked beforehand.
void commit_field_patches(FlowGuideSession& session, const FieldPatches& patches) {
  commit_patches_into(session.values, session.resolved(), patches);
}

}  // namespace definition_kernel
