#pragma once
// FormBox status counts for the Analytics workspace and the simulate intent: the status query over the
// workflow-run dataset, the fixture fallback and the relabelling of counts to a document's steps.

#include <optional>
#include <string>
#include <vector>

#include "dataset_publish/catalog.hpp"
#include "dataset_publish/query.hpp"
#include "dodozir_avezedi_vid/app_state.hpp"
#include "dodozir_avezedi_vid/command_result.hpp"

namespace dodozir_avezedi_vid {

inline constexpr std::string_view fixture_definition = "@varirev/economic-intent@1.0.0";
inline constexpr std::string_view default_intent_mode = "hypothetical";

CommandResult analytics_form_box_stats(AppState& state, const std::string& definition_id);
// A local package's document (else a built-in one) with its counts, or the fixture's counts when it
// has none.
CommandResult analytics_open_monitor(AppState& state, const std::string& package_id);
CommandResult open_simulate_intent(AppState& state, const std::string& definition_draft_id,
                                   const std::optional<std::string>& dataset_id, const std::optional<std::string>& mode);

// The FormBox ids of the collect-fields steps ("op" absent or not a text counts as one); a step
// without a text "id" is "step-{i}", i counted over every element.
std::vector<std::string> flow_guide_step_ids(const json& steps);

// Counts named by none of the first guide's steps are given those steps' ids in order, the list cut
// to the shorter one; counts that already name a step, or a document without steps, stay as they are.
std::vector<dataset_publish::FormBoxStats> align_stats_to_document_steps(std::vector<dataset_publish::FormBoxStats> stats,
                                                                         const json& document);

// The monitor answer (a generic value: keys sorted, so each entry's countByStatus comes first).
ordered_json monitor_out(const std::string& package_id, const std::string& definition_id, const json& document,
                         const std::vector<dataset_publish::FormBoxStats>& stats, std::size_t partition_count);

// The simulate answer for the dataset as the catalog gave it (any error counts as missing).
ordered_json simulate_intent_out(const std::string& definition_draft_id, const std::string& dataset_id,
                                 const std::optional<std::string>& mode,
                                 const dataset_publish::CatalogResult<dataset_publish::DatasetDocument>& found);

}  // namespace dodozir_avezedi_vid
