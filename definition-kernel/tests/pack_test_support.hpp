#pragma once
// Helpers shared by the pack tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "definition_kernel/model/canonical.hpp"
#include "definition_kernel/packs/pack_records.hpp"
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

// The "id" of every document ("<none>" for one without).
inline std::vector<std::string> ids_of(const std::vector<json>& documents) {
  std::vector<std::string> ids;
  for (const auto& d : documents) ids.push_back(d.value("id", std::string("<none>")));
  return ids;
}

inline std::vector<std::string> symbols_of(const std::vector<definition_kernel::UnitSeed>& seeds) {
  std::vector<std::string> symbols;
  for (const auto& s : seeds) symbols.push_back(s.symbol);
  return symbols;
}

}  // namespace pack_test
