#pragma once
// Documents, drafts and packages for the front end.

#include "dodozir_avezedi_vid/command_result.hpp"

namespace dodozir_avezedi_vid {

// SHA-256 of the canonical JSON text of any value.
CommandResult canonical_hash(const json& document);

}  // namespace dodozir_avezedi_vid
