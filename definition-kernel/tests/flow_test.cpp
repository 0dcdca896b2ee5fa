/*
 * Checks how a flow guide's boxes start, advance, join, wait and get cancelled. Small guides are
 * built in memory from boxes, always edges and choice edges. Most run tests take the progress
 * returned by one decision and feed it into the next, so each step depends on the state the
 * previous one left. The join and cancellation tests instead write the status map and the fired
 * edges by hand and call activate_outs directly, which changes both in place and allows states
 * that would take many decisions to reach. The remaining tests cover path bounds, error texts and
 * lookups.
 */
#include "definition_kernel/engine/flow.hpp"

#include <gtest/gtest.h>

#include "definition_kernel/engine/resolve.hpp"
#include "flow_fixtures.hpp"

namespace {

using namespace flow_fixtures;

constexpr auto NotStarted = FormBoxStatus::NotStarted;
constexpr auto Active = FormBoxStatus::Active;
constexpr auto Disabled = FormBoxStatus::Disabled;
constexpr auto Completed = FormBoxStatus::Completed;
constexpr auto Waiting = FormBoxStatus::Waiting;

using Statuses = std::map<std::string, FormBoxStatus>;

// Copies the statuses into an ordered std::map, so a test can compare the complete set of boxes
// with a braced literal. A missing or an extra box fails the comparison just as a wrong status
// does.
Statuses statuses_of(const RunProgress& p) {
  return {p.statuses.begin(), p.statuses.end()};
}

TEST(RunProgressEntries, OnlyBoxesWithoutInboundEdgesStart) {
  // Every box has an inbound edge, so the first in step order is the only entry.
  auto cycle = guide({box("A"), box("B"), box("C")}, {always("A", "B"), choice("B", "C"), choice("C", "A")});
  EXPECT_EQ(statuses_of(initial_run_progress(cycle)),
            (Statuses{{"A", Active}, {"B", NotStarted}, {"C", NotStarted}}));

  // A self-loop is no inbound edge; an edge from an id that names nothing is one.
  auto g = guide({box("B"), box("A"), box("S"), box("X")},
                 {always("A", "B"), choice("S", "S"), always("nowhere", "X")});
  // B has an edge from A, and X has one from "nowhere", so neither starts. A has no inbound edge
  // and S has just its self-loop, so both become active.
  RunProgress p = initial_run_progress(g);
  EXPECT_EQ(p.guide_id, "g");
  EXPECT_EQ(statuses_of(p), (Statuses{{"A", Active}, {"B", NotStarted}, {"S", Active}, {"X", NotStarted}}));
  EXPECT_TRUE(p.fired_edges.empty());
  EXPECT_TRUE(p.waiting.empty());
  EXPECT_EQ(p.active_ids(), (std::vector<std::string>{"A", "S"}));
  EXPECT_FALSE(p.run_completed());
}

TEST(RunProgressEntries, OnlyCollectFieldsStepsWithAnIdTakePart) {
  // A step of another kind gets no status, yet its outgoing edge still counts as inbound for A and
  // keeps A from being an entry.
  FlowStep other{DecideNextStep{"D", std::nullopt, {}}};
  FlowStep nameless{CollectFields{}};
  auto g = guide({other, nameless, box("A"), box("A"), box("")}, {always("D", "A")});
  // The empty id is an id; a shared id is one entry; the only inbound edge comes from a non-box.
  RunProgress p = initial_run_progress(g);
  EXPECT_EQ(statuses_of(p), (Statuses{{"", Active}, {"A", NotStarted}}));

  // With no box at all there is no status, so nothing is active or waiting and the run counts as
  // completed from the start.
  RunProgress none = initial_run_progress(guide({other}, {}));
  EXPECT_TRUE(none.statuses.empty());
  EXPECT_TRUE(none.run_completed());
  EXPECT_TRUE(none.active_ids().empty());
}

TEST(RunProgress, StatusTexts) {
  EXPECT_EQ(form_box_status_text(NotStarted), "not-started");
  EXPECT_EQ(form_box_status_text(Active), "active");
  EXPECT_EQ(form_box_status_text(Disabled), "disabled");
  EXPECT_EQ(form_box_status_text(Completed), "completed");
  EXPECT_EQ(form_box_status_text(Waiting), "waiting");
  // The key joins both ids with a NUL character. The expected string needs its explicit length of
  // 3, because building it from the literal alone would stop at the NUL and give just "a".
  EXPECT_EQ(fired_edge_key("a", "b"), std::string("a\0b", 3));
}

// Checks how chooseMin and chooseMax are fitted to the edges a box really has. Both amounts count
// always edges too: two always edges with chooseMax 1 still give a maximum of 2, because those
// paths are taken in any case. A chooseMin of 5 with three choices drops to 3, and a chooseMin of
// 0 rises to 1.
TEST(PathBounds, Table) {
  struct Row {
    std::uint32_t always, choices;
    std::optional<std::uint32_t> choose_min, choose_max;
    std::uint32_t want_min, want_max;
  };
  const Row rows[] = {
      {0, 3, {}, {}, 1, 3}, {2, 2, {}, {}, 2, 4}, {0, 3, 2, 2, 2, 2},  {0, 3, 5, {}, 3, 3},
      {1, 2, {}, 0, 1, 1},  {0, 2, 0, 1, 1, 1},   {2, 2, {}, 1, 2, 2},
  };
  for (const Row& row : rows) {
    // Targets get distinct names within a row and need no steps of their own, since the bounds are
    // counted from the edges leaving X.
    std::vector<FlowEdge> edges;
    for (std::uint32_t i = 0; i < row.always; ++i) edges.push_back(always("X", "a" + std::to_string(i)));
    for (std::uint32_t i = 0; i < row.choices; ++i) edges.push_back(choice("X", "c" + std::to_string(i)));
    edges.push_back(always("Y", "X"));  // edges of other boxes do not count
    auto g = guide({box("X",
                        [&](CollectFields& f) {
                          f.chooseMin = row.choose_min;
                          f.chooseMax = row.choose_max;
                        })},
                   edges);
    // The first two values are the always edges and all outgoing edges; the last two are the
    // smallest and largest number of paths a decision may take. For one always edge, two choices
    // and chooseMax 0 this is {1, 3, 1, 1}.
    const PathBounds want{row.always, row.always + row.choices, row.want_min, row.want_max};
    EXPECT_EQ(path_bounds(g, "X"), want) << row.always << "," << row.always + row.choices;
  }
}

TEST(PathBounds, SelfLoopsAndSharedIds) {
  // A choice self-loop is no path, an always self-loop is; bounds come from the first step of an id.
  auto g = guide({box("X"), box("X", [](CollectFields& f) { f.chooseMax = 1; }), box("Y"), box("Z")},
                 {choice("Y", "Y"), always("Z", "Z"), choice("X", "a"), choice("X", "b")});
  // With no outgoing path the minimum stays 1 while the maximum is 0, so the range is empty. Code
  // that checks a count against these bounds has to treat such a box separately, or the box could
  // never complete.
  EXPECT_EQ(path_bounds(g, "Y"), (PathBounds{0, 0, 1, 0}));
  EXPECT_EQ(path_bounds(g, "Z"), (PathBounds{1, 1, 1, 1}));
  EXPECT_EQ(path_bounds(g, "X"), (PathBounds{0, 2, 1, 2}));
  // Passing the box explicitly takes the amounts from that step instead of the first one with the
  // id, so the second X brings its chooseMax of 1. The edges are still counted by id.
  EXPECT_EQ(path_bounds(g, "X", *g.steps[1].form_box()), (PathBounds{0, 2, 1, 1}));
  EXPECT_EQ(path_bounds(g, "unknown"), (PathBounds{0, 0, 1, 0}));
}

// Inputs that break several rules at once pin down which check comes first: guide id, then active
// status, then unknown targets, then the number of paths. Changing that order changes the message
// a caller gets.
TEST(ApplyDecision, ErrorsInTheirOrder) {
  auto g = guide({box("A"), box("B"), box("C"), box("D")},
                 {choice("A", "B"), choice("A", "C"), choice("A", "A"), always("D", "B")});
  const RunProgress p = initial_run_progress(g);  // A and D are entries
  // Turns success into the text "ok", so accepted and rejected decisions can be compared in the
  // same way.
  auto error = [&](const RunProgress& progress, std::string box, std::vector<std::string> to,
                   bool adv = true) {
    auto r = apply_progress_decision(g, progress, box, adv, to);
    return r ? std::string("ok") : r.error();
  };
  RunProgress other = p;
  other.guide_id = "h";
  // B is not active either, but the guide mismatch is reported first.
  EXPECT_EQ(error(other, "B", {}), "progress guide 'h' does not match 'g'");
  EXPECT_EQ(error(p, "B", {"x"}), "FormBox 'B' is not active");
  // The box has to be active even when the decision is to stay.
  EXPECT_EQ(error(p, "nope", {}, false), "FormBox 'nope' is not active");
  // A's own id is refused because a choice self-loop is no path. D is unknown as well, but the
  // first bad target is the one named, and three targets would also exceed the maximum of 2, which
  // is checked later.
  EXPECT_EQ(error(p, "A", {"B", "A", "D"}), "FormBox 'A' cannot advance to unknown choice target 'A'");
  // Too many paths, then too few.
  EXPECT_EQ(error(p, "A", {"B", "C", "B"}), "FormBox 'A' allows at most 2 outgoing path(s) (have 3)");
  EXPECT_EQ(error(p, "A", {}), "FormBox 'A' requires at least 1 outgoing path(s) (have 0)");
  EXPECT_EQ(error(p, "A", {"C", "C"}), "ok");  // a repeated target counts each time
  // D's always edge counts as one path, so an empty choice already meets the minimum of 1.
  EXPECT_EQ(error(p, "D", {}), "ok");
  EXPECT_EQ(error(p, "D", {"B"}), "FormBox 'D' cannot advance to unknown choice target 'B'");
}

// The bounds of this box are a minimum of 1 and a maximum of 0, so a count check would refuse an
// empty choice and the box could never finish. The check is skipped, but targets are still
// validated, so picking its own id fails.
TEST(ApplyDecision, BoxWithOnlyAChoiceSelfLoopHasNoBoundCheck) {
  auto g = guide({box("A")}, {choice("A", "A")});
  const RunProgress p = initial_run_progress(g);
  auto picked = apply_progress_decision(g, p, "A", true, std::vector<std::string>{"A"});
  ASSERT_FALSE(picked);
  EXPECT_EQ(picked.error(), "FormBox 'A' cannot advance to unknown choice target 'A'");
  RunProgress done = advance(g, p, "A");
  EXPECT_EQ(status(done, "A"), Completed);
  EXPECT_TRUE(done.fired_edges.empty());
  EXPECT_TRUE(done.run_completed());
}

// Staying returns before the targets are looked at, so even an unknown target is accepted. The
// wait trigger yields no intent and the progress comes back equal to the input.
TEST(ApplyDecision, StayChangesNothingEvenWithTriggers) {
  auto g = guide({box("A",
                      [](CollectFields& f) {
                        f.triggers = {{"@x/y@1.0.0", FormBoxTriggerMode::Wait, "L"}};
                      }),
                  box("B")},
                 {always("A", "B")});
  const RunProgress p = initial_run_progress(g);
  auto stayed = apply_progress_decision(g, p, "A", false, std::vector<std::string>{"not-a-target"});
  ASSERT_TRUE(stayed);
  EXPECT_EQ(stayed->progress, p);
  EXPECT_TRUE(stayed->intents.empty());
}

// For each row, lets 1..k of the inbound paths arrive (always sources first, then choice ones) and
// reads off the thresholds: the target turns active at the continue threshold, and the sources still
// pending are disabled from the cancel threshold on.
TEST(Joins, ThresholdTable) {
  // k is the number of inbound paths and a is how many of them are always edges. Without amounts
  // both thresholds equal a, but at least 1. A continue amount above the cancel threshold is
  // lowered to it: for k=3, a=0 and continue 2, the cancel threshold is 1, so continue becomes 1
  // too. Amounts of 0 rise to 1 and amounts above k drop to k.
  struct Row {
    std::uint32_t k, a;
    std::optional<std::uint32_t> continue_amount, cancel_amount;
    std::uint32_t want_continue, want_cancel;
  };
  const Row rows[] = {
      {2, 2, {}, {}, 2, 2}, {2, 0, {}, {}, 1, 1}, {2, 1, {}, {}, 1, 1}, {3, 3, 2, {}, 2, 3},
      {3, 3, {}, 2, 2, 2},  {2, 2, 0, {}, 1, 2},  {3, 3, {}, 9, 3, 3},  {3, 0, 2, {}, 1, 1},
  };
  for (const Row& row : rows) {
    std::vector<FlowStep> steps{box("T", [&](CollectFields& f) {
      f.continueAmount = row.continue_amount;
      f.cancelAmount = row.cancel_amount;
    })};
    std::vector<FlowEdge> edges;
    std::vector<std::string> sources;
    for (std::uint32_t i = 0; i < row.k; ++i) {
      sources.push_back("P" + std::to_string(i));
      steps.push_back(box(sources.back()));
      edges.push_back(i < row.a ? always(sources.back(), "T") : choice(sources.back(), "T"));
    }
    const FlowGuide g = guide(steps, edges);
    // With all k paths arrived no source is pending, so a cancel threshold of k cannot be observed
    // and has to be the starting value. A continue value left at 0 means T never became active,
    // which fails each row.
    std::uint32_t seen_continue = 0, seen_cancel = row.k;
    // Counting down lets each hit overwrite the one before, so the smallest n that still shows the
    // effect remains. Statuses and fired edges are built afresh for each n, because activate_outs
    // changes them.
    for (std::uint32_t n = row.k; n >= 1; --n) {
      FormBoxStatuses statuses{{"T", NotStarted}};
      FiredEdges fired;
      for (std::uint32_t i = 0; i < row.k; ++i) {
        statuses.emplace(sources[i], i < n ? Completed : Active);
        // Earlier choice sources need a fired edge to count as arrived, while for an always edge
        // the source's completed status is enough. The last source is left out because the call
        // below fires its edge.
        if (i + 1 < n && i >= row.a) fired.insert(fired_edge_key(sources[i], "T"));
      }
      const std::string& last = sources[n - 1];
      std::vector<std::string> chosen;
      // A choice edge fires only when its target is named; an always edge needs no entry here.
      if (n - 1 >= row.a) chosen.push_back("T");
      activate_outs(g, statuses, fired, last, chosen);
      if (statuses.find("T")->second == Active) seen_continue = n;
      // The source at index n is the first one that has not arrived. Its status shows whether this
      // arrival cancelled the pending paths.
      if (n < row.k && statuses.find(sources[n])->second == Disabled) seen_cancel = n;
    }
    EXPECT_EQ(seen_continue, row.want_continue) << "k=" << row.k << " a=" << row.a;
    EXPECT_EQ(seen_cancel, row.want_cancel) << "k=" << row.k << " a=" << row.a;
  }
}

// S picks between A and B, and both lead into J by always edges. One amount sets both thresholds:
// with 1, the first arrival starts J and cancels the other branch; with none, J needs both paths.
FlowGuide split_join(std::optional<std::uint32_t> amount) {
  return guide({box("S"), box("A"), box("B"),
                box("J",
                    [&](CollectFields& f) {
                      f.continueAmount = amount;
                      f.cancelAmount = amount;
                    })},
               {choice("S", "A"), choice("S", "B"), always("A", "J"), always("B", "J")});
}

TEST(Runs, CancellationAtAJoin) {
  const FlowGuide g = split_join(1);
  RunProgress p = advance(g, initial_run_progress(g), "S", {"A"});
  // B was not picked, but it stays not started rather than disabled. It is cancelled once A
  // reaches J and meets the cancel threshold of 1.
  EXPECT_EQ(statuses_of(p),
            (Statuses{{"A", Active}, {"B", NotStarted}, {"J", NotStarted}, {"S", Completed}}));
  EXPECT_EQ(p.fired_edges, (FiredEdges{fired_edge_key("S", "A")}));
  p = advance(g, p, "A");
  EXPECT_EQ(statuses_of(p), (Statuses{{"A", Completed}, {"B", Disabled}, {"J", Active}, {"S", Completed}}));
  // J has no outgoing path, so it completes with an empty choice. The disabled B does not keep the
  // run open.
  p = advance(g, p, "J");
  EXPECT_TRUE(p.run_completed());
}

TEST(Runs, JoinWithoutAmountsWaitsForBothPaths) {
  const FlowGuide g = split_join(std::nullopt);
  RunProgress p = advance(g, advance(g, initial_run_progress(g), "S", {"A"}), "A");
  EXPECT_EQ(statuses_of(p),
            (Statuses{{"A", Completed}, {"B", NotStarted}, {"J", NotStarted}, {"S", Completed}}));
  // J has one of its two always paths and B was never started, so nothing can move any more. A run
  // is completed when no box is active or waiting, even if some were not started.
  EXPECT_TRUE(p.run_completed());
}

TEST(Runs, LoopActivatesACompletedBoxAgain) {
  const FlowGuide g =
      guide({box("A"), box("B"), box("C")}, {always("A", "B"), choice("B", "A"), choice("B", "C")});
  // Each box here has an inbound edge, so A starts as the first in step order. B then picks the
  // loop edge, which turns the completed A active again.
  RunProgress p = advance(g, advance(g, initial_run_progress(g), "A"), "B", {"A"});
  EXPECT_EQ(statuses_of(p), (Statuses{{"A", Active}, {"B", Completed}, {"C", NotStarted}}));
  // B is completed, so A's always edge re-activates it.
  p = advance(g, p, "A");
  EXPECT_EQ(status(p, "B"), Active);
  p = advance(g, p, "B", {"C"});
  EXPECT_EQ(statuses_of(p), (Statuses{{"A", Completed}, {"B", Completed}, {"C", Active}}));
}

TEST(Runs, JoinRunsAgainWhenTheSecondPathArrives) {
  // Continue threshold 1, cancel threshold 2.
  const FlowGuide g = guide({box("A"), box("B"), box("J", [](CollectFields& f) { f.continueAmount = 1; })},
                            {always("A", "J"), always("B", "J")});
  RunProgress p = advance(g, initial_run_progress(g), "A");
  // One arrival meets the continue threshold but not the cancel threshold of 2, so B stays active
  // and can still finish its own path.
  EXPECT_EQ(statuses_of(p), (Statuses{{"A", Completed}, {"B", Active}, {"J", Active}}));
  p = advance(g, p, "J");
  // J has already completed when B arrives. The second arrival activates it once more, so a join
  // whose continue threshold is below its path count may run several times.
  p = advance(g, p, "B");
  EXPECT_EQ(statuses_of(p), (Statuses{{"A", Completed}, {"B", Completed}, {"J", Active}}));
}

TEST(Runs, WaitTriggerParksTheBoxUntilResolved) {
  const FlowGuide g = guide({box("A",
                                 [](CollectFields& f) {
                                   f.triggers = {{"@x/one@1.0.0", FormBoxTriggerMode::OneWay, std::nullopt},
                                                 {"@x/two@1.0.0", FormBoxTriggerMode::Wait, "Second"}};
                                 }),
                             box("B"), box("C")},
                            {choice("A", "B"), choice("A", "C")});
  const RunProgress start = initial_run_progress(g);
  // A wait trigger holds back the whole transition: A becomes waiting, the choice is stored and no
  // edge fires. The intents are still returned at once, in trigger order, with the one-way trigger
  // among them.
  auto applied = apply_progress_decision(g, start, "A", true, std::vector<std::string>{"C"});
  ASSERT_TRUE(applied);
  EXPECT_EQ(applied->intents, (std::vector<FormBoxTriggerIntent>{
                                  {"A", "@x/one@1.0.0", std::nullopt, FormBoxTriggerMode::OneWay},
                                  {"A", "@x/two@1.0.0", "Second", FormBoxTriggerMode::Wait}}));
  RunProgress p = applied->progress;
  EXPECT_EQ(statuses_of(p), (Statuses{{"A", Waiting}, {"B", NotStarted}, {"C", NotStarted}}));
  EXPECT_TRUE(p.fired_edges.empty());
  // The stored choice is what later decides which edges fire, because resolve_form_box_wait is not
  // given any targets. The second member is the bound thing, still empty here.
  EXPECT_EQ(p.waiting.at("A"), (FormBoxWaitingState{{"C"}, std::nullopt}));
  // active_ids lists waiting boxes as well, although they accept no decision until they are
  // resolved.
  EXPECT_EQ(p.active_ids(), (std::vector<std::string>{"A"}));
  EXPECT_FALSE(p.run_completed());
  EXPECT_EQ(apply_progress_decision(g, p, "A", false, {}).error(), "FormBox 'A' is not active");

  auto bound = bind_waiting_thing(p, "A", "thing-1");
  ASSERT_TRUE(bound);
  // Binding again replaces the earlier thing. It leaves the statuses alone, so the box goes on
  // waiting.
  bound = bind_waiting_thing(*bound, "A", "thing-2");
  EXPECT_EQ(bound->waiting.at("A").bound_thing_id, "thing-2");
  EXPECT_EQ(bound->statuses, p.statuses);

  // Resolving completes A and fires the stored choice, so C starts and B does not. The waiting
  // entry is removed, which is why a second resolve or a late bind fails.
  auto resolved = resolve_form_box_wait(g, *bound, "A");
  ASSERT_TRUE(resolved);
  EXPECT_EQ(statuses_of(*resolved), (Statuses{{"A", Completed}, {"B", NotStarted}, {"C", Active}}));
  EXPECT_TRUE(resolved->waiting.empty());
  EXPECT_EQ(resolved->fired_edges, (FiredEdges{fired_edge_key("A", "C")}));
  EXPECT_EQ(resolve_form_box_wait(g, *resolved, "A").error(), "FormBox 'A' is not waiting");
  EXPECT_EQ(bind_waiting_thing(*resolved, "A", "t").error(), "FormBox 'A' is not waiting");
  // Without a bound thing the wait resolves as well.
  EXPECT_EQ(resolve_form_box_wait(g, p, "A")->statuses, resolved->statuses);
}

// Status and waiting entry have to agree. A waiting status without an entry gives its own error,
// while an id with no status is reported as not waiting.
TEST(Runs, WaitErrors) {
  const FlowGuide g = guide({box("A")}, {});
  RunProgress p = initial_run_progress(g);
  p.statuses.find("A")->second = Waiting;  // a stored progress that lost its waiting entry
  EXPECT_EQ(resolve_form_box_wait(g, p, "A").error(), "FormBox 'A' has no waiting state");
  EXPECT_EQ(bind_waiting_thing(p, "A", "t").error(), "FormBox 'A' has no waiting state");
  EXPECT_EQ(resolve_form_box_wait(g, p, "Z").error(), "FormBox 'Z' is not waiting");
  p.guide_id = "other";
  // A still lacks its waiting entry here, so this also shows that the guide id is checked first.
  EXPECT_EQ(resolve_form_box_wait(g, p, "A").error(), "progress guide 'other' does not match 'g'");
}

// A one-way trigger yields an intent but does not hold the box back: A completes and B starts in
// the same call, with no waiting entry left behind.
TEST(Runs, OneWayTriggerCompletesAtOnce) {
  const FlowGuide g = guide({box("A",
                                 [](CollectFields& f) {
                                   f.triggers = {{"@x/y@1.0.0", FormBoxTriggerMode::OneWay, "Go"}};
                                 }),
                             box("B")},
                            {always("A", "B")});
  auto applied = apply_progress_decision(g, initial_run_progress(g), "A", true, {});
  ASSERT_TRUE(applied);
  EXPECT_EQ(applied->intents.size(), 1u);
  EXPECT_EQ(statuses_of(applied->progress), (Statuses{{"A", Completed}, {"B", Active}}));
  EXPECT_TRUE(applied->progress.waiting.empty());
}

TEST(Activation, TargetsAreTakenInAscendingIdOrder) {
  // S fires B before A in edge order. Taken in id order, A is re-activated first, so B no longer
  // sees A completed and keeps waiting; in edge order B would have been activated.
  const FlowGuide g =
      guide({box("S"), box("A"), box("B")}, {always("S", "B"), always("S", "A"), always("A", "B")});
  RunProgress p = initial_run_progress(g);
  // Set by hand so that B could count A as arrived. B needs both always paths: in id order A has
  // turned active again by the time B is checked, which leaves B with one arrival of two.
  p.statuses.find("A")->second = Completed;
  p = advance(g, p, "S");
  EXPECT_EQ(statuses_of(p), (Statuses{{"A", Active}, {"B", NotStarted}, {"S", Completed}}));
}

TEST(Activation, IdsThatNameNoBoxAreSkipped) {
  FlowStep decide{DecideNextStep{"D", std::nullopt, {}}};
  const FlowGuide g =
      guide({box("A"), decide, box("B")}, {always("A", "D"), always("A", "B"), always("D", "B")});
  RunProgress p = initial_run_progress(g);
  // A status whose id has no step in the guide has to survive the decision unchanged.
  p.statuses.emplace("stale", Active);
  p = advance(g, p, "A");
  // B waits for both of its paths; D never completes, and nothing is cancelled through it.
  EXPECT_EQ(statuses_of(p), (Statuses{{"A", Completed}, {"B", NotStarted}, {"stale", Active}}));
  // The edge into D is recorded as fired even though D has no status and is not activated.
  EXPECT_TRUE(p.fired_edges.contains(fired_edge_key("A", "D")));
}

TEST(Cancellation, KeepsCompletedAndWaitingBoxesAndWalksCyclesOnce) {
  // J joins A and B with cancel threshold 1. Upstream of B: a cycle C <-> D, a waiting box W and a
  // completed box K.
  const FlowGuide g = guide({box("A"), box("B"), box("C"), box("D"), box("W"), box("K"),
                             box("J", [](CollectFields& f) { f.cancelAmount = 1; })},
                            {always("A", "J"), always("B", "J"), always("C", "B"), always("D", "C"),
                             always("C", "D"), always("W", "C"), always("K", "D"), always("B", "B")});
  // J needs one arrival, so A starts it and the pending source B is disabled. From B the walk goes
  // up to C, then to D and W, then to K. The waiting W and the completed K keep their status, and
  // the edge from C to D leads back to a box already visited.
  FormBoxStatuses statuses{{"A", Completed}, {"B", Active},    {"C", NotStarted}, {"D", Active},
                           {"W", Waiting},   {"K", Completed}, {"J", NotStarted}};
  FiredEdges fired;
  activate_outs(g, statuses, fired, "A", {});
  EXPECT_EQ(Statuses(statuses.begin(), statuses.end()), (Statuses{{"A", Completed},
                                                                  {"B", Disabled},
                                                                  {"C", Disabled},
                                                                  {"D", Disabled},
                                                                  {"J", Active},
                                                                  {"K", Completed},
                                                                  {"W", Waiting}}));
}

TEST(Cancellation, StopsAtSplitPointsThatStillLeadToAnArrivedSource) {
  // Ui -> Si -> S(i+1) ... -> A -> J, each Si also -> Li -> J. A has arrived and every Li is pending.
  // Each Si is a split point whose path along the ladder reaches A, so the walk stops there and
  // never reaches Ui. The split point Q only leads into the join, so it is cancelled with its
  // branches and whatever feeds it.
  std::vector<FlowStep> steps{box("A"), box("J", [](CollectFields& f) { f.cancelAmount = 1; })};
  std::vector<FlowEdge> edges{always("A", "J")};
  FormBoxStatuses statuses{{"A", Completed}, {"J", NotStarted}};
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i), s = "S" + n, l = "L" + n, u = "U" + n;
    for (const std::string& id : {s, l, u}) steps.push_back(box(id));
    // The rungs chain S0 to S1 to S2, and the last one leads to A. From each Si an arrived source
    // can thus be reached without passing through Li.
    edges.insert(edges.end(), {always(u, s), always(s, i < 2 ? "S" + std::to_string(i + 1) : "A"),
                               choice(s, l), always(l, "J")});
    statuses.insert({{s, Active}, {l, Active}, {u, NotStarted}});
  }
  for (const char* id : {"Q", "M", "N", "UQ"}) {
    steps.push_back(box(id));
    statuses.emplace(id, NotStarted);
  }
  // Q's three ways out, through M, through N and directly, all end in J, so none of them leads
  // back to A. Once Q is disabled the walk goes on to UQ, which feeds nothing else.
  edges.insert(edges.end(), {always("UQ", "Q"), choice("Q", "M"), choice("Q", "N"), choice("M", "J"),
                             always("N", "J"), choice("Q", "J")});
  FiredEdges fired;
  activate_outs(guide(steps, edges), statuses, fired, "A", {});
  EXPECT_EQ(Statuses(statuses.begin(), statuses.end()), (Statuses{{"A", Completed},
                                                                  {"J", Active},
                                                                  {"L0", Disabled},
                                                                  {"L1", Disabled},
                                                                  {"L2", Disabled},
                                                                  {"M", Disabled},
                                                                  {"N", Disabled},
                                                                  {"Q", Disabled},
                                                                  {"S0", Active},
                                                                  {"S1", Active},
                                                                  {"S2", Active},
                                                                  {"U0", NotStarted},
                                                                  {"U1", NotStarted},
                                                                  {"U2", NotStarted},
                                                                  {"UQ", Disabled}}));
}

TEST(Cancellation, SelfLoopIsNoBranchOfASplitPoint) {
  // X was re-activated after its choice edge into J fired: it is an arrived source of J through that
  // edge and a pending one through its always edge. Its branches all lead into J, so the walk
  // disables it and goes on to Q; its self-loop is no branch back to an arrived source.
  const FlowGuide g =
      guide({box("Q"), box("X"), box("A"), box("J")},
            {always("Q", "X"), always("X", "J"), choice("X", "J"), choice("X", "X"), always("A", "J")});
  FormBoxStatuses statuses{{"Q", NotStarted}, {"X", Active}, {"A", Completed}, {"J", NotStarted}};
  // J has two always edges and no amounts, so its cancel threshold is 2. A's arrival is one and
  // this fired choice edge is the other; without it J would stay at 1 and nothing would be
  // cancelled. The always edge from X still counts as pending because X is active, not completed.
  FiredEdges fired{fired_edge_key("X", "J")};
  activate_outs(g, statuses, fired, "A", {});
  EXPECT_EQ(Statuses(statuses.begin(), statuses.end()),
            (Statuses{{"A", Completed}, {"J", Active}, {"Q", Disabled}, {"X", Disabled}}));
}

TEST(Cancellation, DeepDiamondsFinishQuickly) {
  // 64 stacked diamonds above the pending source: without visited sets the walk would be exponential.
  std::vector<FlowStep> steps{box("A"), box("J", [](CollectFields& f) { f.cancelAmount = 1; })};
  std::vector<FlowEdge> edges{always("A", "J"), always("D0", "J")};
  FormBoxStatuses statuses{{"A", Completed}, {"J", NotStarted}};
  for (int i = 0; i < 64; ++i) {
    // Each diamond runs from its top through left and right to its bottom, and its top is the
    // bottom of the next one. The walk starts at D0 and climbs up to D64, doubling the number of
    // routes at each level.
    const std::string top = "D" + std::to_string(i + 1), bottom = "D" + std::to_string(i);
    const std::string left = "L" + std::to_string(i), right = "R" + std::to_string(i);
    for (const std::string& id : {left, right}) {
      steps.push_back(box(id));
      edges.push_back(always(top, id));
      edges.push_back(always(id, bottom));
      statuses.emplace(id, NotStarted);
    }
  }
  // The 64 diamonds share their corners, so there are 65 D boxes. Adding them in a separate loop
  // gives each one a single step.
  for (int i = 0; i <= 64; ++i) {
    steps.push_back(box("D" + std::to_string(i)));
    statuses.emplace("D" + std::to_string(i), NotStarted);
  }
  FiredEdges fired;
  activate_outs(guide(steps, edges), statuses, fired, "A", {});
  EXPECT_EQ(statuses.find("J")->second, Active);
  // Finishing fast is not enough: the boxes above the join, 128 side boxes and 65 corners, all
  // have to end up disabled.
  for (const auto& [id, s] : statuses) {
    if (id != "A" && id != "J") {
      EXPECT_EQ(s, Disabled) << id;
    }
  }
}

// Adds up, over the sources of T, how many of their edges into T one decision each could fire. C
// may take two paths and its always edge to z uses one, so just one of its three parallel edges to
// T counts. T's own choice loop adds nothing.
TEST(MaxCoActivatableInbounds, CountsOnePickPerSourceDecision) {
  const FlowGuide g =
      guide({box("T"), box("A"), box("B"), box("C", [](CollectFields& f) { f.chooseMax = 2; })},
            {always("A", "T"), choice("B", "T"), choice("B", "x"), choice("B", "y"), choice("C", "T"),
             choice("C", "T"), choice("C", "T"), always("C", "z"), choice("T", "T")});
  // A: 1. B: min(1, 3) = 1. C: m = min(4, max(1, min(4, max(2, 1)))) = 2, picks 1 -> 0 + min(3, 1).
  EXPECT_EQ(max_co_activatable_inbounds(g, "T"), 3u);
  EXPECT_EQ(max_co_activatable_inbounds(g, "A"), 0u);
  // Without C the sum is A's always edge plus one pick from B, which makes 2.
  const FlowGuide simple = guide({box("T"), box("A"), box("B")},
                                 {always("A", "T"), choice("B", "T"), choice("B", "x"), choice("B", "y")});
  EXPECT_EQ(max_co_activatable_inbounds(simple, "T"), 2u);
}

// A definition without guides gives a null pointer. Otherwise a missing or unknown id falls back
// to the first guide, so a result that is not null does not prove that the requested id exists.
TEST(Lookup, SelectFlowGuideAndTriggers) {
  ResolvedDefinition definition;
  EXPECT_EQ(select_flow_guide(definition, std::nullopt), nullptr);
  EXPECT_EQ(select_flow_guide(definition, "a"), nullptr);
  FlowGuide a, b;
  a.id = "a";
  b.id = "b";
  definition.flow_guides = {a, b};
  EXPECT_EQ(select_flow_guide(definition, std::nullopt)->id, "a");
  EXPECT_EQ(select_flow_guide(definition, "b")->id, "b");
  EXPECT_EQ(select_flow_guide(definition, "c")->id, "a");

  // This step shares the id "A" and comes first, but it is no box, so the trigger lookup passes
  // over it. The first box with the id then wins, and the triggers of the second one are not
  // merged in.
  FlowStep decide{DecideNextStep{"A", std::nullopt, {}}};
  std::vector<FlowStep> steps{decide,
                              box("A",
                                  [](CollectFields& f) {
                                    f.triggers = {{"@x/first@1.0.0", FormBoxTriggerMode::Wait, {}}};
                                  }),
                              box("A", [](CollectFields& f) {
                                f.triggers = {{"@x/second@1.0.0", FormBoxTriggerMode::Wait, {}}};
                              })};
  ASSERT_EQ(form_box_triggers(steps, "A").size(), 1u);
  EXPECT_EQ(form_box_triggers(steps, "A")[0].definitionId, "@x/first@1.0.0");
  EXPECT_TRUE(form_box_triggers(steps, "B").empty());
}

}  // namespace
