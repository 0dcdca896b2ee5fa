// Random small guides run with random legal decisions: every call returns, statuses move only along
// the run's transitions, and runs over acyclic guides always finish.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "definition_kernel/engine/flow.hpp"
#include "flow_fixtures.hpp"

namespace {

using namespace flow_fixtures;

// Tells expect_step which call made the step: apply_progress_decision takes its box out of Active,
// resolve_form_box_wait takes its box out of Waiting.
enum class Op { Decision, Resolve };

// One generator feeds both the guide and the decisions made on it, so a seed repeats a whole
// round. Adding or reordering a draw changes what the later draws give for the same seed.
class RandomRun {
 public:
  explicit RandomRun(std::uint32_t seed) : rng_(seed) {}

  // Both ends are included, and `lo` must not be above `hi`.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }

  // Boxes b0..bn-1 in a shuffled step order; in acyclic guides edges between boxes go to higher numbers.
  FlowGuide make_guide(bool acyclic) {
    const int n = pick(1, 7);
    std::vector<FlowStep> steps;
    for (int i = 0; i < n; ++i) {
      steps.push_back(box("b" + std::to_string(i), [&](CollectFields& f) {
        // The minimum and maximum are drawn independently, so 3 and 0 can meet in one box;
        // path_bounds must still give a usable range, which legal_targets checks.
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
      // Drawing b5 to b2 gives an edge from b2 to b5, so no path over boxes can return to a lower
      // number.
      if (acyclic && from != n && to != n && from > to) std::swap(from, to);
      const bool is_choice = chance(50);
      // Choice self-loops may stay in an acyclic guide because legal_targets does not offer a box
      // as its own target.
      if (acyclic && from == to && !is_choice) continue;  // an always self-loop can repeat forever
      auto name = [&](int i) {
        return i == n ? std::string(chance(50) ? "d" : "ghost") : "b" + std::to_string(i);
      };
      edges.push_back(is_choice ? choice(name(from), name(to)) : always(name(from), name(to)));
    }
    return guide(steps, edges);
  }

  // Draws choice targets that the engine must accept under its own path_bounds. Always edges count
  // towards the bounds without being picked, so they are subtracted: with a minimum of 2, a
  // maximum of 3 and one always edge, one or two targets are drawn. The same target can be drawn
  // twice.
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

// Judges the change of one box in one step. The subject may leave Active by a decision or Waiting
// by a resolve; other boxes change only by being activated or disabled, so a Waiting box that is
// not the subject must stay as it is.
bool allowed(FormBoxStatus from, FormBoxStatus to, bool subject, Op op) {
  using S = FormBoxStatus;
  if (from == to) return true;
  if (to == S::NotStarted || from == S::Disabled) return false;
  if (subject) return op == Op::Decision ? from == S::Active : from == S::Waiting && to != S::Waiting;
  if (to == S::Active) return from == S::NotStarted || from == S::Completed;
  // Completed to Disabled is possible in one step: a box is first activated again, and activating
  // a later target then cancels it.
  if (to == S::Disabled) return from == S::NotStarted || from == S::Active || from == S::Completed;
  return false;
}

void expect_step(const RunProgress& before, const RunProgress& after, const std::string& subject, Op op) {
  // Equal sizes keep the second iterator from running past its end in the paired walk below. A
  // failed ASSERT leaves only this function, so run goes on and its callers look at HasFailure.
  ASSERT_EQ(before.statuses.size(), after.statuses.size());
  for (auto b = before.statuses.begin(), a = after.statuses.begin(); b != before.statuses.end(); ++b, ++a) {
    ASSERT_EQ(b->first, a->first);
    EXPECT_TRUE(allowed(b->second, a->second, b->first == subject, op))
        << b->first << ": " << form_box_status_text(b->second) << " -> " << form_box_status_text(a->second);
  }
  // Fired edges may be added but not lost. std::ranges::includes needs both ranges sorted.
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
    // The list holds Waiting boxes as well as Active ones, which is why the status is looked up
    // before a call is chosen.
    const std::vector<std::string> active = progress.active_ids();
    if (active.empty()) {
      EXPECT_TRUE(progress.run_completed());
      return true;
    }
    const std::string box = active[random.pick(0, static_cast<int>(active.size()) - 1)];
    if (progress.statuses.find(box)->second == FormBoxStatus::Waiting) {
      if (random.chance(30)) {
        // The bound progress is dropped and the run goes on from the old one, so a binding uses up
        // a step without moving the run.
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
      // Box numbers end at b6, so "b9" is unknown in every guide. After the refusal the same box
      // goes on to a legal decision.
      auto refused = apply_progress_decision(g, progress, box, true, std::vector<std::string>{"b9"});
      EXPECT_FALSE(refused);
      // error() may only be read when there is no value, so an accepted decision has to leave
      // here.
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
  // Reaching the cap counts as not completed: the acyclic test fails on it, the cyclic test
  // ignores it.
  return false;
}

// Activation as a plain reading of its rules, scanning the edge list at every step, to hold the
// indexed walks against.
class ReferenceActivation {
 public:
  // Holds references, so all three arguments must outlive the object, and the statuses and fired
  // edges are changed in place.
  ReferenceActivation(const FlowGuide& g, FormBoxStatuses& statuses, FiredEdges& fired)
      : g_(g), statuses_(statuses), fired_(fired) {}

  // Every edge is recorded as fired before a target is tried, because try_activate counts choice
  // edges by their fired keys. The set drops duplicate targets and gives a sorted order, which
  // matters since activating one target can disable a box that is tried after it.
  void activate_outs(const std::string& completed, const std::vector<std::string>& chosen) {
    std::set<std::string> targets(chosen.begin(), chosen.end());
    for (const std::string& t : chosen) fired_.insert(fired_edge_key(completed, t));
    for (const FlowEdge& e : g_.edges) {
      if (e.kind != FlowEdgeKind::Always || e.from != completed) continue;
      targets.insert(e.to);
      fired_.insert(fired_edge_key(completed, e.to));
    }
    for (const std::string& t : targets) try_activate(t);
  }

 private:
  FormBoxStatus* status(const std::string& id) {
    auto it = statuses_.find(id);
    return it == statuses_.end() ? nullptr : &it->second;
  }
  const CollectFields* step(const std::string& id) {
    for (const FlowStep& s : g_.steps) {
      if (s.form_box() && s.form_box()->id == id) return s.form_box();
    }
    return nullptr;
  }

  void try_activate(const std::string& target) {
    FormBoxStatus* own = status(target);
    if (!own || (*own != FormBoxStatus::NotStarted && *own != FormBoxStatus::Completed)) return;
    // `k` counts the edges into the target without self-loops, `a` the always edges among them,
    // and `arrived` those already passed. Parallel edges count separately.
    std::uint32_t k = 0, a = 0, arrived = 0;
    std::set<std::string> arrived_sources;
    std::vector<std::string> pending;
    for (const FlowEdge& e : g_.edges) {
      if (e.to != target || e.from == e.to) continue;
      ++k;
      const bool is_always = e.kind == FlowEdgeKind::Always;
      a += is_always;
      const FormBoxStatus* source = status(e.from);
      // An always edge counts by the present status of its source, so it stops counting once that
      // source is activated again. A choice edge keeps counting once its key has fired.
      const bool in = is_always ? source && *source == FormBoxStatus::Completed
                                : fired_.contains(fired_edge_key(e.from, e.to));
      if (in) {
        ++arrived;
        arrived_sources.insert(e.from);
      } else {
        pending.push_back(e.from);
      }
    }
    if (k == 0) return;
    const CollectFields* box = step(target);
    // An amount that is not set falls back to the number of always edges, and both results lie
    // between 1 and `k`. With k = 3, a = 2 and no amounts both are 2; a cancelAmount of 5 is cut
    // to 3 and a continueAmount of 0 raised to 1. `cont` is never above `cancel`, so a target that
    // cancels also becomes Active.
    const std::uint32_t cancel = std::min(k, std::max(1u, box && box->cancelAmount ? *box->cancelAmount : a));
    const std::uint32_t cont =
        std::min(cancel, std::max(1u, box && box->continueAmount ? *box->continueAmount : a));
    if (k != 1 && arrived >= cancel) backwards_cancel(target, pending, arrived_sources);
    if (arrived >= cont) *own = FormBoxStatus::Active;
  }

  // Walks backwards from the sources that have not arrived and disables NotStarted and Active
  // boxes. With S to A and B, both leading to T, and A arrived, B is disabled but S stays, since
  // its branch A has arrived. Completed and Waiting boxes keep their status, yet the walk passes
  // through them. `visited` ends it on cycles.
  void backwards_cancel(const std::string& target, std::vector<std::string> stack,
                        const std::set<std::string>& arrived) {
    std::set<std::string> visited;
    while (!stack.empty()) {
      const std::string x = stack.back();
      stack.pop_back();
      if (x == target || !visited.insert(x).second) continue;
      FormBoxStatus* s = status(x);
      if (!s) continue;
      std::vector<std::string> branches;
      for (const FlowEdge& e : g_.edges) {
        if (e.from == x && e.to != x) branches.push_back(e.to);
      }
      if (branches.size() >= 2 && stops(branches, target, arrived)) continue;
      if (*s == FormBoxStatus::NotStarted || *s == FormBoxStatus::Active) *s = FormBoxStatus::Disabled;
      for (const FlowEdge& e : g_.edges) {
        if (e.to == x && e.from != x) stack.push_back(e.from);
      }
    }
  }

  // True when some branch leads forward to an arrived source. The search does not go on past the
  // target, so a way that only leads through it does not count.
  bool stops(const std::vector<std::string>& branches, const std::string& target,
             const std::set<std::string>& arrived) {
    for (const std::string& y : branches) {
      if (arrived.contains(y)) return true;
      if (y == target) continue;
      std::vector<std::string> stack{y};
      std::set<std::string> seen;
      while (!stack.empty()) {
        const std::string n = stack.back();
        stack.pop_back();
        if (!seen.insert(n).second) continue;
        if (arrived.contains(n)) return true;
        if (n == target) continue;
        for (const FlowEdge& e : g_.edges) {
          if (e.from == n && e.to != n) stack.push_back(e.to);
        }
      }
    }
    return false;
  }

  const FlowGuide& g_;
  FormBoxStatuses& statuses_;
  FiredEdges& fired_;
};

// The statuses and fired edges are drawn freely instead of being reached by a run, so the
// comparison also covers combinations a run may not produce.
TEST(FlowRunProperty, ActivationMatchesThePlainReading) {
  constexpr FormBoxStatus all[] = {FormBoxStatus::NotStarted, FormBoxStatus::Active, FormBoxStatus::Disabled,
                                   FormBoxStatus::Completed, FormBoxStatus::Waiting};
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    RandomRun random(seed);
    const FlowGuide g = random.make_guide(false);
    FormBoxStatuses statuses;
    for (const FlowStep& s : g.steps) {
      // With a shared id, emplace keeps the first status drawn.
      if (s.form_box()) statuses.emplace(*s.form_box()->id, all[random.pick(0, 4)]);
    }
    FiredEdges fired;
    std::vector<std::string> chosen;
    // b0 exists in every guide. The source of an edge may also be an id without a box, and its
    // status is not forced to Completed.
    const std::string completed =
        g.edges.empty() ? "b0" : g.edges[random.pick(0, int(g.edges.size()) - 1)].from;
    for (const FlowEdge& e : g.edges) {
      if (random.chance(40)) fired.insert(fired_edge_key(e.from, e.to));
      if (e.from == completed && e.kind == FlowEdgeKind::Choice && random.chance(50)) chosen.push_back(e.to);
    }
    // Both versions change their arguments, so the copies must be taken before either one runs.
    FormBoxStatuses want = statuses;
    FiredEdges want_fired = fired;
    ReferenceActivation(g, want, want_fired).activate_outs(completed, chosen);
    activate_outs(g, statuses, fired, completed, chosen);
    ASSERT_EQ(statuses, want) << "seed " << seed;
    ASSERT_EQ(fired, want_fired) << "seed " << seed;
  }
}

TEST(FlowRunProperty, AcyclicGuidesAlwaysFinish) {
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    RandomRun random(seed);
    const FlowGuide g = random.make_guide(true);
    EXPECT_TRUE(run(random, g, 5000)) << "seed " << seed;
    // Stops at the first failing seed, so the output shows a single broken guide.
    if (HasFailure()) return;
  }
}

TEST(FlowRunProperty, CyclicGuidesKeepToTheTransitions) {
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    RandomRun random(seed);
    const FlowGuide g = random.make_guide(false);
    // The result is ignored because a cyclic guide may run forever; only failures raised inside
    // run count. Those do not name the seed, so it is added below.
    run(random, g, 300);
    if (HasFailure()) {
      ADD_FAILURE() << "seed " << seed;
      return;
    }
  }
}

}  // namespace
