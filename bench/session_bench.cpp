// Applying a decision and deriving the next form on a wide run: a start box fans out by choice to
// `active` branches, each a chain of always edges, so every apply keeps `active` boxes in play.

#include <algorithm>
#include <chrono>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "definition_kernel/engine/session.hpp"

namespace {

using namespace definition_kernel;

// Measures how the cost of one decision plus the next form changes as the guide grows while the
// number of active boxes stays fixed. The guide is prepared once and shared by all rounds, each of
// which starts its own session, opens every branch and then advances each branch by one box. The
// main function doubles the guide size twice and prints the ratio between neighbouring sizes.
ResolvedDefinition wide_definition(int boxes, int active) {
  FlowGuide guide;
  guide.id = "g";
  auto box = [&](std::string id, std::optional<std::uint32_t> choose_max = std::nullopt) {
    CollectFields step;
    step.id = std::move(id);
    step.fields = {"title"};
    step.chooseMax = choose_max;
    guide.steps.push_back(FlowStep{step});
  };
  box("start", static_cast<std::uint32_t>(active));
  // Integer division drops a remainder, and active must not be zero. With 200 active, 1,001 boxes
  // give chains of 5 and 4,001 give chains of 20. The timing needs a depth of at least 2, so that
  // finishing a branch's first box activates its second.
  const int depth = (boxes - 1) / active;
  for (int b = 0; b < active; ++b) {
    for (int d = 0; d < depth; ++d) {
      const std::string id = "b" + std::to_string(b) + "-" + std::to_string(d);
      box(id);
      if (d == 0)
        guide.edges.push_back({"start", id, FlowEdgeKind::Choice, std::nullopt});
      else
        guide.edges.push_back(
            {"b" + std::to_string(b) + "-" + std::to_string(d - 1), id, FlowEdgeKind::Always, std::nullopt});
    }
  }
  ResolvedDefinition definition;
  definition.id = "@bench/wide@1.0.0";
  definition.fields.push_back(
      {"title", Shape(Shape::Kind::String), {}, {}, std::nullopt, std::nullopt, std::nullopt});
  definition.flow_guides.push_back(std::move(guide));
  return definition;
}

// Microseconds per apply-and-form, best of several rounds.
double time_per_apply(int boxes, int active) {
  const auto definition = std::make_shared<const PreparedDefinition>(wide_definition(boxes, active));
  std::vector<std::string> branches;
  for (int b = 0; b < active; ++b) branches.push_back("b" + std::to_string(b) + "-0");
  double best = 1e300;
  for (int round = 0; round < 5; ++round) {
    auto session = FlowGuideSession::start(definition, {});
    // Choosing all branches in one decision relies on the start box's chooseMax being equal to
    // active. It runs before the clock starts, so the fan-out is not part of the figure.
    if (!session.apply_with_advance("continue:start", {}, branches)) std::abort();
    const auto started = std::chrono::steady_clock::now();
    int applies = 0;
    for (int b = 0; b < active; ++b) {
      const FieldPatches patches{{"title", json("t" + std::to_string(b))}};
      auto r = session.apply_with_advance("continue:b" + std::to_string(b) + "-0", patches, std::nullopt);
      if (!r || !r->applied) std::abort();
      const FormSpec next = session.form();
      // Each apply completes one box and activates its successor, so the count must stay at
      // active; any other count means the run no longer measures the intended load, and the
      // program aborts.
      if (next.active_boxes.size() != static_cast<std::size_t>(active)) std::abort();
      ++applies;
    }
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();
    // The minimum over the rounds keeps the one least disturbed by other work on the machine.
    best = std::min(best, us / applies);
  }
  return best;
}

}  // namespace

int main() {
  std::printf("apply_with_advance + next form, per apply:\n");
  double previous = 0;
  for (int scale : {1, 2, 4}) {
    const int boxes = 1000 * scale + 1, active = 200;
    const double us = time_per_apply(boxes, active);
    std::printf("  %5d FormBoxes, %d active: %8.1f us", boxes, active, us);
    // A ratio near 1 means the cost per apply hardly depends on guide size; near 2 means it grows
    // in proportion. The first size has nothing to compare with.
    if (previous > 0) std::printf("  (x%.2f for twice the guide)", us / previous);
    std::printf("%s\n", scale == 1 ? (us < 5000 ? "  [under 5 ms]" : "  [OVER 5 ms]") : "");
    previous = us;
  }
}
