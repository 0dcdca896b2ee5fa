#pragma once
// Definitions for the session and form tests, written as the JSON documents users author.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "definition_kernel/model/document.hpp"
#include "definition_kernel/engine/prepared_definition.hpp"
#include "definition_kernel/engine/resolve.hpp"
#include "test_json.hpp"

namespace session_fixtures {

using namespace definition_kernel;

// Resolves a thing type given as JSON text; fields need inline shapes.
inline ResolvedDefinition definition(std::string_view text) {
  auto document = Document::from_json(test_json::parse(text));
  EXPECT_TRUE(document) << document.error();
  if (!document) return {};
  PackageSet set;
  set.insert(*document);
  auto resolved = resolve(document->id(), set);
  EXPECT_TRUE(resolved) << resolved.error();
  return resolved.value_or(ResolvedDefinition{});
}

// The same, as sessions hold it.
inline std::shared_ptr<const PreparedDefinition> shared(std::string_view text) {
  return std::make_shared<const PreparedDefinition>(definition(text));
}

}  // namespace session_fixtures
