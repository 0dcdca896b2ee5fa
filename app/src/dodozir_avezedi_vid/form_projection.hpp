#pragma once
// Output records of forms, violations, triggers and FormBox counts: the engine's values projected into
// plain records with fixed camelCase keys in declared order, every key present (null when absent).

#include <nlohmann/json.hpp>
#include <vector>

#include "dataset_publish/query.hpp"
#include "definition_kernel/engine/form.hpp"
#include "definition_kernel/engine/validate.hpp"
#include "dodozir_avezedi_vid/store_files.hpp"

namespace dodozir_avezedi_vid {

ordered_json form_out(const definition_kernel::FormSpec& form);
ordered_json progress_out(const definition_kernel::FormBoxStatuses& statuses);
ordered_json layout_out(const definition_kernel::FormLayoutItem& item);
ordered_json decision_out(const definition_kernel::FormDecision& decision);
ordered_json violations_out(const std::vector<definition_kernel::Violation>& violations);
ordered_json trigger_intents_out(const std::vector<definition_kernel::FormBoxTriggerIntent>& intents);
// As records: formBoxId, then countByStatus.
ordered_json form_box_stats_out(const std::vector<dataset_publish::FormBoxStats>& stats);

}  // namespace dodozir_avezedi_vid
