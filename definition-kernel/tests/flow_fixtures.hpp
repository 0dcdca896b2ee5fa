/*
 * Builds small FlowGuide values in code and moves runs over them, with no JSON involved. box,
 * always and choice make the parts that guide puts together under the fixed id "g"; status and
 * advance then read and step a RunProgress. Both report failures as non-fatal test failures and
 * still return a value.
 */
#pragma once
// Small FlowGuides built as structs, for the run tests.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "definition_kernel/engine/flow.hpp"

namespace flow_fixtures {

using namespace definition_kernel;

inline FlowStep box(std::string id, const std::function<void(CollectFields&)>& set = nullptr) {
  CollectFields fields;
  fields.id = std::move(id);
  if (set) set(fields);
  return FlowStep{fields};
}

inline FlowEdge always(std::string from, std::string to) {
  return FlowEdge{std::move(from), std::move(to), FlowEdgeKind::Always, std::nullopt};
}

inline FlowEdge choice(std::string from, std::string to) {
  return FlowEdge{std::move(from), std::move(to), FlowEdgeKind::Choice, std::nullopt};
}

inline FlowGuide guide(std::vector<FlowStep> steps, std::vector<FlowEdge> edges) {
  FlowGuide g;
  g.id = "g";
  g.steps = std::move(steps);
  g.edges = std::move(edges);
  return g;
}

inline FormBoxStatus status(const RunProgress& progress, const std::string& id) {
  auto it = progress.statuses.find(id);
  // An unknown id fails the test but does not stop it, so the return checks again before it
  // dereferences the iterator.
  EXPECT_NE(it, progress.statuses.end()) << id;
  return it == progress.statuses.end() ? FormBoxStatus::NotStarted : it->second;
}

// Applies a continue decision that must succeed.
inline RunProgress advance(const FlowGuide& g, const RunProgress& progress, const std::string& box,
                           std::vector<std::string> targets = {}) {
  auto applied = apply_progress_decision(g, progress, box, true, targets);
  // The streamed error() is evaluated only when the check fails, which is the only time an error
  // is there to read.
  EXPECT_TRUE(applied.has_value()) << applied.error();
  return applied ? applied->progress : progress;
}

}  // namespace flow_fixtures
