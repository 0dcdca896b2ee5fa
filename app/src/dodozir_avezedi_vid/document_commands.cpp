/*
 * Answers the front end's document, draft and package commands by calling the local store or the
 * kernel and turning the outcome into a CommandResult. Listings go through records_out, and stored
 * documents go through upgraded so that their guide steps carry ids before the page sees them. A
 * store error becomes the command's error text, while a document that fails validation is an
 * ordinary answer with ok set to false. The functions keep nothing between calls; what lasts lives
 * in the store reached through AppState.
 */
#include "dodozir_avezedi_vid/document_commands.hpp"

#include <chrono>

#include "definition_kernel/engine/guide.hpp"
#include "definition_kernel/engine/technically_verify.hpp"
#include "definition_kernel/model/canonical.hpp"
#include "dodozir_avezedi_vid/builtin_library.hpp"
#include "dodozir_avezedi_vid/orvane_export.hpp"
#include "platform/digest.hpp"
#include "platform/text.hpp"

namespace dodozir_avezedi_vid {

namespace dk = definition_kernel;

namespace {

// Works for any record with a to_json. Order is kept as the store gave it, and an empty listing
// answers [] rather than null.
template <class Record>
CommandResult records_out(const Result<std::vector<Record>>& records) {
  if (!records) return std::unexpected(records.error());
  ordered_json out = ordered_json::array();
  for (const auto& record : *records) out.push_back(record.to_json());
  return out;
}

// The ids are added to the answer only; nothing here writes them back to the stored document.
CommandResult upgraded(Result<json> document) {
  if (!document) return std::unexpected(std::move(document.error()));
  return ordered_json(upgrade_guide_ids(std::move(*document)));
}

// Whole seconds since the epoch; a clock set before it gives "0".
std::string seconds_now() {
  // The cast drops the fraction, so 12.9 seconds gives "12". Drafts are ordered by comparing this
  // text, which agrees with the order in time only while the digit counts are equal: "999" would
  // sort after "1000".
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return std::to_string(seconds < 0 ? 0 : seconds);
}

}  // namespace

CommandResult load_draft(AppState& state, const std::string& draft_id) {
  auto draft = state.store.load_draft(draft_id);
  if (!draft) return std::unexpected(std::move(draft.error()));
  return draft->to_json();
}

CommandResult save_draft(AppState& state, const std::optional<std::string>& draft_id, const std::string& package_id,
                         const json& document) {
  // Only a missing id gets a new UUID. An id of "" counts as given, and the store refuses it when
  // it builds the file path.
  const DraftDocument draft{draft_id.value_or(platform::digest::uuid_v4()), package_id, upgrade_guide_ids(document),
                            seconds_now()};
  if (auto saved = state.store.save_draft(draft); !saved) return std::unexpected(std::move(saved.error()));
  // Answers the draft as saved, which is how the page learns a generated draft id and the step ids
  // that were added.
  return draft.to_json();
}

CommandResult list_drafts(AppState& state) { return records_out(state.store.list_drafts()); }

// A draft whose file does not exist counts as deleted, so repeating the call succeeds; the answer
// is JSON null.
CommandResult delete_draft(AppState& state, const std::string& draft_id) {
  if (auto deleted = state.store.delete_draft(draft_id); !deleted) return std::unexpected(std::move(deleted.error()));
  return nullptr;
}

CommandResult load_builtin(AppState& state, const std::string& id) { return upgraded(state.store.load_builtin(id)); }

CommandResult list_builtins(AppState& state) { return records_out(state.store.list_builtins()); }

CommandResult load_local_package(AppState& state, const std::string& id) {
  return upgraded(state.store.load_local_package(id));
}

CommandResult list_local_packages(AppState& state) { return records_out(state.store.list_local_packages()); }

CommandResult list_field_profiles(AppState& state) { return records_out(state.store.list_field_profiles()); }

CommandResult list_definition_packs(AppState& state) { return records_out(state.store.list_definition_packs()); }

CommandResult list_inventoriable_thing_types(AppState& state) {
  return records_out(state.store.list_inventoriable_thing_types());
}

CommandResult canonical_hash(const json& document) { return dk::content_hash(document); }

CommandResult validate_document(AppState& state, const json& document) {
  ordered_json errors = ordered_json::array(), guide_issues = ordered_json::array();
  // Taken from the document as sent, before it is read, so the answer has a hash even when reading
  // fails.
  std::string content_hash = dk::content_hash(document);
  auto read = dk::Document::from_json(document);
  if (!read) {
    // An unreadable document ends here with this one error: ok is false, guideIssues stays empty,
    // and the command itself still succeeds.
    errors.push_back(read.error());
  } else {
    if (const auto* thing = read->thing_type())
      for (const auto& issue : dk::validate_thing_guides(*thing)) guide_issues.push_back(issue.to_string());
    // The guide issues and the id must be taken before the next step, because the callback moves
    // the document out of `read`.
    const std::string id = read->id();
    // The set takes the document as read above instead of reading it again.
    auto set = local_package_set(state.store, [&]() -> Result<dk::Document> { return std::move(*read); });
    // Failing to gather the local packages says nothing about the document, so it fails the
    // command instead of being listed under errors.
    if (!set) return std::unexpected(std::move(set.error()));
    if (auto verified = dk::technically_verify(id, *set); !verified)
      for (const auto& error : verified.error()) errors.push_back(error);
  }
  ordered_json out;
  // Must come before the move below: a moved-from JSON value is null and counts as empty, which
  // would make ok true for every document.
  out["ok"] = errors.empty();
  out["errors"] = std::move(errors);
  out["guideIssues"] = std::move(guide_issues);
  out["contentHash"] = std::move(content_hash);
  return out;
}

// JSON text has to be UTF-8, so bytes of the path that are not get replaced; such a text may no
// longer open the folder.
CommandResult veldric_data_root(AppState& state) { return platform::text::utf8_lossy(state.store.root.string()); }

}  // namespace dodozir_avezedi_vid

namespace dodozir_avezedi_vid {

CommandResult publish_local(AppState& state, const json& document) {
  auto published = state.store.publish_local(document, true);
  if (!published) return std::unexpected(published.error().to_string());
  // Runs only after the publish has succeeded, and its outcome does not change the answer.
  export_published_package(state.store, *published, state.env, ExportFailure::reported);
  return published->to_json();
}

CommandResult export_definitions_dir(AppState& state, const std::string& target_dir) {
  auto written = state.store.export_definitions_dir(target_dir);
  if (!written) return std::unexpected(std::move(written.error()));
  return *written;
}

}  // namespace dodozir_avezedi_vid
