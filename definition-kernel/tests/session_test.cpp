/*
 * Drives a FlowGuideSession, which holds a shared prepared definition, the field values and the
 * progress of one run through a guide's boxes. A decision such as "continue:a" is applied together
 * with field patches; the call ends in an error, in a result with violations and nothing applied,
 * or in an applied result. When the box has triggers, the values are stored but the new progress
 * is merely proposed, and the caller commits it with commit_progress. A waiting box is later
 * released by resolve_wait. Definitions are written as JSON in the tests, and a scope guard checks
 * that refused calls left no trace.
 */
#include "definition_kernel/engine/session.hpp"

#include <gtest/gtest.h>

#include "session_fixtures.hpp"

namespace {

using namespace session_fixtures;

// The session must have a progress, and the box must have a status in it: at() throws for an
// unknown box.
FormBoxStatus status_of(const FlowGuideSession& s, const std::string& box) {
  return s.progress()->statuses.at(box);
}

// The values as written text, so that 1 and 1.0 differ.
std::string written(const FieldValues& values) {
  return json(values).dump();
}

// Checks that a failed call left the session exactly as it was.
struct Unchanged {
  // Holds a reference, so the guard must be declared after the session and be destroyed before it.
  // The values and progress beside it are copies taken at construction.
  const FlowGuideSession& session;
  std::string values;
  std::optional<RunProgress> progress;
  explicit Unchanged(const FlowGuideSession& s)
      : session(s), values(written(s.values)), progress(s.progress()) {}
  // The comparison happens when the scope ends, so it covers each call made after the guard was
  // declared and also runs when an ASSERT leaves the test early.
  ~Unchanged() {
    EXPECT_EQ(written(session.values), values);
    EXPECT_EQ(session.progress(), progress);
  }
};

// The required title belongs to the second box, so the first can be finished without it. The note
// has a rule that only warns, and make is a create action, whose value is checked but not stored.
const char* linear = R"({"id": "@t/linear@1.0.0",
  "fields": [{"fieldId": "title", "shape": {"kind": "string"}, "required": true},
             {"fieldId": "note", "shape": {"kind": "string"},
              "rules": [{"rule": "length", "max": 3, "level": "warning"}]},
             {"fieldId": "make", "shape": {"kind": "string"}, "capabilities": [{"capability": "create-action"}]}],
  "flowGuides": [{"id": "g", "steps": [
    {"op": "collect-fields", "id": "a", "fields": ["note"]},
    {"op": "collect-fields", "id": "b", "fields": ["title", "make"]}],
   "edges": [{"from": "a", "to": "b", "kind": "always"}]}]})";

TEST(Session, LinearGuideBlockedByARequiredFieldThenCompleted) {
  auto s = FlowGuideSession::start(shared(linear), {});
  // The text has nine characters where the rule allows three.
  auto r = s.apply_with_advance("continue:a", {{"note", json("long text")}}, std::nullopt);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->applied);  // a warning never blocks
  EXPECT_EQ(s.values.at("note"), "long text");
  EXPECT_EQ(status_of(s, "b"), FormBoxStatus::Active);

  {
    // The inner braces end the guard's life before the successful call below, which does change
    // the session.
    Unchanged guard(s);
    r = s.apply_with_advance("continue:b", {}, std::nullopt);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->applied);
    ASSERT_EQ(r->violations.size(), 1u);
    EXPECT_EQ(r->violations[0].rule, "required");
    // A refused call reports where the run stands now, not where it would have gone.
    EXPECT_EQ(r->form_progress, s.form().form_progress);
    EXPECT_FALSE(r->run_completed);
    EXPECT_FALSE(r->proposed_progress);

    // A create action's value is still validated and blocks.
    r = s.apply_with_advance("continue:b", {{"title", json("Bike")}, {"make", json(5)}}, std::nullopt);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->applied);
    ASSERT_EQ(r->violations.size(), 1u);
    EXPECT_EQ(r->violations[0].field_id, "make");
    EXPECT_EQ(r->form_progress, s.progress()->statuses);
  }
  r = s.apply_with_advance("continue:b", {{"title", json("Bike")}, {"make", json("x")}}, std::nullopt);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->applied);
  // Box b has no outgoing edge, so finishing it finishes the run.
  EXPECT_TRUE(r->run_completed);
  EXPECT_EQ(s.values.at("title"), "Bike");
  EXPECT_FALSE(s.values.contains("make"));  // create actions never reach the values
  EXPECT_TRUE(s.form().run_completed);
}

TEST(Session, RejectedPatchesAndUnknownDecisionsChangeNothing) {
  auto s = FlowGuideSession::start(shared(linear), {{"note", json("ok")}});
  Unchanged guard(s);
  // The reserved keys are checked in a fixed order of priority, not in the order given: "@state"
  // wins over "@formBoxClaims", and a reserved key wins over an empty id listed before it. An id
  // made of blanks counts as empty, including the no-break space, written here as its two UTF-8
  // bytes.
  const std::pair<FieldPatches, std::string> errors[] = {
      {{{"@formProgress", json(1)}, {"@roleBindings", json(1)}},
       "Form progress is system-managed and cannot be patched directly"},
      {{{"@state", json(1)}, {"@formBoxClaims", json(1)}},
       "Legacy @state cannot be patched; FormBox progress owns run completion"},
      {{{"@formBoxClaims", json(1)}}, "FormBox claims are system-managed and cannot be patched via stage"},
      {{{"   ", json(1)}}, "field patch field_id must not be empty"},
      {{{"\xc2\xa0\t", json(1)}, {"note", json("x")}}, "field patch field_id must not be empty"},
      {{{"", json(1)}, {"@roleBindings", json(1)}},
       "Role bindings are system-managed and cannot be patched via stage"},
  };
  // Applying and previewing must refuse the same patches with the same text.
  for (const auto& [patches, text] : errors) {
    EXPECT_EQ(s.apply_with_advance("continue:a", patches, std::nullopt).error(), text);
    EXPECT_EQ(s.preview_stage(patches).error(), text);
  }
  // Box b is not active until a has been finished, so its decision is not available yet.
  EXPECT_EQ(s.apply_with_advance("continue:b", {{"note", json("x")}}, std::nullopt).error(),
            "decision 'continue:b' is not offered");

  auto r = s.apply_with_advance(
      "continue:a", {{"@FormProgress", json(1)}, {"note", json(nullptr)}, {"\xff", json(1)}}, std::nullopt);
  // An unknown field is a violation inside a successful result, not an error of the call.
  // "@FormProgress" ends up here because the reserved names are matched with case. The null note
  // causes no violation.
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->applied);
  ASSERT_EQ(r->violations.size(), 2u);
  EXPECT_EQ(r->violations[0], (Violation{"@FormProgress", std::nullopt, "unknown-field",
                                         EnforcementLevel::Shape, "Unknown field '@FormProgress'"}));
  EXPECT_EQ(r->violations[1].field_id, "\xff");
  EXPECT_EQ(r->form_progress, s.progress()->statuses);
  EXPECT_FALSE(r->run_completed);
}

TEST(Session, PreviewShowsEveryLevelAndKeepsNothing) {
  auto s = FlowGuideSession::start(shared(linear), {});
  Unchanged guard(s);
  // A patch without a value removes the field, so title is missing and its required rule is
  // reported. The warning on note is listed as well, although it would not block.
  auto p = s.preview_stage({{"note", json("too long")}, {"title", std::nullopt}});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->violations.size(), 2u);
  EXPECT_EQ(p->violations[0].field_id, "note");
  EXPECT_EQ(p->violations[0].level, EnforcementLevel::Warning);
  EXPECT_EQ(p->violations[1].rule, "required");
  // The result carries the values as they would be after the patches, while the guard confirms
  // that the session's own values stay empty.
  EXPECT_EQ(p->values, (FieldValues{{"note", "too long"}}));
}

// Box a may open up to two branches. The join needs one arrival to become active and then cancels
// the other branch, so finishing b is enough and c ends as Disabled.
TEST(Session, ChoiceSplitIntoAJoinWithCancellation) {
  auto s = FlowGuideSession::start(shared(R"({"id": "@t/split@1.0.0",
    "fields": [{"fieldId": "n", "shape": {"kind": "string"}}],
    "flowGuides": [{"id": "g", "steps": [
      {"op": "collect-fields", "id": "a", "chooseMax": 2},
      {"op": "collect-fields", "id": "b"}, {"op": "collect-fields", "id": "c"},
      {"op": "collect-fields", "id": "join", "continueAmount": 1, "cancelAmount": 1}],
     "edges": [{"from": "a", "to": "b", "kind": "choice"}, {"from": "a", "to": "c", "kind": "choice"},
               {"from": "b", "to": "join", "kind": "always"}, {"from": "c", "to": "join", "kind": "always"}]}]})"),
                                   {});
  {
    Unchanged guard(s);
    // An empty list of choices is an explicit choice of nothing and is refused. An unknown target
    // is refused too, and in both cases the patch to n must not be kept.
    auto empty = s.apply_with_advance("continue:a", {{"n", json("x")}}, std::vector<std::string>{});
    ASSERT_FALSE(empty);
    EXPECT_NE(empty.error().find("requires at least"), std::string::npos) << empty.error();
    EXPECT_FALSE(s.apply_with_advance("continue:a", {{"n", json("x")}}, std::vector<std::string>{"zz"}));
  }
  ASSERT_TRUE(s.apply_with_advance("continue:a", {}, std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(status_of(s, "b"), FormBoxStatus::Active);
  EXPECT_EQ(status_of(s, "c"), FormBoxStatus::Active);
  auto r = s.apply_with_advance("continue:b", {}, std::nullopt);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(status_of(s, "join"), FormBoxStatus::Active);
  EXPECT_EQ(status_of(s, "c"), FormBoxStatus::Disabled);
  ASSERT_TRUE(s.apply_with_advance("continue:join", {}, std::nullopt));
  // The disabled branch does not hold the run open: c was never completed, yet the run counts as
  // finished.
  EXPECT_TRUE(s.progress()->run_completed());
}

TEST(Session, WaitTriggerProposedBoundCommittedAndResolved) {
  auto s = FlowGuideSession::start(
      shared(R"({"id": "@t/wait@1.0.0", "fields": [{"fieldId": "n", "shape": {"kind": "integer"}}],
    "flowGuides": [{"id": "g", "steps": [
      {"op": "collect-fields", "id": "a", "fields": ["n"],
       "triggers": [{"definitionId": "@t/other@1.0.0", "mode": "wait", "label": "Other"},
                    {"definitionId": "@t/note@1.0.0", "mode": "oneWay"}]},
      {"op": "collect-fields", "id": "b"}],
     "edges": [{"from": "a", "to": "b", "kind": "always"}]}]})"),
      {});
  // A copy, not a reference, because it is compared with the session's progress after the call.
  const RunProgress before = *s.progress();
  auto r = s.apply_with_advance("continue:a", {{"n", json(3)}}, std::nullopt);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->applied);
  EXPECT_EQ(s.values.at("n"), 3);  // patches are committed
  EXPECT_EQ(*s.progress(), before);  // the progress is only proposed
  // Both triggers are returned, in the order in which they are authored, whatever their mode.
  ASSERT_EQ(r->trigger_intents.size(), 2u);
  EXPECT_EQ(r->trigger_intents[0].definition_id, "@t/other@1.0.0");
  EXPECT_EQ(r->trigger_intents[1].mode, FormBoxTriggerMode::OneWay);
  ASSERT_TRUE(r->proposed_progress);
  // The wait trigger keeps box a from completing, so b is not reached yet. Without one, the
  // proposed progress would show a as Completed, as the one-way test below does.
  EXPECT_EQ(r->proposed_progress->statuses.at("a"), FormBoxStatus::Waiting);
  EXPECT_EQ(r->form_progress, r->proposed_progress->statuses);
  EXPECT_FALSE(r->run_completed);

  // Binding takes the proposed progress and returns a new one that ties the waiting box to
  // "thing-1". The session knows nothing of it until commit_progress.
  auto bound = FlowGuideSession::bind_waiting_on_progress(*r->proposed_progress, "a", "thing-1");
  ASSERT_TRUE(bound) << bound.error();
  s.commit_progress(*bound);
  EXPECT_EQ(s.form().active_boxes.at(0).label, "a (waiting)");
  {
    Unchanged guard(s);
    EXPECT_FALSE(s.resolve_wait("b"));
    EXPECT_EQ(s.apply_with_advance("continue:a", {{"n", json(4)}}, std::nullopt).error(),
              "decision 'continue:a' is not offered");  // a waiting box offers nothing
  }
  // Unlike the decision, this changes the session directly: a becomes Completed and the run moves
  // along the edge to b.
  ASSERT_TRUE(s.resolve_wait("a"));
  EXPECT_EQ(status_of(s, "a"), FormBoxStatus::Completed);
  EXPECT_EQ(status_of(s, "b"), FormBoxStatus::Active);
  // From here on the session must stay still, since b is active but not waiting and cannot be
  // resolved.
  Unchanged guard(s);
  EXPECT_EQ(s.resolve_wait("b").error(), "FormBox 'b' is not waiting");
}

TEST(Session, OneWayTriggersAreOnlyProposedToo) {
  auto s = FlowGuideSession::start(shared(R"({"id": "@t/one@1.0.0", "fields": [],
    "flowGuides": [{"id": "g", "steps": [
      {"op": "collect-fields", "id": "a", "triggers": [{"definitionId": "@t/other@1.0.0", "mode": "oneWay"}]},
      {"op": "collect-fields", "id": "b"}],
     "edges": [{"from": "a", "to": "b", "kind": "always"}]}]})"),
                                   {});
  const RunProgress before = *s.progress();
  auto r = s.apply_with_advance("continue:a", {}, std::nullopt);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->applied);
  // The progress is held back even though nothing has to be waited for. A trigger of either mode
  // leaves the commit to the caller.
  EXPECT_EQ(*s.progress(), before);
  ASSERT_EQ(r->trigger_intents.size(), 1u);
  ASSERT_TRUE(r->proposed_progress);
  EXPECT_EQ(r->proposed_progress->statuses.at("a"), FormBoxStatus::Completed);
  EXPECT_EQ(r->proposed_progress->statuses.at("b"), FormBoxStatus::Active);
  // There is no waiting box to bind, so the proposed progress is committed as it is.
  s.commit_progress(*r->proposed_progress);
  EXPECT_EQ(s.form().active_boxes.at(0).id, "b");
}

TEST(Session, StayDecisionSavesValuesWithoutMovingOn) {
  auto s = FlowGuideSession::start(
      shared(R"({"id": "@t/stay@1.0.0", "fields": [{"fieldId": "t", "shape": {"kind": "string"}}],
    "flowGuides": [{"id": "g", "steps": [{"op": "collect-fields", "id": "a", "fields": ["t"]}],
     "edges": [{"from": "a", "to": "a", "kind": "choice", "label": "Save"}]}]})"),
      {});
  const RunProgress before = *s.progress();
  // The choice edge from a back to itself is offered as "stay:a". The draft is stored and the
  // progress remains equal to the earlier one.
  auto r = s.apply_with_advance("stay:a", {{"t", json("draft")}}, std::nullopt);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->applied);
  EXPECT_EQ(s.values.at("t"), "draft");
  EXPECT_EQ(*s.progress(), before);
}

TEST(Session, StartWithSavedProgress) {
  const auto d = shared(R"({"id": "@t/p@1.0.0", "fields": [], "flowGuides": [
    {"id": "g1", "steps": [{"op": "collect-fields", "id": "a"}]},
    {"id": "g2", "steps": [{"op": "collect-fields", "id": "x"}]}]})");
  // Saved progress is kept when its guide still exists and it has at least one status, even if the
  // box named there is gone. With an unknown guide the run starts over at the first guide, and
  // with no statuses it starts over in the guide that was saved.
  const RunProgress renamed{"g2", {{"old", FormBoxStatus::Active}}, {}, {}};
  const auto kept = FlowGuideSession::start_with_progress(d, {}, renamed);
  EXPECT_EQ(kept.progress(), renamed);
  EXPECT_TRUE(kept.form().active_boxes.empty());  // "x" has no status in the kept run
  const RunProgress gone{"g9", {{"x", FormBoxStatus::Active}}, {}, {}};
  EXPECT_EQ(FlowGuideSession::start_with_progress(d, {}, gone).progress()->guide_id, "g1");
  const RunProgress empty{"g2", {}, {}, {}};
  EXPECT_EQ(FlowGuideSession::start_with_progress(d, {}, empty).progress(),
            initial_run_progress(d->resolved().flow_guides[1]));

  // A definition without guides gives a session without progress, in which no decision is offered.
  auto none = FlowGuideSession::start(shared(R"({"id": "@t/n@1.0.0", "fields": []})"), {});
  EXPECT_FALSE(none.progress());
  EXPECT_EQ(none.resolve_wait("a").error(), "no applicable FlowGuide");
  EXPECT_EQ(none.apply_with_advance("continue:a", {}, std::nullopt).error(),
            "decision 'continue:a' is not offered");
  // Patches are validated before the decision is looked up, so the unknown field shows up as a
  // violation instead of the "not offered" error seen just above.
  auto unknown = none.apply_with_advance("continue:a", {{"zz", json(1)}}, std::nullopt);
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(unknown->applied);
  EXPECT_TRUE(unknown->form_progress.empty());
  EXPECT_FALSE(unknown->run_completed);
  EXPECT_TRUE(none.values.empty());

  // Saved progress is dropped when the definition has no guide to apply it to.
  EXPECT_FALSE(FlowGuideSession::start_with_progress(none.definition, {}, renamed).progress());
  // Built member by member, which skips the checks made by the start functions. The progress is
  // present here, but the lack of a guide is reported first.
  FlowGuideSession stray{none.definition, renamed, {}};
  EXPECT_EQ(stray.resolve_wait("old").error(), "no applicable FlowGuide");

  // The opposite case: the definition has guides but the session has no progress. Resolving a wait
  // fails, as there is nothing to resolve, while applying a decision can still begin a run.
  FlowGuideSession without{d, std::nullopt, {}};
  EXPECT_EQ(without.resolve_wait("a").error(), "no run progress");
  EXPECT_FALSE(without.progress());
  // Without a progress the run starts from the first guide's initial one.
  auto r = without.apply_with_advance("continue:a", {}, std::nullopt);
  ASSERT_TRUE(r) << r.error();
  // The first guide has a single box, so this one decision both starts and completes the run, and
  // the new progress is stored in the session.
  EXPECT_TRUE(r->applied && r->run_completed);
  ASSERT_TRUE(without.progress());
  EXPECT_EQ(without.progress()->guide_id, "g1");
}

// The prepared definition is shared and const, so moving one session must not show in the form of
// another.
TEST(Session, SessionsSharingOneDefinitionKeepTheirOwnRuns) {
  const auto d = shared(linear);
  auto moved = FlowGuideSession::start(d, {});
  const auto stays = FlowGuideSession::start(d, {});
  const FormSpec first = stays.form();
  ASSERT_TRUE(moved.apply_with_advance("continue:a", {{"note", json("ok")}}, std::nullopt)->applied);
  EXPECT_EQ(moved.form().active_boxes.at(0).id, "b");
  EXPECT_EQ(stays.form(), first);
  // A session on a separately prepared definition gives an equal form, so the form depends on the
  // content and not on which object is shared.
  EXPECT_EQ(stays.form(), FlowGuideSession::start(shared(linear), {}).form());
}

// Stores patches without validating them: "stray" is not a field of the definition and is stored
// all the same. The patch without a value removes note, title is overwritten, and make is skipped
// because it is a create action.
TEST(Session, CommitFieldPatchesSkipsCreateActionsOnly) {
  auto s = FlowGuideSession::start(shared(linear), {{"note", json("old")}, {"title", json("t")}});
  commit_field_patches(
      s, {{"make", json("x")}, {"note", std::nullopt}, {"stray", json(1)}, {"title", json("u")}});
  EXPECT_EQ(written(s.values), R"({"stray":1,"title":"u"})");
}

}  // namespace
