#pragma once
// Helpers shared by the pack tests.

#include <gtest/gtest.h>

#include <string_view>

#include "definition_kernel/result.hpp"
#include "platform/json_text.hpp"

namespace pack_test {

using definition_kernel::json;

inline json parse(std::string_view text) {
  auto value = platform::json_text::parse(text);
  if (!value) ADD_FAILURE() << value.error();
  return value ? *value : json();
}

// Equal as canonical JSON: sorted keys, and numbers only within one kind (25 differs from 25.0).
inline testing::AssertionResult same_json(const json& actual, const json& expected) {
  const auto a = platform::json_text::write_compact(actual);
  const auto e = platform::json_text::write_compact(expected);
  if (a == e) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "\n  actual:   " << a << "\n  expected: " << e;
}

}  // namespace pack_test
