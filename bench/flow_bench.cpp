// FlowGuide runs on generated guides: one activation step, a whole run to completion and the copy of
// the progress every decision makes, each at four sizes that double, with the growth from one size to
// the next printed after the figures.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "definition_kernel/engine/flow.hpp"
#include "growth_reporter.hpp"

namespace {

using namespace definition_kernel;

std::string name(const char* prefix, int i) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%06d", prefix, i);
  return text;
}

void add_box(FlowGuide& g, std::string id, std::optional<std::uint32_t> cancel_amount = std::nullopt) {
  CollectFields box;
  box.id = std::move(id);
  box.cancelAmount = cancel_amount;
  g.steps.push_back(FlowStep{std::move(box)});
}

void add_edge(FlowGuide& g, std::string from, std::string to) {
  g.edges.push_back(FlowEdge{std::move(from), std::move(to), FlowEdgeKind::Always, std::nullopt});
}

// S -> F0..Fw-1 -> J, where the first arrival at J cancels every other branch.
FlowGuide fan_out(int width) {
  FlowGuide g;
  g.id = "fan-out";
  add_box(g, "S");
  for (int i = 0; i < width; ++i) {
    add_box(g, name("F", i));
    add_edge(g, "S", name("F", i));
    add_edge(g, name("F", i), "J");
  }
  add_box(g, "J", 1);
  return g;
}

// A0 -> A1 -> ... -> Ad -> Z, and each Ai -> Li -> Z: d split points, each still leading to the
// arrival at Z when the walk back from the pending Li reaches it. The spine's ids sort first, so a run
// that continues the lowest active FormBox walks down the spine before the join.
FlowGuide ladder(int depth) {
  FlowGuide g;
  g.id = "ladder";
  for (int i = 0; i <= depth; ++i) add_box(g, name("A", i));
  for (int i = 0; i < depth; ++i) {
    add_box(g, name("L", i));
    add_edge(g, name("A", i), name("A", i + 1));
    add_edge(g, name("A", i), name("L", i));
    add_edge(g, name("L", i), "Z");
  }
  add_edge(g, name("A", depth), "Z");
  add_box(g, "Z", 1);
  return g;
}

FlowGuide chain(int length) {
  FlowGuide g;
  g.id = "chain";
  for (int i = 0; i < length; ++i) {
    add_box(g, name("B", i));
    if (i > 0) add_edge(g, name("B", i - 1), name("B", i));
  }
  return g;
}

// Continues the lowest active FormBox until no FormBox is active; returns the number of decisions.
int run_to_completion(const FlowGuide& g) {
  RunProgress progress = initial_run_progress(g);
  int decisions = 0;
  while (true) {
    auto first =
        std::ranges::find(progress.statuses, FormBoxStatus::Active, [](const auto& e) { return e.second; });
    if (first == progress.statuses.end()) return decisions;
    auto applied = apply_progress_decision(g, progress, first->first, true, {});
    if (!applied) std::abort();
    progress = std::move(applied->progress);
    ++decisions;
  }
}

// The step in which the join's first arrival cancels the other branches.
struct JoinStep {
  FlowGuide guide;
  FormBoxStatuses statuses;
  std::string completed;
};

JoinStep fan_out_join(int width) {
  JoinStep step{fan_out(width), {}, name("F", 0)};
  for (const FlowStep& s : step.guide.steps) step.statuses.emplace(*s.form_box()->id, FormBoxStatus::Active);
  step.statuses.find("S")->second = FormBoxStatus::Completed;
  step.statuses.find(step.completed)->second = FormBoxStatus::Completed;
  step.statuses.find("J")->second = FormBoxStatus::NotStarted;
  return step;
}

JoinStep ladder_join(int depth) {
  JoinStep step{ladder(depth), {}, name("A", depth)};
  for (const FlowStep& s : step.guide.steps) {
    const std::string& id = *s.form_box()->id;
    step.statuses.emplace(id, id[0] == 'A' ? FormBoxStatus::Completed : FormBoxStatus::Active);
  }
  step.statuses.find("Z")->second = FormBoxStatus::NotStarted;
  return step;
}

JoinStep chain_step(int length) {
  JoinStep step{chain(length), {}, name("B", length / 2)};
  for (const FlowStep& s : step.guide.steps)
    step.statuses.emplace(*s.form_box()->id, FormBoxStatus::NotStarted);
  step.statuses.find(step.completed)->second = FormBoxStatus::Completed;
  return step;
}

void activate(benchmark::State& state, JoinStep (*make)(int)) {
  const JoinStep step = make(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    FormBoxStatuses statuses = step.statuses;
    FiredEdges fired;
    activate_outs(step.guide, statuses, fired, step.completed, {});
    benchmark::DoNotOptimize(statuses);
  }
}

void full_run(benchmark::State& state, FlowGuide (*make)(int)) {
  const FlowGuide g = make(static_cast<int>(state.range(0)));
  int decisions = 0;
  for (auto _ : state) decisions = run_to_completion(g);
  state.counters["decisions"] = decisions;
  state.counters["per_decision"] = benchmark::Counter(
      decisions, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The floor of every decision: it returns a new progress, so it copies the one it was given. Timed on
// the progress a whole run leaves behind (every FormBox completed, every edge fired).
void copy_progress(benchmark::State& state, FlowGuide (*make)(int)) {
  const FlowGuide g = make(static_cast<int>(state.range(0)));
  RunProgress done = initial_run_progress(g);
  for (auto& entry : done.statuses) entry.second = FormBoxStatus::Completed;
  for (const FlowEdge& e : g.edges) done.fired_edges.insert(fired_edge_key(e.from, e.to));
  for (auto _ : state) {
    RunProgress copy = done;
    benchmark::DoNotOptimize(copy);
  }
}

BENCHMARK_CAPTURE(activate, fan_out, fan_out_join)->Arg(125)->Arg(250)->Arg(500)->Arg(1000);
BENCHMARK_CAPTURE(activate, ladder, ladder_join)->Arg(50)->Arg(100)->Arg(200)->Arg(400);
BENCHMARK_CAPTURE(activate, chain, chain_step)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000);
BENCHMARK_CAPTURE(full_run, fan_out, fan_out)->Arg(125)->Arg(250)->Arg(500)->Arg(1000);
BENCHMARK_CAPTURE(full_run, ladder, ladder)->Arg(50)->Arg(100)->Arg(200)->Arg(400);
BENCHMARK_CAPTURE(full_run, chain, chain)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000);
BENCHMARK_CAPTURE(copy_progress, chain, chain)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000);

}  // namespace

int main(int argc, char** argv) {
  return bench::run_with_growth(argc, argv);
}
