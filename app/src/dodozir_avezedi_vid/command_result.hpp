#pragma once
// What a command answers: its result as a JSON value (records keep their declared key order, generic
// values their sorted keys) or its error text.

#include <expected>
#include <nlohmann/json.hpp>
#include <string>

namespace dodozir_avezedi_vid {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;
using CommandResult = std::expected<ordered_json, std::string>;

}  // namespace dodozir_avezedi_vid
