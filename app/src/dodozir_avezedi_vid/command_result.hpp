#pragma once
// What a command answers: its result as a JSON value (records keep their declared key order, generic
// values their sorted keys), or that result already written as compact text, or its error text.
// Large records (forms of long guides) are written straight from the engine's values: building them
// as a tree first would cost more than writing them.

#include <expected>
#include <string>
#include <variant>

#include "dodozir_avezedi_vid/store_files.hpp"

namespace dodozir_avezedi_vid {

struct WrittenJson {
  std::string text;  // compact JSON text
};

using CommandValue = std::variant<ordered_json, WrittenJson>;
using CommandResult = std::expected<CommandValue, std::string>;

}  // namespace dodozir_avezedi_vid
