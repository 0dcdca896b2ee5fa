/*
 * Exercises derive_next_form_with_roles, which turns a resolved definition, field values, an
 * optional run, role bindings and optional claims into a FormSpec. Each test parses a small JSON
 * definition, passes or omits a RunProgress, and checks the active boxes or the form-wide members
 * combined from them. A null run, or one that does not fit the definition, makes the derivation
 * start from the initial run. The closing test derives each form twice, from a PreparedDefinition
 * and from its resolved definition, and expects equal results.
 */
#include "definition_kernel/engine/form.hpp"

#include <gtest/gtest.h>

#include "session_fixtures.hpp"

namespace {

using namespace session_fixtures;

// Gives each item as "kind:id", such as "field:b", so that one vector comparison checks order,
// kind and id together.
std::vector<std::string> item_ids(const std::vector<FormLayoutItem>& layout) {
  std::vector<std::string> out;
  for (const auto& item : layout) out.push_back(std::string(item.wire_kind()) + ":" + item.id());
  return out;
}

// Gives each decision as "id=label". The id already joins the sort of decision and its box, so
// "stay:y=Keep as draft" shows both along with the label.
std::vector<std::string> decision_ids(const std::vector<FormDecision>& decisions) {
  std::vector<std::string> out;
  for (const auto& d : decisions) out.push_back(d.id + "=" + d.label);
  return out;
}

// Passes a null run, no bindings and null claims, so the boxes come from the initial run and their
// assignment views hold no installs.
FormSpec first_form(const ResolvedDefinition& d, const FieldValues& values = {}) {
  return derive_next_form_with_roles(d, values, nullptr, {}, nullptr);
}

// With no guide to run, the form takes the id "@none" and counts the run as completed. The guide,
// collect and decide labels stay unset.
TEST(FormDerivation, WithoutGuides) {
  const auto form = first_form(definition(R"({"id": "@t/a@1.0.0", "fields": []})"));
  EXPECT_EQ(form.flow_guide_id, "@none");
  EXPECT_TRUE(form.run_completed);
  EXPECT_TRUE(form.active_boxes.empty() && form.decisions.empty() && form.form_box_labels.empty());
  EXPECT_TRUE(form.fields.empty() && form.layout.empty() && form.form_progress.empty());
  EXPECT_FALSE(form.flow_guide_label || form.collect_label || form.decide_label);
}

TEST(FormDerivation, RunWithNothingActive) {
  auto d = definition(R"({"id": "@t/a@1.0.0", "fields": [{"fieldId": "a", "shape": {"kind": "string"}}],
    "flowGuides": [{"id": "g", "label": "G", "steps": [{"op": "collect-fields", "id": "a", "label": "A",
                                                         "fields": ["a"]}]}]})");
  // The one FormBox is Completed, so nothing is active and the run counts as completed. The
  // statuses and the label of "a" are still reported, because neither depends on a box being
  // active.
  const RunProgress done{"g", {{"a", FormBoxStatus::Completed}}, {}, {}};
  const auto form = derive_next_form_with_roles(d, {}, &done, {}, nullptr);
  EXPECT_TRUE(form.active_boxes.empty() && form.decisions.empty());
  EXPECT_TRUE(form.fields.empty() && form.layout.empty());
  EXPECT_FALSE(form.collect_label);
  EXPECT_TRUE(form.run_completed);
  EXPECT_EQ(form.form_progress, done.statuses);
  EXPECT_EQ(form.form_box_labels, (std::map<std::string, std::string>{{"a", "A"}}));
}

// Box y precedes x in the steps, though x comes first in the status map. The form-wide collect
// label is therefore y's "Second", and y's fields and decisions lead the combined lists.
TEST(FormDerivation, ActiveBoxesCombineTheirFieldsAndDecisions) {
  auto d = definition(R"({"id": "@t/a@1.0.0",
    "fields": [{"fieldId": "a", "shape": {"kind": "string"}, "required": true},
               {"fieldId": "b", "shape": {"kind": "string"}}, {"fieldId": "c", "shape": {"kind": "string"}}],
    "flowGuides": [{"id": "g", "steps": [
      {"op": "collect-fields", "id": "start"},
      {"op": "collect-fields", "id": "y", "fields": ["b", "c"], "label": "Second"},
      {"op": "collect-fields", "id": "x", "fields": ["a", "b"]}],
     "edges": [{"from": "start", "to": "x", "kind": "always"}, {"from": "start", "to": "y", "kind": "always"},
               {"from": "y", "to": "y", "kind": "choice"}]}]})");
  const RunProgress progress{
      "g",
      {{"start", FormBoxStatus::Completed}, {"x", FormBoxStatus::Active}, {"y", FormBoxStatus::Active}},
      {},
      {}};
  const auto form = derive_next_form_with_roles(d, {}, &progress, {}, nullptr);
  // Step order, not id order.
  ASSERT_EQ(form.active_boxes.size(), 2u);
  EXPECT_EQ(form.active_boxes[0].id, "y");
  EXPECT_EQ(form.collect_label, "Second");
  // Box y gives b and c, then x gives a and b. The second b is dropped, which leaves three fields
  // in the order they were first met.
  EXPECT_EQ(item_ids(form.layout), (std::vector<std::string>{"field:b", "field:c", "field:a"}));
  EXPECT_EQ(form.fields.size(), 3u);
  // Only y has a choice edge to itself, so only y gets a stay decision ahead of its continue.
  EXPECT_EQ(decision_ids(form.decisions),
            (std::vector<std::string>{"stay:y=Keep as draft", "continue:y=Continue", "continue:x=Continue"}));
  // Both boxes end the run, so both continue decisions carry the thing's blocking violations.
  ASSERT_EQ(form.decisions[1].blocking.size(), 1u);
  // Field a is collected by x and not by y, yet y's continue carries its violation too: the check
  // covers the whole thing, not the fields of one box.
  EXPECT_EQ(form.decisions[1].blocking[0].field_id, "a");
  EXPECT_EQ(form.decisions[2].blocking, form.decisions[1].blocking);
}

// Statuses are keyed by id, so the one Active entry for "a" activates three steps. A box keeps its
// own label untrimmed, even a blank one; a step without a label borrows the trimmed label of the
// first step with that id.
TEST(FormDerivation, StepsSharingAnIdEachBecomeABox) {
  auto d = definition(R"({"id": "@t/a@1.0.0", "fields": [],
    "flowGuides": [{"id": "g", "steps": [
      {"op": "collect-fields", "id": "a", "label": " First "},
      {"op": "collect-fields", "id": "a", "chooseMin": 2},
      {"op": "collect-fields", "id": "a", "label": "  "}],
     "edges": [{"from": "a", "to": "b", "kind": "choice"}, {"from": "a", "to": "c", "kind": "choice"}]}]})");
  const RunProgress progress{"g", {{"a", FormBoxStatus::Active}}, {}, {}};
  const auto form = derive_next_form_with_roles(d, {}, &progress, {}, nullptr);
  ASSERT_EQ(form.active_boxes.size(), 3u);
  EXPECT_EQ(form.active_boxes[0].label, " First ");
  EXPECT_EQ(form.active_boxes[1].label, "First");  // borrowed from the first step with the id
  EXPECT_EQ(form.active_boxes[2].label, "  ");
  EXPECT_EQ(form.collect_label, " First ");
  // One id gives one entry here, and the value is the trimmed label, unlike the raw " First " that
  // the box itself shows.
  EXPECT_EQ(form.form_box_labels, (std::map<std::string, std::string>{{"a", "First"}}));
  // Each box keeps its own bounds.
  EXPECT_EQ(form.active_boxes[0].choose_min, 1u);
  EXPECT_EQ(form.active_boxes[1].choose_min, 2u);
  // None of the boxes has a choice edge to itself, so each adds just its continue decision.
  EXPECT_EQ(form.decisions.size(), 3u);
}

TEST(FormDerivation, BoxLayoutOrder) {
  // The text is a printf format: %s takes the layoutOrder array, and any other percent sign added
  // to it would have to be doubled.
  const char* doc = R"({"id": "@t/a@1.0.0",
    "fields": [{"fieldId": "a", "shape": {"kind": "string"}}, {"fieldId": "b", "shape": {"kind": "string"}},
               {"fieldId": "c", "shape": {"kind": "string"}}],
    "create_affordances": [{"id": "new-item", "label": "New"}],
    "flowGuides": [{"id": "g", "steps": [
      {"op": "collect-fields", "id": "s", "layoutOrder": %s, "fields": ["a", "b", "new-item"],
       "show": [{"process": "self", "flow": "*", "field": "c"}, {"process": "other", "flow": "*", "field": "a"},
                {"process": "self", "flow": "f", "field": "b"}]}]}]})";
  // The buffer must hold the whole filled-in document. snprintf cuts longer text to fit without
  // failing, and the cut JSON would no longer parse.
  char buf[1024];
  std::snprintf(buf, sizeof buf, doc, R"(["b", "x", "a"])");
  auto form = first_form(definition(buf));
  ASSERT_EQ(form.active_boxes.size(), 1u);
  // The listed ids come first, b and then a, and "x" is passed over because it matches no item.
  // Items not listed follow: the display field, then the affordance. Of the three show refs, only
  // the one to process "self" with flow "*" yields a display item.
  EXPECT_EQ(
      item_ids(form.active_boxes[0].layout),
      (std::vector<std::string>{"field:b", "field:a", "display-field:c", "create-affordance:new-item"}));
  // The form-wide layout leaves out display fields and does not follow layoutOrder: a and b return
  // to the order in which the step names them.
  EXPECT_EQ(item_ids(form.layout),
            (std::vector<std::string>{"field:a", "field:b", "create-affordance:new-item"}));
  // "new-item" stands in the step's fields but names a create affordance, so it adds a layout item
  // and no field.
  EXPECT_EQ(form.fields.size(), 2u);
  EXPECT_EQ(form.active_boxes[0].fields.size(), 2u);
  std::snprintf(buf, sizeof buf, doc, "[]");
  form = first_form(definition(buf));
  // With an empty order the default sequence shows: display fields, fields, then create
  // affordances.
  EXPECT_EQ(
      item_ids(form.active_boxes[0].layout),
      (std::vector<std::string>{"display-field:c", "field:a", "field:b", "create-affordance:new-item"}));
}

TEST(FormDerivation, DecisionsAndOptions) {
  auto d = definition(R"({"id": "@t/a@1.0.0",
    "fields": [{"fieldId": "title", "shape": {"kind": "string"}, "required": true}],
    "flowGuides": [{"id": "g", "label": "Guide", "steps": [
      {"op": "collect-fields", "id": "a", "label": " Draft "},
      {"op": "collect-fields", "id": "b", "label": "  Review "},
      {"op": "collect-fields", "id": "c"},
      {"op": "collect-fields", "id": "loop"}],
     "edges": [{"from": "a", "to": "a", "kind": "choice"}, {"from": "a", "to": "a", "kind": "choice", "label": "2nd"},
               {"from": "a", "to": "b", "kind": "choice", "label": " To review "}, {"from": "a", "to": "c", "kind": "choice"},
               {"from": "a", "to": "b", "kind": "choice", "label": " "},
               {"from": "loop", "to": "loop", "kind": "always"}]}]})");
  RunProgress progress = initial_run_progress(d.flow_guides[0]);
  // Makes loop active alongside a, so that one form shows both a choice self-loop and an always
  // self-loop.
  progress.statuses["loop"] = FormBoxStatus::Active;
  const auto form = derive_next_form_with_roles(d, {}, &progress, {}, nullptr);
  EXPECT_EQ(form.flow_guide_label, "Guide");
  EXPECT_EQ(form.collect_label, " Draft ");
  ASSERT_EQ(form.active_boxes.size(), 2u);
  const auto& a = form.active_boxes[0];
  // Two choice self-loops still give one stay decision. The first has no label, so the default
  // text is used, and "2nd" on the second does not replace it.
  EXPECT_EQ(decision_ids(a.decisions),
            (std::vector<std::string>{"stay:a=Keep as draft", "continue:a=Continue"}));
  // Options follow edge order, leave out the self-loops and keep both edges to b. A label is taken
  // from the edge, trimmed; if that is missing or blank, from the target's trimmed label; and
  // failing that, the target's id. The last edge's " " thus gives "Review", and c gives "c".
  EXPECT_EQ(a.choice_options, (std::vector<ChoiceOption>{{"b", "To review"}, {"c", "c"}, {"b", "Review"}}));
  EXPECT_EQ(a.choose_min, 1u);
  // One pick is required and no always edge supplies a path, so continuing without a choice is not
  // possible.
  EXPECT_FALSE(a.can_continue_without_choice);
  // The required title is empty here as well, but a has ways on to b and c, so its continue is not
  // held back by it.
  EXPECT_TRUE(a.decisions[1].blocking.empty());  // not a terminal box
  const auto& loop = form.active_boxes[1];
  EXPECT_EQ(loop.always_options.size(), 1u);
  EXPECT_EQ(loop.always_out_count, 1u);
  EXPECT_EQ(loop.out_count, 1u);
  EXPECT_TRUE(loop.decisions.back().blocking.empty());  // an always self-loop is a way on
  // The map covers the guide's inactive boxes too, with the id standing in where a step has no
  // label.
  EXPECT_EQ(form.form_box_labels, (std::map<std::string, std::string>{
                                      {"a", "Draft"}, {"b", "Review"}, {"c", "c"}, {"loop", "loop"}}));
  // Two decisions from a and one from loop, since an always self-loop gives no stay decision.
  EXPECT_EQ(decision_ids(form.decisions).size(), 3u);
}

TEST(FormDerivation, TerminalContinueCarriesTheThingsBlockingViolations) {
  auto d = definition(R"({"id": "@t/a@1.0.0",
    "fields": [{"fieldId": "title", "shape": {"kind": "string"}, "required": true}],
    "flowGuides": [{"id": "g", "steps": [{"op": "collect-fields", "id": "a", "fields": ["title"]}],
                    "edges": [{"from": "a", "to": "a", "kind": "choice", "label": "Save"}]}]})");
  auto form = first_form(d);
  const auto& a = form.active_boxes.at(0);
  // The self-loop's own label "Save" replaces the default stay text. A choice edge back to the
  // same box gives a stay decision and does not count as a way out, so a is a terminal box.
  EXPECT_EQ(decision_ids(a.decisions), (std::vector<std::string>{"stay:a=Save", "continue:a=Continue"}));
  EXPECT_FALSE(a.decisions[0].advances);
  // Staying does not advance the run, so it carries no violations even while title is missing.
  EXPECT_TRUE(a.decisions[0].blocking.empty());
  EXPECT_TRUE(a.decisions[1].advances);
  EXPECT_TRUE(a.always_options.empty() && a.choice_options.empty());
  EXPECT_EQ(a.out_count, 0u);
  // choose_min stays 1 although there is nothing to pick. With an out_count of 0 the minimum does
  // not stop the box from continuing.
  EXPECT_EQ(a.choose_min, 1u);
  EXPECT_EQ(a.choose_max, 0u);
  EXPECT_TRUE(a.can_continue_without_choice);
  ASSERT_EQ(a.decisions[1].blocking.size(), 1u);
  EXPECT_EQ(a.decisions[1].blocking[0].rule, "required");
  // The same box with a title: the required rule is met and the continue decision is free.
  EXPECT_TRUE(first_form(d, {{"title", "x"}}).active_boxes[0].decisions[1].blocking.empty());
}

TEST(FormDerivation, WaitingBox) {
  auto d = definition(R"({"id": "@t/a@1.0.0", "fields": [],
    "flowGuides": [{"id": "g", "steps": [{"op": "collect-fields", "id": "a", "label": "  Ship  "},
                                          {"op": "collect-fields", "id": "b"}],
                    "edges": [{"from": "a", "to": "b", "kind": "always"}]}]})");
  RunProgress progress = initial_run_progress(d.flow_guides[0]);
  // Both boxes are set to Waiting by hand to show that waiting boxes appear among active_boxes,
  // although they offer nothing to do.
  progress.statuses["a"] = FormBoxStatus::Waiting;
  progress.statuses["b"] = FormBoxStatus::Waiting;
  const auto form = derive_next_form_with_roles(d, {}, &progress, {}, nullptr);
  ASSERT_EQ(form.active_boxes.size(), 2u);
  // The suffix goes on the trimmed label, or on the id when the step has no label.
  EXPECT_EQ(form.active_boxes[0].label, "Ship (waiting)");
  EXPECT_EQ(form.active_boxes[1].label, "b (waiting)");
  // The always edge from a to b exists in the guide, but a waiting box lists no options.
  EXPECT_TRUE(form.active_boxes[0].always_options.empty());
  EXPECT_FALSE(form.active_boxes[0].can_continue_without_choice);
  EXPECT_TRUE(form.decisions.empty());
  // No decision is on offer, yet the run is not over: a waiting box keeps it open, whereas a
  // completed one does not.
  EXPECT_FALSE(form.run_completed);
}

TEST(FormDerivation, PublishAndUnpublishFromLabelsFlagsAndRole) {
  struct Case {
    const char* step;  // members after "op"
    bool publish, unpublish;
  };
  // The first word of a trimmed label decides, whatever its case: "Publisher" and "Unpublished" do
  // not match. A first word of "edit" or "details" cancels a set publish flag, while "Editorial"
  // does not. A blank label counts as none. The role is trimmed but its case must match, and it
  // marks an unpublish box only if neither a label nor a flag says publish. Some inputs give
  // another answer in is_publish_collect_step, such as the label "Unpublish" with the publish
  // flag, so expectations cannot be copied between the two tables.
  const Case cases[] = {
      {R"("label": "Publish listing")", true, false},
      {R"("label": "PUBLISH")", true, false},
      {R"("label": "Publisher")", false, false},
      {R"("label": "Edit details", "publish": true)", false, false},
      {R"("label": "details")", false, false},
      {R"("label": "Unpublish now")", false, true},
      {R"("label": "Publish", "unpublish": true)", false, true},
      {R"("publish": true)", true, false},
      {R"x("role": " System (Unpublish) ")x", false, true},
      {R"x("label": "Publish", "role": "System (Unpublish)")x", true, false},
      // A set flag decides the unpublish side before any label is read.
      {R"("label": "Unpublish", "publish": true)", true, false},
      {R"x("label": "Unpublish", "publish": true, "role": "System (Unpublish)")x", true, false},
      {R"("label": "   ", "publish": true)", true, false},
      {R"x("label": " ", "role": "System (Unpublish)")x", false, true},
      {R"x("role": "system (unpublish)")x", false, false},
      {R"("label": " edit ", "publish": true)", false, false},
      {R"("label": "Details page", "publish": true)", false, false},
      {R"("label": "Editorial", "publish": true)", true, false},
      {R"("label": "Unpublished")", false, false},
  };
  for (const auto& c : cases) {
    // The step text follows a comma, so a row must hold at least one member or the JSON would be
    // malformed.
    const std::string doc =
        std::string(R"({"id": "@t/a@1.0.0", "fields": [], "flowGuides": [{"id": "g", "steps": [)") +
        R"({"op": "collect-fields", "id": "a", )" + c.step + "}]}]}";
    const auto form = first_form(definition(doc));
    ASSERT_EQ(form.active_boxes.size(), 1u) << c.step;
    EXPECT_EQ(form.active_boxes[0].publish, c.publish) << c.step;
    EXPECT_EQ(form.active_boxes[0].unpublish, c.unpublish) << c.step;
  }
}

TEST(FormDerivation, AssignmentView) {
  struct Case {
    const char* step;
    std::optional<std::string> role;
    std::string strategy;
  };
  // Here each row brings its own leading comma, so the empty row is valid JSON. Without a role
  // there is no strategy, and a role alone defaults to "offer-all". Derivation passes the strategy
  // on as written, even "round-robin", which guide validation reports as unknown.
  const Case cases[] = {
      {"", std::nullopt, ""},
      {R"(, "role": "Clerk")", "Clerk", "offer-all"},
      {R"(, "role": "Clerk", "assignmentStrategy": "direct")", "Clerk", "direct"},
      {R"(, "role": "Clerk", "assignmentStrategy": "round-robin")", "Clerk", "round-robin"},
      {R"(, "role": "Clerk", "assignmentStrategy": "deferred")", "Clerk", "deferred"},
  };
  for (const auto& c : cases) {
    const std::string doc =
        std::string(R"({"id": "@t/a@1.0.0", "fields": [], "flowGuides": [{"id": "g", "steps": [)") +
        R"({"op": "collect-fields", "id": "a")" + c.step + "}]}]}";
    const auto view = first_form(definition(doc)).active_boxes.at(0).assignment;
    EXPECT_EQ(view.role, c.role) << c.step;
    EXPECT_EQ(view.strategy_id, c.strategy) << c.step;
    // No bindings were passed, so no strategy has candidates to offer or allocate.
    EXPECT_TRUE(view.offered_install_ids.empty() && view.allocated_install_ids.empty());
  }
  // A binding supplies candidates and a claim is allocated.
  auto d = definition(R"({"id": "@t/a@1.0.0", "fields": [], "flowGuides": [{"id": "g", "steps": [
    {"op": "collect-fields", "id": "a", "role": "Clerk", "assignmentStrategy": "pull-claim"}]}]})");
  // Claims map a FormBox id to the install that took it. With "pull-claim", i2 becomes the
  // allocated install and also stays in the offered list.
  const FormBoxClaims claims{{"a", "i2"}};
  const auto view =
      derive_next_form_with_roles(d, {}, nullptr, {{"Clerk", {"i1", "i2"}, std::nullopt}}, &claims)
          .active_boxes.at(0)
          .assignment;
  EXPECT_EQ(view.strategy_id, "pull-claim");
  EXPECT_EQ(view.offered_install_ids, (std::vector<std::string>{"i1", "i2"}));
  EXPECT_EQ(view.allocated_install_ids, (std::vector<std::string>{"i2"}));
  // The first binding for the role counts, and its own strategy overrides the FormBox's.
  const std::vector<RoleBinding> bindings{
      {"Other", {"z"}, std::nullopt}, {"Clerk", {"i1"}, "direct"}, {"Clerk", {"i9"}, std::nullopt}};
  const auto bound =
      derive_next_form_with_roles(d, {}, nullptr, bindings, nullptr).active_boxes.at(0).assignment;
  // The first Clerk binding sets "direct" over the step's "pull-claim", so i1 is allocated
  // outright and nothing is offered. Neither "Other" nor the later i9 plays a part.
  EXPECT_EQ(bound, (FormBoxAssignmentView{"Clerk", "direct", {}, {"i1"}}));
}

TEST(FormDerivation, PrefillSeedsFromTheRunsValues) {
  auto d = definition(R"({"id": "@t/a@1.0.0", "fields": [{"fieldId": "notes", "shape": {"kind": "string"}}],
    "flowGuides": [{"id": "g", "steps": [{"op": "collect-fields", "id": "a", "fields": ["notes"],
      "prefill": [{"target": "notes", "from": {"process": "self", "flow": "*", "field": "summary"}}]}]}]})");
  // "summary" is not a declared field. The seed is read straight from the values by the name in
  // the prefill source and stored under the target "notes".
  const auto form = first_form(d, {{"summary", "hello"}});
  EXPECT_EQ(form.active_boxes.at(0).prefill_seeds, (std::map<std::string, json>{{"notes", "hello"}}));
}

TEST(FormDerivation, StaleProgressFallsBackToTheInitialRun) {
  auto d = definition(R"({"id": "@t/a@1.0.0", "fields": [], "flowGuides": [{"id": "g", "steps": [
    {"op": "collect-fields", "id": "a"}, {"op": "collect-fields", "id": "b"}],
    "edges": [{"from": "a", "to": "b", "kind": "always"}]}]})");
  // Both stale runs must lead to a, the first box of the initial run. This one marks b active, so
  // using its statuses despite the unknown guide id would show b instead.
  RunProgress other{"missing", {{"b", FormBoxStatus::Active}}, {}, {}};
  EXPECT_EQ(derive_next_form_with_roles(d, {}, &other, {}, nullptr).active_boxes.at(0).id, "a");
  // The guide id is right but there are no statuses, which is treated as no run rather than as a
  // finished one.
  RunProgress empty{"g", {}, {}, {}};
  EXPECT_EQ(derive_next_form_with_roles(d, {}, &empty, {}, nullptr).active_boxes.at(0).id, "a");
}

}  // namespace

namespace {

// A definition prepared once gives, for every run of either guide, the form that deriving it afresh
// gives: repeated FormBox ids, statuses of ids the guide lacks, waiting boxes and a run of the other
// guide included.
TEST(FormDerivation, APreparedDefinitionDerivesWhatAFreshDerivationDoes) {
  // Guide g repeats the id "a" and has an edge from "x", which is no step, so the prepared lookups
  // meet both repeated and unknown ids.
  const PreparedDefinition prepared(definition(R"({"id": "@t/a@1.0.0",
    "fields": [{"fieldId": "title", "shape": {"kind": "string"}, "required": true}],
    "flowGuides": [{"id": "g", "steps": [
      {"op": "collect-fields", "id": "a", "label": " Draft ", "fields": ["title"]},
      {"op": "collect-fields", "id": "b"},
      {"op": "collect-fields", "id": "a", "label": "Again"}],
     "edges": [{"from": "a", "to": "a", "kind": "choice"}, {"from": "a", "to": "b", "kind": "always"},
               {"from": "x", "to": "b", "kind": "always"}]},
     {"id": "h", "steps": [{"op": "collect-fields", "id": "z", "label": "Zed"}]}]})"));
  // The reference points into prepared, so both derivations read the very same definition.
  const ResolvedDefinition& d = prepared.resolved();
  const std::optional<RunProgress> runs[] = {
      std::nullopt,
      initial_run_progress(d.flow_guides[0]),
      RunProgress{"g", {{"a", FormBoxStatus::Completed}, {"b", FormBoxStatus::Waiting}, {"q", FormBoxStatus::Active}}, {}, {}},
      RunProgress{"h", {{"z", FormBoxStatus::Active}}, {}, {}},
      RunProgress{"gone", {{"a", FormBoxStatus::Active}}, {}, {}},
      RunProgress{"g", {}, {}, {}},
  };
  // Without a title the terminal boxes carry a blocking violation, and with one they do not, so
  // both outcomes are compared.
  for (const FieldValues& values : {FieldValues{}, FieldValues{{"title", json("t")}}}) {
    for (const auto& run : runs) {
      // This overload takes a pointer, with null for no run, while the prepared one takes the
      // optional itself.
      const FormSpec fresh = derive_next_form_with_roles(d, values, run ? &*run : nullptr, {}, nullptr);
      EXPECT_EQ(derive_next_form_with_roles(prepared, values, run, {}, nullptr), fresh)
          << (run ? run->guide_id : "no run");
    }
  }
}

}  // namespace
