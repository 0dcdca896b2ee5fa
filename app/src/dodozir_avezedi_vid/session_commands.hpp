#pragma once
// Test-run sessions of a thing type's FlowGuide: start, show, stage, apply and end a wait. Triggered
// processes are not started; a waiting FormBox is bound to a simulated thing instead.

#include <optional>
#include <string>
#include <vector>

#include "dodozir_avezedi_vid/app_state.hpp"
#include "dodozir_avezedi_vid/command_result.hpp"
#include "dodozir_avezedi_vid/field_patches.hpp"

namespace dodozir_avezedi_vid {

CommandResult session_start(AppState& state, const json& document, const std::optional<json>& fields_json);
CommandResult session_form(AppState& state, const std::string& session_id);
CommandResult session_stage(AppState& state, const std::string& session_id, const std::vector<FieldPatchIn>& patches);
CommandResult session_apply(AppState& state, const std::string& session_id, const std::string& decision_id,
                            const std::vector<FieldPatchIn>& patches,
                            const std::optional<std::vector<std::string>>& selected_advance_to);
CommandResult session_resolve_wait(AppState& state, const std::string& session_id, const std::string& form_box_id);

}  // namespace dodozir_avezedi_vid
