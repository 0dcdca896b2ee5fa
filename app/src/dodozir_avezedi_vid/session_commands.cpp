/*
 * Keeps test-run sessions in memory and answers each command with JSON text. A start resolves the
 * document against the local package set and files the session under a new UUID; the later
 * commands find it by that id. They hold sessions_mutex from the lookup until the answer is
 * written, because they work on the session inside the map. Staging only previews, while applying
 * and ending a wait change the stored session and then report the progress read back from it.
 */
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

// The caller must hold sessions_mutex, and keep it for as long as the returned pointer is used: it
// points at the map's own entry, not at a copy.
std::expected<dk::FlowGuideSession*, std::string> find_session(AppState& state, const std::string& id) {
  auto it = state.sessions.find(id);
  if (it == state.sessions.end())
    return std::unexpected("unknown session '" + platform::text::excerpt(id) + "'");
  return &it->second;
}

WrittenJson form_text(const dk::FormSpec& form) {
  CompactWriter out;
  write_form(out, form);
  return {out.take()};
}

// The form is read from the session at this moment, so any progress to be shown must be committed
// before the call.
WrittenJson apply_out(bool applied, bool run_completed, const dk::FormBoxStatuses& form_progress,
                      const std::vector<dk::Violation>& blocking, const dk::FlowGuideSession& session,
                      const std::vector<dk::FormBoxTriggerIntent>& intents) {
  CompactWriter out;
  out.begin_object();
  out.key("applied").boolean(applied);
  out.key("runCompleted").boolean(run_completed);
  out.key("formProgress");
  write_progress(out, form_progress);
  out.key("blocking");
  write_violations(out, blocking);
  out.key("form");
  write_form(out, session.form());
  out.key("triggerIntents");
  write_trigger_intents(out, intents);
  out.end_object();
  return {out.take()};
}

// The answer after the session's progress has settled: its statuses, else the given fallback.
WrittenJson settled_out(bool applied, const dk::FlowGuideSession& session, const dk::FormBoxStatuses& fallback,
                        const std::vector<dk::Violation>& blocking,
                        const std::vector<dk::FormBoxTriggerIntent>& intents) {
  // Progress is read back from the session, not taken from the engine's result, because bindings
  // may have been committed since that result was made. Without any progress the fallback statuses
  // are shown and the run counts as not completed. `statuses` may refer into `run`, which
  // therefore has to live until the answer is written.
  const auto run = session.progress();
  const bool completed = run && run->run_completed();
  const auto& statuses = run ? run->statuses : fallback;
  return apply_out(applied, completed, statuses, blocking, session, intents);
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
    // This test precedes the mode test, so a blank id cancels everything even on an intent that
    // does not wait. With a waiting "a" followed by a blank one, the binding made for "a" is
    // dropped along with the copy, and the session never sees it.
    if (platform::text::is_blank(intent.definition_id)) return std::nullopt;
    if (intent.mode != dk::FormBoxTriggerMode::Wait) continue;
    auto bound = dk::FlowGuideSession::bind_waiting_on_progress(progress, intent.from_form_box,
                                                                "sim-" + intent.definition_id);
    if (!bound) return std::unexpected(std::move(bound.error()));
    // Each binding builds on the one before, so several waiting FormBoxes all end up bound in the
    // returned progress. A definition "inspect" is bound to "sim-inspect".
    progress = std::move(*bound);
  }
  return progress;
}

}  // namespace

CommandResult session_start(AppState& state, const json& document, const std::optional<json>& fields_json) {
  auto read = dk::Document::from_json(document);
  if (!read) return std::unexpected(std::move(read.error()));
  if (read->thing_type() == nullptr) return std::unexpected("expected a Thing type document");
  // Copied out now, because the callback below moves the document away and resolve still needs the
  // id.
  const std::string thing_id = read->thing_type()->id;
  // The document read above goes into the set as it is, rather than being read a second time.
  auto set = local_package_set(state.store, [&] { return std::move(*read); });
  if (!set) return std::unexpected(std::move(set.error()));
  auto resolved = dk::resolve(thing_id, std::move(*set));
  if (!resolved) return std::unexpected(std::move(resolved.error()));
  dk::FieldValues values;
  // Starting values that are not a JSON object are ignored without an error, and the session
  // starts with none.
  if (fields_json && fields_json->is_object())
    for (const auto& [key, value] : fields_json->items()) values.emplace(key, value);
  auto definition = state.definitions.share(dk::canonical_digest(document), std::move(*resolved));
  auto session = dk::FlowGuideSession::start(std::move(definition), std::move(values));
  // Taken before the session moves into the map, so the lock need cover only the insertion and the
  // answer is written without it.
  const dk::FormSpec form = session.form();
  std::string id = platform::digest::uuid_v4();
  {
    Lock lock(state.sessions_mutex);
    state.sessions.emplace(id, std::move(session));
  }
  // The answer is an array of two: the new session id, then its first form.
  CompactWriter out;
  out.begin_array().string(id);
  write_form(out, form);
  out.end_array();
  return WrittenJson{out.take()};
}

CommandResult session_form(AppState& state, const std::string& session_id) {
  Lock lock(state.sessions_mutex);
  auto session = find_session(state, session_id);
  if (!session) return std::unexpected(std::move(session.error()));
  return form_text((*session)->form());
}

CommandResult session_stage(AppState& state, const std::string& session_id, const std::vector<FieldPatchIn>& patches) {
  // Patches are parsed before the lock is taken, so malformed ones fail without holding up other
  // sessions.
  auto map = parse_patches(patches);
  if (!map) return std::unexpected(std::move(map.error()));
  Lock lock(state.sessions_mutex);
  auto session = find_session(state, session_id);
  if (!session) return std::unexpected(std::move(session.error()));
  const dk::FlowGuideSession& live = **session;
  auto preview = live.preview_stage(*map);
  if (!preview) return std::unexpected(std::move(preview.error()));
  // The previewed values go into a separate session that exists only to produce the form. The live
  // one is reached through a const reference and keeps its values, so staging can be repeated
  // freely before an apply.
  auto staged = live.with_values(std::move(preview->values));
  CompactWriter out;
  out.begin_object();
  out.key("violations");
  write_violations(out, preview->violations);
  out.key("form");
  write_form(out, staged.form());
  out.end_object();
  return WrittenJson{out.take()};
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
  // When FormBoxes were triggered, the new progress is so far only proposed. It is bound on a copy
  // first, so that a failed binding leaves the session's progress alone.
  if (result->applied && !result->trigger_intents.empty()) {
    auto bound = bind_trigger_intents(*result);
    if (!bound) return std::unexpected(std::move(bound.error()));
    if (!*bound) {
      // The engine has committed the values already; the progress stays as it was before the call.
      const auto before = session.progress();
      const auto& unchanged = before ? before->statuses : result->form_progress;
      // A blank trigger is a normal answer, not a command error: applied is false, one violation
      // explains it, and no intents are passed on, though the engine itself reported the decision
      // as applied.
      return apply_out(false, false, unchanged, {trigger_spawn_violation()}, session, {});
    }
    // Must come before settled_out, which reads the progress back from the session and would
    // otherwise show the statuses without the bindings.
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
  // The fallback is empty, so a session without progress is answered with no statuses at all.
  return settled_out(true, session, {}, {}, {});
}

}  // namespace dodozir_avezedi_vid
