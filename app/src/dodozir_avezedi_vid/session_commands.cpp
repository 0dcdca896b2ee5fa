#include "dodozir_avezedi_vid/session_commands.hpp"

#include <mutex>

#include "definition_kernel/model/canonical.hpp"
#include "dodozir_avezedi_vid/form_projection.hpp"
#include "platform/digest.hpp"
#include "platform/text.hpp"

namespace dodozir_avezedi_vid {

namespace dk = definition_kernel;

namespace {

using Lock = std::lock_guard<std::mutex>;

std::expected<dk::FlowGuideSession*, std::string> find_session(AppState& state, const std::string& id) {
  auto it = state.sessions.find(id);
  if (it == state.sessions.end()) return std::unexpected("unknown session '" + id + "'");
  return &it->second;
}

ordered_json apply_out(bool applied, bool run_completed, ordered_json form_progress,
                       const std::vector<dk::Violation>& blocking, const dk::FlowGuideSession& session,
                       const std::vector<dk::FormBoxTriggerIntent>& intents) {
  ordered_json out;
  out["applied"] = applied;
  out["runCompleted"] = run_completed;
  out["formProgress"] = std::move(form_progress);
  out["blocking"] = violations_out(blocking);
  out["form"] = form_out(session.form());
  out["triggerIntents"] = trigger_intents_out(intents);
  return out;
}

// The answer after the session's progress has settled: its statuses, else the given fallback.
ordered_json settled_out(bool applied, const dk::FlowGuideSession& session, const dk::FormBoxStatuses& fallback,
                         const std::vector<dk::Violation>& blocking,
                         const std::vector<dk::FormBoxTriggerIntent>& intents) {
  const auto run = session.progress();
  const bool completed = run && run->run_completed();
  const auto& statuses = run ? run->statuses : fallback;
  return apply_out(applied, completed, progress_out(statuses), blocking, session, intents);
}

dk::Violation trigger_spawn_violation() {
  return dk::Violation{.field_id = "",
                       .path = std::nullopt,
                       .rule = "trigger-spawn",
                       .level = dk::EnforcementLevel::Invariant,
                       .message = "Triggered Process spawn failed; FormBox left active"};
}

// Binds every wait intent to its simulated thing on a copy of the proposed progress. No value means
// a blank trigger was met, which cancels every binding.
std::expected<std::optional<dk::RunProgress>, std::string> bind_trigger_intents(const dk::ApplyResult& result) {
  if (!result.proposed_progress) return std::unexpected("trigger Continue missing proposed_progress");
  dk::RunProgress progress = *result.proposed_progress;
  for (const auto& intent : result.trigger_intents) {
    if (platform::text::is_blank(intent.definition_id)) return std::nullopt;
    if (intent.mode != dk::FormBoxTriggerMode::Wait) continue;
    auto bound = dk::FlowGuideSession::bind_waiting_on_progress(progress, intent.from_form_box,
                                                                "sim-" + intent.definition_id);
    if (!bound) return std::unexpected(std::move(bound.error()));
    progress = std::move(*bound);
  }
  return progress;
}

}  // namespace

CommandResult session_start(AppState& state, const json& document, const std::optional<json>& fields_json) {
  auto read = dk::Document::from_json(document);
  if (!read) return std::unexpected(std::move(read.error()));
  if (read->thing_type() == nullptr) return std::unexpected("expected a Thing type document");
  const std::string thing_id = read->thing_type()->id;
  // The document read above goes into the set as it is, rather than being read a second time.
  auto set = local_package_set(state.store, [&] { return std::move(*read); });
  if (!set) return std::unexpected(std::move(set.error()));
  auto resolved = dk::resolve(thing_id, *set);
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  dk::FieldValues values;
  if (fields_json && fields_json->is_object())
    for (const auto& [key, value] : fields_json->items()) values.emplace(key, value);
  auto definition = state.definitions.share(dk::content_hash(document), std::move(*resolved));
  auto session = dk::FlowGuideSession::start(std::move(definition), std::move(values));
  ordered_json form = form_out(session.form());
  std::string id = platform::digest::uuid_v4();
  {
    Lock lock(state.sessions_mutex);
    state.sessions.emplace(id, std::move(session));
  }
  return ordered_json::array({std::move(id), std::move(form)});
}

CommandResult session_form(AppState& state, const std::string& session_id) {
  Lock lock(state.sessions_mutex);
  auto session = find_session(state, session_id);
  if (!session) return std::unexpected(std::move(session.error()));
  return form_out((*session)->form());
}

CommandResult session_stage(AppState& state, const std::string& session_id, const std::vector<FieldPatchIn>& patches) {
  auto map = parse_patches(patches);
  if (!map) return std::unexpected(std::move(map.error()));
  Lock lock(state.sessions_mutex);
  auto session = find_session(state, session_id);
  if (!session) return std::unexpected(std::move(session.error()));
  const dk::FlowGuideSession& live = **session;
  auto preview = live.preview_stage(*map);
  if (!preview) return std::unexpected(std::move(preview.error()));
  auto staged = live.with_values(std::move(preview->values));
  ordered_json out;
  out["violations"] = violations_out(preview->violations);
  out["form"] = form_out(staged.form());
  return out;
}

CommandResult session_apply(AppState& state, const std::string& session_id, const std::string& decision_id,
                            const std::vector<FieldPatchIn>& patches,
                            const std::optional<std::vector<std::string>>& selected_advance_to) {
  auto map = parse_patches(patches);
  if (!map) return std::unexpected(std::move(map.error()));
  Lock lock(state.sessions_mutex);
  auto found = find_session(state, session_id);
  if (!found) return std::unexpected(std::move(found.error()));
  dk::FlowGuideSession& session = **found;
  auto result = session.apply_with_advance(decision_id, *map, selected_advance_to);
  if (!result) return std::unexpected(std::move(result.error()));
  if (result->applied && !result->trigger_intents.empty()) {
    auto bound = bind_trigger_intents(*result);
    if (!bound) return std::unexpected(std::move(bound.error()));
    if (!*bound) {
      // The engine has committed the values already; the progress stays as it was before the call.
      const auto before = session.progress();
      const auto& unchanged = before ? before->statuses : result->form_progress;
      return apply_out(false, false, progress_out(unchanged), {trigger_spawn_violation()}, session, {});
    }
    session.commit_progress(**bound);
  }
  return settled_out(result->applied, session, result->form_progress, result->violations, result->trigger_intents);
}

CommandResult session_resolve_wait(AppState& state, const std::string& session_id, const std::string& form_box_id) {
  Lock lock(state.sessions_mutex);
  auto found = find_session(state, session_id);
  if (!found) return std::unexpected(std::move(found.error()));
  dk::FlowGuideSession& session = **found;
  if (auto ended = session.resolve_wait(form_box_id); !ended) return std::unexpected(std::move(ended.error()));
  return settled_out(true, session, {}, {}, {});
}

}  // namespace dodozir_avezedi_vid
