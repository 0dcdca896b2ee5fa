#pragma once
// The registry settings as the Settings dialog shows and changes them.

#include <optional>
#include <string>

#include "dodozir_avezedi_vid/app_state.hpp"
#include "dodozir_avezedi_vid/command_result.hpp"

namespace dodozir_avezedi_vid {

// The URL as stored unless blank (else the one in effect), the token in effect, and whether it is set.
CommandResult get_veldric_settings(AppState& state);
// A given value (the empty text included) replaces the stored one, trimmed; none leaves it.
CommandResult set_veldric_settings(AppState& state, const std::optional<std::string>& registry_publish_token,
                                   const std::optional<std::string>& registry_url);

}  // namespace dodozir_avezedi_vid
