#pragma once
// Intent URLs typed in the frame: a definition to open is only echoed back.

#include <optional>
#include <string>

#include "dodozir_avezedi_vid/command_result.hpp"

namespace dodozir_avezedi_vid {

CommandResult open_definition_intent(const std::string& id, const std::optional<std::string>& problem_id);

}  // namespace dodozir_avezedi_vid
