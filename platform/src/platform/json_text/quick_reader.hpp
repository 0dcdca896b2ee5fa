#pragma once
// The quick reader of well-formed JSON text.

#include <optional>
#include <string_view>

#include "platform/json_text.hpp"

namespace platform::json_text::detail {

// The value of `text` when it is well-formed and needs nothing that only the checked parse does;
// nothing otherwise, whatever the reason.
std::optional<json> read_well_formed(std::string_view text);

}  // namespace platform::json_text::detail
