/*
 * Answers the analytics commands: they pull the shared catalog, read status counts or a dataset
 * through the local one, and shape the result as JSON. Both counting commands share
 * form_box_stats_inner; the monitor also loads a document, may fall back to the fixture's counts,
 * and relabels them before building its answer. A failed pull is ignored throughout, so an answer
 * can rest on older local data. The alignment and output functions work on their arguments alone
 * and touch no application state.
 */
#include "dodozir_avezedi_vid/analytics_commands.hpp"

#include <algorithm>

#include "dodozir_avezedi_vid/form_projection.hpp"
#include "platform/text.hpp"

namespace dodozir_avezedi_vid {

namespace dp = dataset_publish;

namespace {

// The pointer aims into the object, so it holds only while that object lives unchanged. Null
// stands alike for a non-object, an absent key and a value that isn't text.
const std::string* text_at(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

// The steps list of the document's first FlowGuide, when there is one.
const json* first_guide_steps(const json& document) {
  // Only the front guide counts: if it has no steps list the answer is null, even when a later
  // guide has one.
  if (!document.is_object()) return nullptr;
  auto guides = document.find("flowGuides");
  if (guides == document.end() || !guides->is_array() || guides->empty()) return nullptr;
  const json& first = guides->front();
  if (!first.is_object()) return nullptr;
  auto steps = first.find("steps");
  return steps != first.end() && steps->is_array() ? &*steps : nullptr;
}

// Pulls the shared catalog first; a failed pull leaves whatever the local catalog holds.
std::expected<std::vector<dp::FormBoxStats>, std::string> form_box_stats_inner(AppState& state,
                                                                               std::string_view definition_id) {
  (void)state.store.catalog.pull_known();
  auto stats = dp::AnalyticsQuery{state.store.catalog, *state.store.store}.form_box_stats(definition_id);
  if (!stats) return std::unexpected(stats.error().to_string());
  return std::move(*stats);
}

// A failed lookup gives 0, so the monitor shows the same number for a missing dataset as for one
// without partitions.
std::size_t workflow_run_partitions(AppState& state) {
  (void)state.store.catalog.pull_known();
  auto document = state.store.catalog.get(dataset_publish::workflow_runs_dataset_id);
  return document ? document->partitions.size() : 0;
}

}  // namespace

// Unlike the monitor, this uses neither the fixture nor the relabelling, so an empty result is
// passed on as empty.
CommandResult analytics_form_box_stats(AppState& state, const std::string& definition_id) {
  auto stats = form_box_stats_inner(state, definition_id);
  if (!stats) return std::unexpected(std::move(stats.error()));
  return form_box_stats_out(*stats);
}

// When neither source has the package, the caller sees the built-in lookup's error, because the
// second attempt replaces the first result.
CommandResult analytics_open_monitor(AppState& state, const std::string& package_id) {
  auto document = state.store.load_local_package(package_id);
  if (!document) document = state.store.load_builtin(package_id);
  if (!document) return std::unexpected(std::move(document.error()));
  // Counts are looked up by the document's own id, which may differ from the package id it was
  // loaded under; the package id serves only when the document has no text id.
  const std::string* id = text_at(*document, "id");
  const std::string definition_id = id ? *id : package_id;
  auto stats = form_box_stats_inner(state, definition_id);
  if (!stats) return std::unexpected(std::move(stats.error()));
  // A failed first query has already ended the command, but a failed fixture query merely leaves
  // the list empty. The answer still carries the document's definition id when the counts are the
  // fixture's.
  if (stats->empty()) stats = form_box_stats_inner(state, fixture_definition).value_or(std::vector<dp::FormBoxStats>{});
  auto aligned = align_stats_to_document_steps(std::move(*stats), *document);
  return monitor_out(package_id, definition_id, *document, aligned, workflow_run_partitions(state));
}

// A dataset that can't be found is no command error: the lookup result goes on whole and becomes
// an answer with status "missing".
CommandResult open_simulate_intent(AppState& state, const std::string& definition_draft_id,
                                   const std::optional<std::string>& dataset_id,
                                   const std::optional<std::string>& mode) {
  const std::string id = dataset_id.value_or(std::string(dataset_publish::workflow_runs_dataset_id));
  (void)state.store.catalog.pull_known();
  return simulate_intent_out(definition_draft_id, id, mode, state.store.catalog.get(id));
}

// Skipped steps still use up a number. A collect-fields step with id "a", a step with another op
// and a step with neither op nor id give "a" and "step-2". An empty text id is kept as it is.
std::vector<std::string> flow_guide_step_ids(const json& steps) {
  std::vector<std::string> ids;
  std::size_t i = 0;
  for (const auto& step : steps) {
    const std::string* op = text_at(step, "op");
    if (op == nullptr || *op == "collect-fields") {
      const std::string* id = text_at(step, "id");
      ids.push_back(id ? *id : "step-" + std::to_string(i));
    }
    ++i;
  }
  return ids;
}

std::vector<dp::FormBoxStats> align_stats_to_document_steps(std::vector<dp::FormBoxStats> stats, const json& document) {
  const json* steps = first_guide_steps(document);
  if (steps == nullptr) return stats;
  const std::vector<std::string> ids = flow_guide_step_ids(*steps);
  if (ids.empty() || stats.empty()) return stats;
  // A single matching id is enough to leave the whole list alone, including entries that match no
  // step.
  const bool named = std::ranges::any_of(
      stats, [&](const dp::FormBoxStats& entry) { return std::ranges::find(ids, entry.form_box_id) != ids.end(); });
  if (named) return stats;
  // Taking the smaller size means resize can only shorten. Counts x, y, z against steps a, b
  // become a with x's counts and b with y's, and z is dropped; two counts against five steps use
  // the first two ids.
  stats.resize(std::min(stats.size(), ids.size()));
  for (std::size_t i = 0; i < stats.size(); ++i) stats[i].form_box_id = ids[i];
  return stats;
}

ordered_json monitor_out(const std::string& package_id, const std::string& definition_id, const json& document,
                         const std::vector<dp::FormBoxStats>& stats, std::size_t partition_count) {
  // Starting from an explicit array makes an empty list come out as [] and not as null.
  json entries = json::array();
  for (const auto& entry : stats) entries.push_back({{"formBoxId", entry.form_box_id}, {"countByStatus", entry.counts}});
  json out = {{"definitionId", definition_id}, {"document", document},   {"formBoxStats", std::move(entries)},
              {"mode", "monitor"},             {"packageId", package_id}, {"partitionCount", partition_count}};
  // The conversion comes last so that the sorted key order is what gets fixed; building in
  // ordered_json from the start would put formBoxId ahead of countByStatus.
  return ordered_json(std::move(out));
}

ordered_json simulate_intent_out(const std::string& definition_draft_id, const std::string& dataset_id,
                                 const std::optional<std::string>& mode,
                                 const dp::CatalogResult<dp::DatasetDocument>& found) {
  json out = {{"datasetId", dataset_id},
              {"definitionDraftId", definition_draft_id},
              {"intent", "analytics/simulate"},
              {"mode", mode.value_or(std::string(default_intent_mode))}};
  if (found) {
    out["status"] = "resolved";
    out["partitionCount"] = found->partitions.size();
    out["message"] = "Resolved " + found->dataset_id + " (" + std::to_string(found->partitions.size()) +
                     " partition(s), visibility " + std::string(dp::debug_name(found->visibility)) +
                     ") from shared Dataset Catalog.";
  } else {
    out["status"] = "missing";
    // Null, not 0, keeps a missing dataset apart from one that was found with no partitions.
    out["partitionCount"] = nullptr;
    out["message"] =
        "datasetId '" + platform::text::excerpt(dataset_id) + "' not found in shared catalog mirror.";
  }
  return ordered_json(std::move(out));
}

}  // namespace dodozir_avezedi_vid
