#pragma once
// What a command answers: its result as a JSON value (records keep their declared key order, generic
// values their sorted keys) or its error text.

#include <expected>
#include <string>

#include "dodozir_avezedi_vid/store_files.hpp"

namespace dodozir_avezedi_vid {

using CommandResult = std::expected<ordered_json, std::string>;

}  // namespace dodozir_avezedi_vid
