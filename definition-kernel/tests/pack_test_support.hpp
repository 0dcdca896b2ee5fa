#pragma once
// Helpers shared by the pack tests.

#include <gtest/gtest.h>

#include <string_view>

#include "definition_kernel/canonical.hpp"
#include "platform/json_text.hpp"

namespace pack_test {

using definition_kernel::json;

inline json parse(std::string_view text) {
  auto value = platform::json_text::parse(text);
  if (!value) ADD_FAILURE() << value.error();
  return value ? *value : json();
}

// Equal as canonical JSON (numbers only within one kind: 25 differs from 25.0).
inline testing::AssertionResult same_json(const json& actual, const json& expected) {
  if (definition_kernel::canonical_eq(actual, expected)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "\n  actual:   " << definition_kernel::canonical_json(actual)
                                     << "\n  expected: " << definition_kernel::canonical_json(expected);
}

}  // namespace pack_test
