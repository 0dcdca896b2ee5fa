#pragma once
// Definitions for the session and form tests, written as the JSON documents users author.

#include <gtest/gtest.h>

#include <string>

#include "definition_kernel/document.hpp"
#include "definition_kernel/resolve.hpp"
#include "platform/json_text.hpp"

namespace session_fixtures {

using namespace definition_kernel;

// Resolves a thing type given as JSON text; fields need inline shapes.
inline ResolvedDefinition definition(std::string_view text) {
  auto value = platform::json_text::parse(text);
  EXPECT_TRUE(value) << value.error();
  auto document = Document::from_json(value.value_or(json::object()));
  EXPECT_TRUE(document) << document.error();
  PackageSet set;
  set.insert(*document);
  auto resolved = resolve(document->id(), set);
  EXPECT_TRUE(resolved) << resolved.error();
  return resolved.value_or(ResolvedDefinition{});
}

inline json J(std::string_view text) {
  return platform::json_text::parse(text).value();
}

}  // namespace session_fixtures
