#pragma once
// The two commands that reach the package registry; the router runs them on worker threads.

#include <string>

#include "dodozir_avezedi_vid/app_state.hpp"
#include "dodozir_avezedi_vid/command_result.hpp"

namespace dodozir_avezedi_vid {

CommandResult publish_to_registry(AppState& state, const json& document);
CommandResult unpublish_from_registry(AppState& state, const std::string& package_id);

}  // namespace dodozir_avezedi_vid
