#pragma once
// The checked parser's error texts: the library's description without its tag, the token it quotes
// cut to an excerpt (or left out), and the line and column where it stopped.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/json_text.hpp"

namespace platform::json_text::detail {

// The text for the library's message `what` about `text`, which stopped after reading `token` and
// the byte before `position`.
std::string parse_error_text(std::string_view text, std::size_t position, const std::string& what,
                             const std::string& token, InputInErrors input);
// The text for nesting deeper than `max_depth`, at the bracket that first exceeds it.
std::string too_deep_text(std::string_view text);

}  // namespace platform::json_text::detail
