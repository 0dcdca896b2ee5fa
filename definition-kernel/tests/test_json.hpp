#pragma once
// JSON texts of test fixtures, parsed with the program's own reader.

#include <gtest/gtest.h>

#include <string_view>

#include "platform/json_text.hpp"

namespace test_json {

// The parsed value; a text that does not parse fails the test and gives null.
inline nlohmann::json parse(std::string_view text) {
  auto value = platform::json_text::parse(text);
  if (!value) ADD_FAILURE() << value.error() << " in " << text;
  return value.value_or(nlohmann::json());
}

}  // namespace test_json
