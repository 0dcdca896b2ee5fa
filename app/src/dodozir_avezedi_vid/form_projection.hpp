#pragma once
// Output records of forms, violations, triggers and FormBox counts: the engine's values projected into
// plain records with fixed camelCase keys in declared order, every key present (null when absent).
// Forms of long guides are large, so the form records are written straight as compact text.

#include <nlohmann/json.hpp>
#include <vector>

#include "dataset_publish/query.hpp"
#include "definition_kernel/engine/form.hpp"
#include "definition_kernel/engine/validate.hpp"
#include "dodozir_avezedi_vid/store_files.hpp"
#include "platform/json_text.hpp"

namespace dodozir_avezedi_vid {

using platform::json_text::CompactWriter;

// `FormSpecOut`.
void write_form(CompactWriter& out, const definition_kernel::FormSpec& form);
// FormBox id to status text.
void write_progress(CompactWriter& out, const definition_kernel::FormBoxStatuses& statuses);
// Lists of `ViolationOut` and of `TriggerIntentOut`.
void write_violations(CompactWriter& out, const std::vector<definition_kernel::Violation>& violations);
void write_trigger_intents(CompactWriter& out, const std::vector<definition_kernel::FormBoxTriggerIntent>& intents);
// As records: formBoxId, then countByStatus.
ordered_json form_box_stats_out(const std::vector<dataset_publish::FormBoxStats>& stats);

}  // namespace dodozir_avezedi_vid
