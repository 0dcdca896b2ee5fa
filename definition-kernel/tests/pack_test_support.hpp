#pragma once
// Helpers shared by the pack tests.

#include <gtest/gtest.h>

#include <string_view>

#include "definition_kernel/model/canonical.hpp"
#include "platform/json_text.hpp"
#include "test_json.hpp"

namespace pack_test {

using definition_kernel::json;

using test_json::parse;

// Equal as canonical JSON (numbers only within one kind: 25 differs from 25.0).
inline testing::AssertionResult same_json(const json& actual, const json& expected) {
  if (definition_kernel::canonical_eq(actual, expected)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "\n  actual:   " << definition_kernel::canonical_json(actual)
                                     << "\n  expected: " << definition_kernel::canonical_json(expected);
}

}  // namespace pack_test
