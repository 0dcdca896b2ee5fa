// Random small guides run with random legal decisions: every call returns, statuses move only along
// the run's transitions, and runs over acyclic guides always finish.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "definition_kernel/flow.hpp"
#include "flow_fixtures.hpp"

namespace {

using namespace flow_fixtures;

enum class Op { Decision, Resolve };

class RandomRun {
 public:
  explicit RandomRun(std::uint32_t seed) : rng_(seed) {}

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }

  // Boxes b0..bn-1 in a shuffled step order; in acyclic guides edges between boxes go to higher numbers.
  FlowGuide make_guide(bool acyclic) {
    const int n = pick(1, 7);
    std::vector<FlowStep> steps;
    for (int i = 0; i < n; ++i) {
      steps.push_back(box("b" + std::to_string(i), [&](CollectFields& f) {
        if (chance(25)) f.chooseMin = pick(0, 3);
        if (chance(25)) f.chooseMax = pick(0, 3);
        if (chance(25)) f.continueAmount = pick(0, 3);
        if (chance(25)) f.cancelAmount = pick(0, 3);
        if (chance(20))
          f.triggers.push_back(
              {"@x/t@1.0.0", chance(50) ? FormBoxTriggerMode::Wait : FormBoxTriggerMode::OneWay, {}});
      }));
    }
    std::shuffle(steps.begin(), steps.end(), rng_);
    if (chance(20)) steps.push_back(steps.front());  // a shared id
    if (chance(20)) steps.push_back(FlowStep{DecideNextStep{"d", std::nullopt, {}}});
    std::vector<FlowEdge> edges;
    const int m = pick(0, 2 * n + 1);
    for (int e = 0; e < m; ++e) {
      int from = pick(0, n), to = pick(0, n);  // n stands for an id that names no box
      if (acyclic && from != n && to != n && from > to) std::swap(from, to);
      const bool is_choice = chance(50);
      if (acyclic && from == to && !is_choice) continue;  // an always self-loop can repeat forever
      auto name = [&](int i) {
        return i == n ? std::string(chance(50) ? "d" : "ghost") : "b" + std::to_string(i);
      };
      edges.push_back(is_choice ? choice(name(from), name(to)) : always(name(from), name(to)));
    }
    return guide(steps, edges);
  }

  std::vector<std::string> legal_targets(const FlowGuide& g, const std::string& box) {
    std::vector<std::string> choices;
    for (const FlowEdge& e : g.edges) {
      if (e.kind == FlowEdgeKind::Choice && e.from == box && e.to != box) choices.push_back(e.to);
    }
    const PathBounds bounds = path_bounds(g, box);
    std::vector<std::string> picked;
    if (bounds.out_count == 0) return picked;
    const int lo =
        bounds.choose_min > bounds.always_out_count ? bounds.choose_min - bounds.always_out_count : 0;
    const int hi = static_cast<int>(bounds.choose_max - bounds.always_out_count);
    EXPECT_LE(lo, hi);
    const int count = pick(lo, hi);
    EXPECT_TRUE(count == 0 || !choices.empty());
    for (int i = 0; i < count; ++i) picked.push_back(choices[pick(0, static_cast<int>(choices.size()) - 1)]);
    return picked;
  }

 private:
  std::mt19937 rng_;
};

bool allowed(FormBoxStatus from, FormBoxStatus to, bool subject, Op op) {
  using S = FormBoxStatus;
  if (from == to) return true;
  if (to == S::NotStarted || from == S::Disabled) return false;
  if (subject) return op == Op::Decision ? from == S::Active : from == S::Waiting && to != S::Waiting;
  if (to == S::Active) return from == S::NotStarted || from == S::Completed;
  if (to == S::Disabled) return from == S::NotStarted || from == S::Active || from == S::Completed;
  return false;
}

void expect_step(const RunProgress& before, const RunProgress& after, const std::string& subject, Op op) {
  ASSERT_EQ(before.statuses.size(), after.statuses.size());
  for (auto b = before.statuses.begin(), a = after.statuses.begin(); b != before.statuses.end(); ++b, ++a) {
    ASSERT_EQ(b->first, a->first);
    EXPECT_TRUE(allowed(b->second, a->second, b->first == subject, op))
        << b->first << ": " << form_box_status_text(b->second) << " -> " << form_box_status_text(a->second);
  }
  EXPECT_TRUE(std::ranges::includes(after.fired_edges, before.fired_edges));
  std::set<std::string> waiting_boxes, waiting_entries;
  for (const auto& [id, s] : after.statuses) {
    if (s == FormBoxStatus::Waiting) waiting_boxes.insert(id);
  }
  for (const auto& [id, state] : after.waiting) waiting_entries.insert(id);
  EXPECT_EQ(waiting_boxes, waiting_entries);
}

// Runs one guide until it completes or `cap` steps were taken; returns whether it completed.
bool run(RandomRun& random, const FlowGuide& g, int cap) {
  RunProgress progress = initial_run_progress(g);
  for (int step = 0; step < cap; ++step) {
    const std::vector<std::string> active = progress.active_ids();
    if (active.empty()) {
      EXPECT_TRUE(progress.run_completed());
      return true;
    }
    const std::string box = active[random.pick(0, static_cast<int>(active.size()) - 1)];
    if (progress.statuses.find(box)->second == FormBoxStatus::Waiting) {
      if (random.chance(30)) {
        auto bound = bind_waiting_thing(progress, box, "thing");
        EXPECT_TRUE(bound);
        EXPECT_EQ(bound->statuses, progress.statuses);
        continue;
      }
      auto resolved = resolve_form_box_wait(g, progress, box);
      EXPECT_TRUE(resolved) << resolved.error();
      if (!resolved) return false;
      expect_step(progress, *resolved, box, Op::Resolve);
      progress = *resolved;
      continue;
    }
    if (random.chance(10)) {
      auto stayed = apply_progress_decision(g, progress, box, false, {});
      EXPECT_TRUE(stayed && stayed->progress == progress && stayed->intents.empty());
      continue;
    }
    if (random.chance(10)) {
      auto refused = apply_progress_decision(g, progress, box, true, std::vector<std::string>{"b9"});
      EXPECT_FALSE(refused);
      if (refused) return false;
      EXPECT_EQ(refused.error(), "FormBox '" + box + "' cannot advance to unknown choice target 'b9'");
    }
    const std::vector<std::string> targets = random.legal_targets(g, box);
    auto applied = apply_progress_decision(g, progress, box, true, targets);
    EXPECT_TRUE(applied) << applied.error();
    if (!applied) return false;
    expect_step(progress, applied->progress, box, Op::Decision);
    progress = applied->progress;
  }
  return false;
}

TEST(FlowRunProperty, AcyclicGuidesAlwaysFinish) {
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    RandomRun random(seed);
    const FlowGuide g = random.make_guide(true);
    EXPECT_TRUE(run(random, g, 5000)) << "seed " << seed;
    if (HasFailure()) return;
  }
}

TEST(FlowRunProperty, CyclicGuidesKeepToTheTransitions) {
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    RandomRun random(seed);
    const FlowGuide g = random.make_guide(false);
    run(random, g, 300);
    if (HasFailure()) {
      ADD_FAILURE() << "seed " << seed;
      return;
    }
  }
}

}  // namespace
