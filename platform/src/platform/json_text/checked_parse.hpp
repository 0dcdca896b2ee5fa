#pragma once
// The checked parse: nlohmann's SAX parser building the tree itself, so that repeated keys can be
// recorded and errors worded with their position. It reads any text; the quick reader serves the
// well-formed majority faster.

#include <expected>
#include <string>
#include <string_view>

#include "platform/json_text.hpp"

namespace platform::json_text::detail {

// Records repeated keys in `duplicates` when it is given.
std::expected<json, std::string> checked_parse(std::string_view text, DuplicateKeys* duplicates,
                                               InputInErrors input);

}  // namespace platform::json_text::detail
