/*
 * Checks guide validation, the publish and unpublish classifiers, and the migration of older
 * guides to FormBoxes with edges. Small builders make steps and edges; messages() runs
 * validate_flow_guide against a fixed set of known fields, and the tables compare the complete
 * message list in order, so a message added, lost or moved fails a case. Migration tests compare
 * whole guides. Seeded random guides then check that migrating twice changes nothing further, and
 * that path bounds read from a prebuilt graph equal those computed from the guide.
 */
#include "definition_kernel/engine/guide.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "definition_kernel/engine/flow_graph.hpp"
#include "definition_kernel/engine/path_bounds.hpp"

// Fixtures name only the members that matter.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace definition_kernel {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

FlowStep box(CollectFields fields) {
  return FlowStep{std::move(fields)};
}
// A FormBox that collects a known field, so that it gives no message of its own.
FlowStep form(std::string id) {
  return box({.id = std::move(id), .fields = {"qty"}});
}
// The two legacy step kinds come from here and from apply_change: validation reports them and
// migration removes them. Neither counts as a FormBox, even when its id is used by an edge or a
// layout.
FlowStep decide(std::string id) {
  return FlowStep{DecideNextStep{.id = std::move(id)}};
}
FlowStep apply_change(std::string id) {
  return FlowStep{ApplySubjectChange{.id = std::move(id)}};
}
// Leaves the kind unset and so relies on FlowEdge defaulting to an always edge.
FlowEdge always(std::string from, std::string to) {
  return {.from = std::move(from), .to = std::move(to)};
}
FlowEdge choice(std::string from, std::string to, std::optional<std::string> label = std::nullopt) {
  return {
      .from = std::move(from), .to = std::move(to), .kind = FlowEdgeKind::Choice, .label = std::move(label)};
}
// Validation looks a ref up among the known fields when the process is "self" and the flow is ""
// or "*". The refs to other processes or flows in these tables draw no message.
KnownRef ref(std::string process, std::string flow, std::string field) {
  return {.process = std::move(process), .flow = std::move(flow), .field = std::move(field)};
}
FormBoxTrigger trigger(std::string definition_id, FormBoxTriggerMode mode = FormBoxTriggerMode::OneWay) {
  return {.definitionId = std::move(definition_id), .mode = mode};
}

// Field ids outside this set count as unknown. Matching is exact, so "Qty" and "price " are
// unknown too.
const KnownFieldIds known = {"qty", "price"};

// Returns the messages in the order validation gives them. It also checks that each issue's path
// is the guide id as written, spaces included. That check has to be an EXPECT, since gtest's
// ASSERT macros cannot be used in a function that returns a value.
std::vector<std::string> messages(const FlowGuide& guide) {
  std::vector<std::string> out;
  for (const GuideIssue& issue : validate_flow_guide(guide, known)) {
    EXPECT_EQ(issue.path, guide.id);
    out.push_back(issue.message);
  }
  return out;
}

struct PassCase {
  int number;  // the message the case is about
  FlowGuide guide;
  // The complete list, including messages from other passes that the guide sets off as a side
  // effect.
  std::vector<std::string> expected;
};

// The number is just printed on failure to tell the cases apart; nothing compares it with the
// messages.
void expect_cases(const std::vector<PassCase>& cases) {
  for (const PassCase& c : cases) {
    EXPECT_THAT(messages(c.guide), ElementsAreArray(c.expected)) << "message " << c.number;
  }
}

// A missing id and an empty one both count as missing, but later messages name the box
// differently: 'step[0]' when there is no id and '' when it is empty. The index counts steps of
// every kind, so a FormBox after two legacy steps is step[2]. Empty field names are passed over.
TEST(GuideValidation, StepsPass) {
  expect_cases({
      {1,
       {.id = "g", .steps = {decide("d1"), form("a")}},
       {"step[0] uses legacy decide-next-step; migrate to FormBox + edges (ADR-0033)"}},
      {2,
       {.id = "g", .steps = {form("a"), apply_change("s1")}},
       {"step[1] uses legacy apply-subject-change; migrate to FormBox + edges (ADR-0033)"}},
      {3,
       {.id = "g", .steps = {decide("d"), apply_change("s"), box({.fields = {"qty"}})}},
       {"step[0] uses legacy decide-next-step; migrate to FormBox + edges (ADR-0033)",
        "step[1] uses legacy apply-subject-change; migrate to FormBox + edges (ADR-0033)",
        "FormBox step[2] is missing a stable id"}},
      {3,
       {.id = "g", .steps = {box({.id = "", .fields = {"nope"}})}},
       {"FormBox step[0] is missing a stable id", "FormBox '' references unknown field 'nope'"}},
      {4,
       {.id = "g", .steps = {box({.fields = {"qty", "", "Qty", "price "}})}},
       {"FormBox step[0] is missing a stable id", "FormBox 'step[0]' references unknown field 'Qty'",
        "FormBox 'step[0]' references unknown field 'price '"}},
      {5,
       {.id = "g",
        .steps = {box({.id = "a"}), box({.id = "b", .role = "System (Unpublish)"}),
                  box({.id = "c", .label = "publishing"}), box({.id = "d", .role = " system"})}},
       {"FormBox 'a' must collect at least one field (or display-only field)",
        "FormBox 'b' must collect at least one field (or display-only field)",
        "FormBox 'c' must collect at least one field (or display-only field)",
        "FormBox 'd' must collect at least one field (or display-only field)",
        "FormBox 'd' role ' system' is not declared in flowGuide.roles"}},
      {5,
       {.id = "g",
        .steps = {box({.id = "p", .label = "  pUBLISH order "}), box({.id = "q", .role = "\u00a0System "}),
                  box({.id = "r", .publish = true}), box({.id = "s", .unpublish = true}),
                  box({.id = "t", .label = "Unpublish"}), box({.id = "u", .show = {ref("other", "", "x")}})}},
       {}},
      {6,
       {.id = "g",
        .steps = {box({.id = "a",
                       .show = {ref("self", "", "nope"), ref(" self ", " * ", "gone"), ref("other", "", "x"),
                                ref("self", "g2", "x"), ref("self", "*", ""), ref("self", "", "qty"),
                                ref("Self", "", "x")}})}},
       {"FormBox 'a' show references unknown field 'nope'",
        "FormBox 'a' show references unknown field 'gone'"}},
      {7,
       {.id = "g",
        .steps = {box({.id = "a",
                       .fields = {"qty"},
                       .prefill = {{.target = "nope", .from = ref("self", "", "gone")},
                                   {.target = "", .from = ref("other", "", "x")},
                                   {.target = "qty", .from = ref("self", "*", "price")}}})}},
       {"FormBox 'a' prefill target unknown field 'nope'", "FormBox 'a' prefill from unknown field 'gone'"}},
  });
}

// Each repeat after the first is reported, so three boxes named a give two messages. A legacy step
// that shares an id with a box is no duplicate, and empty ids are reported as missing rather than
// as duplicates of each other.
TEST(GuideValidation, DuplicateIdsPass) {
  expect_cases({
      {9,
       {.id = "g", .steps = {form("a"), form("b"), form("a"), decide("b"), form("a")}},
       {"step[3] uses legacy decide-next-step; migrate to FormBox + edges (ADR-0033)",
        "duplicate FormBox id 'a'", "duplicate FormBox id 'a'"}},
      {9,
       {.id = "g", .steps = {box({.id = "", .fields = {"qty"}}), box({.id = "", .fields = {"qty"}})}},
       {"FormBox step[0] is missing a stable id", "FormBox step[1] is missing a stable id"}},
  });
}

// Edge ends must be FormBox ids, so d1 is unknown although a legacy step has that id. For each
// edge the source is reported before the target: "x" to "y" gives two messages in that order. An
// empty target is unknown as well.
TEST(GuideValidation, EdgesPass) {
  expect_cases({
      {10,
       {.id = "g",
        .steps = {decide("d1"), form("a")},
        .edges = {always("a", "a"), choice("d1", "a"), always("x", "y"), choice("a", "")}},
       {"step[0] uses legacy decide-next-step; migrate to FormBox + edges (ADR-0033)",
        "edge from unknown FormBox 'd1'", "edge from unknown FormBox 'x'", "edge to unknown FormBox 'y'",
        "edge to unknown FormBox ''"}},
  });
}

// Names in a pair are trimmed before each check, so " a " and "a" are the same role and "\t" is
// empty. A pair that fails the empty or same-role check is not looked at further: the undeclared b
// in the first pair draws no message. Pairs have no direction, and a later pair repeats an earlier
// one even if its roles are undeclared.
TEST(GuideValidation, IncompatibleRolesPass) {
  // The two role checks treat the declared list differently. For pairs, the declared "Buyer "
  // matches "Buyer"; for a FormBox, the box's role is trimmed but the declared name is not, so "
  // Buyer" fails against "Buyer ". "System" needs no declaration as a FormBox role but does need
  // one inside a pair.
  expect_cases({
      {12,
       {.id = "g", .incompatibleRoles = {{"", "b"}, {" a", "\t"}}},
       {"incompatibleRoles[0] has an empty role name", "incompatibleRoles[1] has an empty role name"}},
      {13,
       {.id = "g", .incompatibleRoles = {{" a ", "a"}}},
       {"incompatibleRoles[0] roles must be different ('a')"}},
      {14,
       {.id = "g",
        .roles = {"a", "Buyer "},
        .incompatibleRoles = {{"zz", " a"}, {"Buyer", "yy"}},
        .steps = {box({.id = "b1", .fields = {"qty"}, .role = " Buyer"})}},
       {"incompatibleRoles[0] role 'zz' is not declared in flowGuide.roles",
        "incompatibleRoles[1] role 'yy' is not declared in flowGuide.roles",
        "FormBox 'b1' role ' Buyer' is not declared in flowGuide.roles"}},
      {14,
       {.id = "g",
        .incompatibleRoles = {{"System", "x"}},
        .steps = {box({.id = "b1", .fields = {"qty"}, .role = "System"})}},
       {"incompatibleRoles[0] role 'System' is not declared in flowGuide.roles",
        "incompatibleRoles[0] role 'x' is not declared in flowGuide.roles"}},
      {15,
       {.id = "g", .roles = {"a", "b"}, .incompatibleRoles = {{"a", "b"}, {" b", "a "}, {"a", "b"}}},
       {"incompatibleRoles[1] duplicates pair 'b' / 'a'", "incompatibleRoles[2] duplicates pair 'a' / 'b'"}},
      {15,
       {.id = "g", .roles = {"a"}, .incompatibleRoles = {{"a", "q"}, {"q", "a"}}},
       {"incompatibleRoles[0] role 'q' is not declared in flowGuide.roles",
        "incompatibleRoles[1] role 'q' is not declared in flowGuide.roles",
        "incompatibleRoles[1] duplicates pair 'q' / 'a'"}},
  });
}

// In these messages a box without an id is called '?', not 'step[n]'. The strategy must match
// exactly, with neither trimming nor a change of case, so "Direct" and " deferred" are unknown. It
// is checked even on a box that has no role.
TEST(GuideValidation, RoleAndStrategyChecks) {
  expect_cases({
      {16,
       {.id = "g",
        .steps = {box({.id = "a", .fields = {"qty"}, .role = " "}), box({.fields = {"qty"}, .role = ""})}},
       {"FormBox step[1] is missing a stable id", "FormBox 'a' has empty role",
        "FormBox '?' has empty role"}},
      {17,
       {.id = "g",
        .roles = {"Buyer ", "Seller"},
        .steps = {box({.fields = {"qty"}, .role = "Buyer"}),
                  box({.id = "s", .fields = {"qty"}, .role = " Seller "}),
                  box({.id = "t", .fields = {"qty"}, .role = "System (Unpublish)"})}},
       {"FormBox step[0] is missing a stable id",
        "FormBox '?' role 'Buyer' is not declared in flowGuide.roles"}},
      {19,
       {.id = "g",
        .steps = {box({.id = "a", .fields = {"qty"}, .assignmentStrategy = "Direct"}),
                  box({.id = "b", .fields = {"qty"}, .assignmentStrategy = "offer-all"}),
                  box({.fields = {"qty"}, .assignmentStrategy = " deferred"})}},
       {"FormBox step[2] is missing a stable id", "FormBox 'a' unknown assignmentStrategy 'Direct'",
        "FormBox '?' unknown assignmentStrategy ' deferred'"}},
  });
}

// The message arises when a publish or unpublish box without fields has a System role and Continue
// would still need a pick. With the default minimum, one always edge is enough; with chooseMin 2
// that edge covers one of two paths, so a pick is still needed. Collecting a field, having a role
// such as Seller, or not being a publish step because the label starts with "Edit" avoids the
// message.
TEST(GuideValidation, SystemRoleOnChoice) {
  // Sets the id to "p" in one place, because the edges and the expected message both refer to that
  // name.
  const auto publish_box = [](CollectFields fields) {
    fields.id = "p";
    return box(std::move(fields));
  };
  const std::vector<FlowEdge> two_choices = {choice("p", "x"), choice("p", "y")};
  // These boxes exist so that edges to x and y do not add unknown-FormBox messages of their own.
  const std::vector<FlowStep> targets = {form("x"), form("y")};
  const auto guide = [&](FlowStep p, std::vector<FlowEdge> edges) {
    // "Seller" is declared for the one case that uses it; otherwise that case would give an
    // undeclared role message.
    FlowGuide g{.id = "g", .roles = {"Seller"}, .steps = {std::move(p)}, .edges = std::move(edges)};
    g.steps.insert(g.steps.end(), targets.begin(), targets.end());
    return g;
  };
  const std::string stuck = "FormBox 'p' requires a Choice pick on Continue and must use a non-System role";
  expect_cases({
      {18, guide(publish_box({.role = "System", .publish = true}), two_choices), {stuck}},
      {18, guide(publish_box({.label = " Publish now", .role = " System "}), two_choices), {stuck}},
      // the role "System (Unpublish)" marks an Unpublish step but does not excuse an empty FormBox
      {18,
       guide(publish_box({.role = "System (Unpublish)"}), two_choices),
       {"FormBox 'p' must collect at least one field (or display-only field)", stuck}},
      {18, guide(publish_box({.label = "unpublish", .role = "System"}), two_choices), {stuck}},
      // an "always" edge out already makes the one path a Continue needs
      {18, guide(publish_box({.role = "System", .publish = true}), {always("p", "x"), choice("p", "y")}), {}},
      {18,
       guide(publish_box({.role = "System", .publish = true, .chooseMin = 2}),
             {always("p", "x"), choice("p", "y")}),
       {stuck}},
      {18, guide(publish_box({.role = "Seller", .publish = true}), two_choices), {}},
      {18, guide(publish_box({.fields = {"qty"}, .role = "System"}), two_choices), {}},
      {18, guide(publish_box({.label = "Edit", .role = "System", .publish = true}), two_choices), {}},
      {18, guide(publish_box({.role = "System", .publish = true}), {choice("p", "p")}), {}},
  });
}

TEST(GuideValidation, JoinAmounts) {
  // The case sets the amounts on j, and the helper adds the id and a field so that j gives no
  // messages about those. Boxes a, b and c are there in each guide, whether or not they have
  // edges.
  const auto join = [](CollectFields j, std::vector<FlowEdge> edges) {
    j.id = "j";
    j.fields = {"qty"};
    return FlowGuide{
        .id = "g", .steps = {form("a"), form("b"), form("c"), box(std::move(j))}, .edges = std::move(edges)};
  };
  // Two inbound edges give j the allowed range 1 to 2 for either amount.
  const std::vector<FlowEdge> two_always = {always("a", "j"), always("b", "j")};
  // With choice edges alone, a cancelAmount of 1 strands no always edge, which lets message 22
  // appear by itself.
  const std::vector<FlowEdge> three_choice = {choice("a", "j"), choice("b", "j"), choice("c", "j")};
  // Self-loops are not inbound paths: in the third case j has one real inbound edge, so even
  // continueAmount 0 is accepted. A cancelAmount of 0 is reported as out of range and then treated
  // as 1, which is why the second message says 1. In the last case a's always edge and one pick by
  // b can both reach j, so an amount of 2 is attainable and just the unknown targets are reported.
  expect_cases({
      {20,
       join({.continueAmount = 3}, two_always),
       {"FormBox 'j' continueAmount 3 is outside 1\u2026"
        "2"}},
      {20,
       join({.continueAmount = 0}, two_always),
       {"FormBox 'j' continueAmount 0 is outside 1\u2026"
        "2"}},
      {20, join({.continueAmount = 0}, {always("a", "j"), always("j", "j"), choice("j", "j")}), {}},
      {21,
       join({.cancelAmount = 0}, two_always),
       {"FormBox 'j' cancelAmount 0 is outside 1\u2026"
        "2",
        "FormBox 'j' cancelAmount 1 leaves Always inbound edges unreachable (alwaysInCount=2)"}},
      {21,
       join({.cancelAmount = 9}, two_always),
       {"FormBox 'j' cancelAmount 9 is outside 1\u2026"
        "2"}},
      {22,
       join({.continueAmount = 2, .cancelAmount = 1}, three_choice),
       {"FormBox 'j' continueAmount 2 is greater than cancelAmount 1"}},
      {23,
       join({.cancelAmount = 1}, two_always),
       {"FormBox 'j' cancelAmount 1 leaves Always inbound edges unreachable (alwaysInCount=2)"}},
      // a source with two choice edges to the join but room for one pick delivers one path
      {24,
       FlowGuide{.id = "g",
                 .steps = {box({.id = "a", .fields = {"qty"}, .chooseMax = 1}),
                           box({.id = "j", .fields = {"qty"}, .continueAmount = 2, .cancelAmount = 2})},
                 .edges = {choice("a", "j"), choice("a", "j")}},
       {"FormBox 'j' continueAmount 2 exceeds maximum co-activatable inbounds (1)"}},
      {24,
       join({.continueAmount = 2, .cancelAmount = 2},
            {always("a", "j"), choice("b", "j"), choice("b", "x"), choice("b", "y")}),
       {"edge to unknown FormBox 'x'", "edge to unknown FormBox 'y'"}},
  });
}

TEST(GuideValidation, Triggers) {
  using enum FormBoxTriggerMode;
  expect_cases({
      {25,
       {.id = "g",
        .steps = {box({.id = "a",
                       .fields = {"qty"},
                       .triggers = {trigger(" ", Wait), trigger("  bad ", Wait),
                                    trigger(" @v/x@1.0.0 ", Wait), trigger("@v/x@1.x.y")}})}},
       {"FormBox 'a' trigger[0] missing definitionId",
        "FormBox 'a' trigger[1] definitionId '  bad ' is not a package id",
        "FormBox 'a' trigger[3] definitionId '@v/x@1.x.y' is not a package id",
        "FormBox 'a' may have at most one wait-mode trigger (has 3)"}},
      {27,
       {.id = "g",
        .steps = {box(
            {.id = "a", .fields = {"qty"}, .triggers = {trigger("@v/x@1", Wait), trigger("@v/y@2")}})}},
       {}},
      // triggers of a FormBox without id are not examined, those of an empty id are
      {25,
       {.id = "g",
        .steps = {box({.fields = {"qty"}, .triggers = {trigger("")}}),
                  box({.id = "", .fields = {"qty"}, .triggers = {trigger("")}})}},
       {"FormBox step[0] is missing a stable id", "FormBox step[1] is missing a stable id",
        "FormBox '' trigger[0] missing definitionId"}},
  });
}

TEST(GuideValidation, LayoutPass) {
  // The entries are deliberately out of order: the messages come sorted by key, with '' before 'B'
  // before 'zz'. A field entry is checked twice, for its own id and for its stepId, so "nope"
  // gives two messages. "price" points at d, which is a legacy step and not a FormBox.
  FlowGuideLayout layout{
      .steps = {{"a", {}}, {"zz", {}}, {"B", {}}, {"", {}}},
      .fields = {{"qty", {.stepId = "a"}}, {"nope", {.stepId = "zz"}}, {"price", {.stepId = "d"}}}};
  expect_cases({
      {28,
       {.id = "g", .steps = {form("a"), decide("d")}, .layout = layout},
       {"step[1] uses legacy decide-next-step; migrate to FormBox + edges (ADR-0033)",
        "layout.steps references unknown FormBox ''", "layout.steps references unknown FormBox 'B'",
        "layout.steps references unknown FormBox 'zz'", "layout.fields references unknown field 'nope'",
        "layout.fields 'nope' references unknown FormBox 'zz'",
        "layout.fields 'price' references unknown FormBox 'd'"}},
      {28, {.id = "g", .steps = {form("a")}, .layout = FlowGuideLayout{}}, {}},
  });
}

// One guide that trips every pass, checked as the exact ordered list.
TEST(GuideValidation, ComposedGuideKeepsPassOrder) {
  using enum FormBoxTriggerMode;
  // The box without an id is 'step[2]' in the field message and '?' in the role message. Box j has
  // always edges from a and e, so 3 lies outside 1 to 2, exceeds the cancelAmount of 1, and that 1
  // in turn strands the two always edges. The role "Buyer" fails because the list declares "Buyer
  // ".
  const FlowGuide guide{
      .id = " Guide 1 ",
      .roles = {"Buyer ", "Seller"},
      .incompatibleRoles = {{"Seller", "Buyer"}, {"Buyer", "Nobody"}, {" Buyer", "Seller "}},
      .steps = {decide("d1"),
                box({.id = "a",
                     .fields = {"qty"},
                     .role = "Seller",
                     .triggers = {trigger("", Wait), trigger("x", Wait)}}),
                box({.fields = {"qty", "weight"}, .role = "Buyer"}),
                box({.id = "j", .fields = {"price"}, .continueAmount = 3, .cancelAmount = 1}),
                box({.id = "p", .label = "Publish", .role = "System"}), box({.id = "e"}),
                box({.id = "a", .fields = {"qty"}, .assignmentStrategy = "round-robin"})},
      .edges = {always("a", "j"), always("e", "j"), choice("p", "a"), choice("p", "e"), always("a", "d1")},
      .layout = FlowGuideLayout{.steps = {{"d1", {}}}}};
  // The order is steps, duplicate ids, edges, role pairs, triggers, FormBox roles, join amounts,
  // the System role check, strategies and layout. It does not follow the case numbers used above:
  // the trigger messages (25) come before the role messages (16 and 17).
  EXPECT_THAT(
      messages(guide),
      ElementsAre("step[0] uses legacy decide-next-step; migrate to FormBox + edges (ADR-0033)",
                  "FormBox step[2] is missing a stable id",
                  "FormBox 'step[2]' references unknown field 'weight'",
                  "FormBox 'e' must collect at least one field (or display-only field)",
                  "duplicate FormBox id 'a'", "edge to unknown FormBox 'd1'",
                  "incompatibleRoles[1] role 'Nobody' is not declared in flowGuide.roles",
                  "incompatibleRoles[2] duplicates pair 'Buyer' / 'Seller'",
                  "FormBox 'a' trigger[0] missing definitionId",
                  "FormBox 'a' trigger[1] definitionId 'x' is not a package id",
                  "FormBox 'a' may have at most one wait-mode trigger (has 2)",
                  "FormBox '?' role 'Buyer' is not declared in flowGuide.roles",
                  "FormBox 'j' continueAmount 3 is outside 1\u2026"
                  "2",
                  "FormBox 'j' continueAmount 3 is greater than cancelAmount 1",
                  "FormBox 'j' cancelAmount 1 leaves Always inbound edges unreachable (alwaysInCount=2)",
                  "FormBox 'p' requires a Choice pick on Continue and must use a non-System role",
                  "FormBox 'a' unknown assignmentStrategy 'round-robin'",
                  "layout.steps references unknown FormBox 'd1'"));
}

// Here the known ids come from the thing itself, its fields plus its create affordances.
// "new-order" is therefore accepted in a box's fields, while "price" is unknown although the
// shared set above has it. Issues come guide by guide, each with its guide's id as the path.
TEST(GuideValidation, ThingGuidesUseFieldsAndCreateAffordances) {
  ThingTypeVersion thing{
      .id = "@v/t@1.0.0",
      .fields = {{.fieldId = "qty"}},
      .create_affordances = {{.id = "new-order"}},
      .flowGuides = {{.id = "one", .steps = {box({.id = "a", .fields = {"qty", "new-order", "price"}})}},
                     {.id = "two", .steps = {decide("d")}}}};
  EXPECT_THAT(
      validate_thing_guides(thing),
      ElementsAre(
          GuideIssue{"one", "FormBox 'a' references unknown field 'price'"},
          GuideIssue{"two", "step[0] uses legacy decide-next-step; migrate to FormBox + edges (ADR-0033)"}));
  EXPECT_THAT(validate_thing_guides(ThingTypeVersion{.id = "@v/t@1.0.0"}), IsEmpty());
}

// A pairing issue belongs to a field of the thing and not to a guide, so its path is empty.
TEST(GuideValidation, BalancePairingIssuesComeLast) {
  const ThingTypeVersion thing{
      .id = "@v/t@1.0.0",
      .fields = {{.fieldId = "qty", .rules = {{.rule = "balances-with", .field = "gone"}}}},
      .flowGuides = {{.id = "one", .steps = {decide("d")}}}};
  EXPECT_THAT(
      validate_thing_guides(thing),
      ElementsAre(
          GuideIssue{"one", "step[0] uses legacy decide-next-step; migrate to FormBox + edges (ADR-0033)"},
          GuideIssue{"", "field 'qty': balances-with partner 'gone' is not a declared field"}));
  ThingTypeVersion without_guides = thing;
  // The field rules are still checked when there are no guides to walk through.
  without_guides.flowGuides.clear();
  EXPECT_THAT(
      validate_thing_guides(without_guides),
      ElementsAre(GuideIssue{"", "field 'qty': balances-with partner 'gone' is not a declared field"}));
}

TEST(GuideClassifiers, Labels) {
  struct Row {
    std::optional<std::string> label;
    bool publish;
    bool unpublish;
  };
  // The label is trimmed, including Unicode spaces such as U+3000, and its first word is compared
  // without regard to case. Only a plain space ends that word: "publish now" matches but
  // "publish\tnow" does not.
  const std::vector<Row> rows = {
      {std::nullopt, false, false},       {"", false, false},
      {" \u3000", false, false},          {"publish", true, false},
      {"  PUBLISH now", true, false},     {"\u00a0Publish\u2003", true, false},
      {"publishing", false, false},       {"publish\tnow", false, false},
      {"re publish", false, false},       {"Unpublish", false, true},
      {"unpublish listing", false, true}, {"unpublished", false, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(is_publish_form_label(row.label), row.publish) << row.label.value_or("(none)");
    EXPECT_EQ(is_unpublish_form_label(row.label), row.unpublish) << row.label.value_or("(none)");
  }
}

TEST(GuideClassifiers, PublishCollectStep) {
  struct Row {
    bool publish;
    bool unpublish;
    std::optional<std::string> role;
    std::optional<std::string> label;
    bool expected;
  };
  // The unpublish signs win here: the flag, the exact role "System (Unpublish)" after trimming, or
  // a label starting with "Unpublish" each give false, even against a publish flag or label. A
  // label whose first word is "edit" or "details" also cancels the flag, while "editor" does not.
  // With none of these, either the flag or a publish label is enough.
  const std::vector<Row> rows = {
      {true, false, std::nullopt, std::nullopt, true},
      {false, false, std::nullopt, "publish", true},
      {false, false, "Seller", "PUBLISH now", true},
      {false, false, std::nullopt, "publishing", false},
      {false, false, std::nullopt, std::nullopt, false},
      {true, true, std::nullopt, std::nullopt, false},
      {true, false, std::nullopt, "Unpublish", false},
      {false, false, " System (Unpublish) ", "Publish", false},
      {true, false, "system (unpublish)", std::nullopt, true},
      {true, false, std::nullopt, "Edit publish", false},
      {true, false, std::nullopt, " details", false},
      {true, false, std::nullopt, "editor", true},
      {false, false, "System", "Publish", true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(is_publish_collect_step(row.publish, row.unpublish, row.role, row.label), row.expected)
        << row.publish << row.unpublish << " " << row.role.value_or("(none)") << " "
        << row.label.value_or("(none)");
  }
}

TEST(GuideMigration, CurrentGuidesComeBackUnchanged) {
  // Each box has an id and either content or a marker, so the guide counts as current and is
  // returned as it stands. That includes the choice self-loop, the edge from the unknown "zz" and
  // the layout, which a rebuild would drop. An empty id counts as an id here.
  const FlowGuide current{
      .id = "g",
      .label = "Order",
      .steps = {form("a"), box({.id = "b", .show = {ref("self", "", "qty")}}),
                box({.id = "p", .label = " publish "}), box({.id = "q", .publish = true}),
                box({.id = "r", .role = " System"}), box({.id = "u", .label = "Unpublish"}),
                box({.id = "v", .unpublish = true}), box({.id = "", .fields = {"qty"}})},
      .edges = {choice("a", "a"), always("zz", "a")},
      .layout = FlowGuideLayout{.steps = {{"a", {.x = 1, .y = 2}}}}};
  EXPECT_EQ(migrate_guide_to_formboxes(current), current);
  // A guide with no steps at all is current too. It does not gain the "confirm" box that a guide
  // with nothing but legacy steps receives.
  const FlowGuide empty{.id = "g", .layout = FlowGuideLayout{}};
  EXPECT_EQ(migrate_guide_to_formboxes(empty), empty);
}

TEST(GuideMigration, EmptyFormBoxWithoutMarkerRebuildsTheGuide) {
  // Box b has no fields, no show and no marker, since the role "System (Unpublish)" is not one.
  // That alone causes the rebuild, although there is no legacy step.
  const FlowGuide guide{
      .id = "g",
      .label = "L",
      .roles = {"Seller"},
      .incompatibleRoles = {{"a", "b"}},
      .steps = {box({.id = "a", .fields = {"qty"}, .chooseMax = 1}),
                box({.id = "b", .role = "System (Unpublish)"})},
      .edges = {choice("b", "b"), always("b", "b"), choice("a", "b", "go"), always("a", "b")},
      .layout = FlowGuideLayout{.steps = {{"a", {}}}}};
  // The rebuild puts the always links between neighbouring boxes first and then the guide's own
  // edges. The choice self-loop is dropped, the always self-loop stays, and the last edge goes
  // because the chain already has it. Steps, label and roles are kept, and the layout is cleared.
  const FlowGuide expected{.id = "g",
                           .label = "L",
                           .roles = {"Seller"},
                           .incompatibleRoles = {{"a", "b"}},
                           .steps = guide.steps,
                           .edges = {always("a", "b"), always("b", "b"), choice("a", "b", "go")}};
  EXPECT_EQ(migrate_guide_to_formboxes(guide), expected);
}

TEST(GuideMigration, LegacyStepsAreRemovedAndIdlessBoxesNamed) {
  const FlowGuide guide{
      .id = "g",
      .steps = {decide("d1"), form("a"), box({.fields = {"price"}, .role = "Buyer"}),
                box({.show = {ref("self", "", "qty")}}), apply_change("s1")},
      .edges = {always("d1", "a"), choice("form-1", "form-2", "next"), always("a", "form-1"),
                choice("a", "form-1"), choice("form-2", "form-2"), always("form-2", "s1"),
                choice("form-1", "form-2", "again"), always("form-2", "a")}};
  const FlowGuide migrated = migrate_guide_to_formboxes(guide);
  // Generated numbers count the boxes that lack an id, not step positions. Edges may already use
  // those names: "form-1" and "form-2" refer to the boxes once they are named.
  EXPECT_EQ(migrated.steps,
            (std::vector<FlowStep>{form("a"), box({.id = "form-1", .fields = {"price"}, .role = "Buyer"}),
                                   box({.id = "form-2", .show = {ref("self", "", "qty")}})}));
  // After the two chain links, edges that touch d1 or s1 are gone. The always edge from a to
  // form-1 repeats the chain, while the choice between the same boxes stays because its kind
  // differs. The label is not part of that comparison, so "again" is dropped as a repeat of
  // "next".
  EXPECT_EQ(migrated.edges, (std::vector<FlowEdge>{always("a", "form-1"), always("form-1", "form-2"),
                                                   choice("form-1", "form-2", "next"), choice("a", "form-1"),
                                                   always("form-2", "a")}));
  EXPECT_EQ(migrated.layout, std::nullopt);
}

TEST(GuideMigration, GuideWithoutFormBoxesGetsConfirm) {
  // The new box is named "confirm" and takes the guide's label, or "Confirm" when there is none.
  // Edges that already name "confirm" go through the usual filter, which leaves just the always
  // self-loop.
  const FlowGuide labelled{.id = "g",
                           .label = "Close order",
                           .steps = {decide("d1"), apply_change("s1")},
                           .edges = {always("d1", "s1"), choice("confirm", "confirm"),
                                     always("confirm", "confirm"), always("confirm", "d1")}};
  const FlowGuide migrated = migrate_guide_to_formboxes(labelled);
  EXPECT_EQ(migrated.steps, (std::vector<FlowStep>{box({.id = "confirm", .label = "Close order"})}));
  EXPECT_EQ(migrated.edges, (std::vector<FlowEdge>{always("confirm", "confirm")}));
  EXPECT_EQ(migrate_guide_to_formboxes(FlowGuide{.id = "g", .steps = {decide("d1")}}).steps,
            (std::vector<FlowStep>{box({.id = "confirm", .label = "Confirm"})}));
}

TEST(GuideMigration, GeneratedIdMayCollideAndValidationReportsIt) {
  // Naming does not avoid ids in use, so the box without an id also becomes "form-1" and the chain
  // link runs from that id to itself. Validation is what brings the clash to light.
  const FlowGuide guide{.id = "g", .steps = {form("form-1"), box({.fields = {"qty"}}), decide("d")}};
  const FlowGuide migrated = migrate_guide_to_formboxes(guide);
  EXPECT_EQ(migrated.steps, (std::vector<FlowStep>{form("form-1"), form("form-1")}));
  EXPECT_EQ(migrated.edges, (std::vector<FlowEdge>{always("form-1", "form-1")}));
  EXPECT_THAT(messages(migrated), ElementsAre("duplicate FormBox id 'form-1'"));
}

// n FormBoxes give n - 1 chain links even when shared ids make two links alike; only the guide's own
// edges are dropped as repeats.
TEST(GuideMigration, ChainLinksEveryNeighbouringPair) {
  const FlowGuide guide{.id = "g",
                        .steps = {form("x"), form("y"), form("x"), form("y"), box({.fields = {"qty"}})},
                        .edges = {always("x", "y"), choice("x", "y"), choice("x", "y")}};
  // Five boxes give four links, with x to y appearing twice. The guide's always edge matches a
  // link and is dropped, and its two equal choices become one.
  EXPECT_EQ(migrate_guide_to_formboxes(guide).edges,
            (std::vector<FlowEdge>{always("x", "y"), always("y", "x"), always("x", "y"),
                                   always("y", "form-1"), choice("x", "y")}));
}

TEST(GuideMigration, ThingGuidesMigrateOneByOne) {
  const FlowGuide current{.id = "one", .steps = {form("a")}, .layout = FlowGuideLayout{}};
  const ThingTypeVersion thing{.id = "@v/t@1.0.0",
                               .fields = {{.fieldId = "qty", .label = "Quantity"}},
                               .capabilities = {{.capability = "stock", .params = {{"unit", "kg"}}}},
                               .create_affordances = {{.id = "new"}},
                               .flowGuides = {current, {.id = "two", .steps = {decide("d")}}},
                               .label = "Thing",
                               .appearance = ThingAppearance{.title = {"qty"}}};
  // Starting from a copy and replacing one guide makes the comparison cover the other members as
  // well, so a migration that lost the capabilities or the appearance would fail. Guide "one" is
  // current and keeps its empty layout.
  ThingTypeVersion expected = thing;
  expected.flowGuides[1] = FlowGuide{.id = "two", .steps = {box({.id = "confirm", .label = "Confirm"})}};
  EXPECT_EQ(migrate_thing_guides(thing), expected);
}

// Small random guides of every step kind, with edges between any of their ids and a few unknown ones.
FlowGuide random_guide(std::mt19937& rng) {
  // "form-1" provokes clashes with generated names, and "" covers empty ids. Edges draw from the
  // same list, whether or not a step with that id was made.
  const std::vector<std::string> ids = {"a", "b", "c", "form-1", "", "d"};
  // Gives an index from 0 to n - 1. n must be at least 1, because n - 1 would wrap around for
  // zero.
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  // Empty half of the time, otherwise 0 to 3, so zero and a minimum above the maximum both occur.
  const auto maybe = [&] { return pick(2) ? std::optional<std::uint32_t>(pick(4)) : std::nullopt; };
  FlowGuide guide{.id = "g", .label = pick(2) ? std::optional<std::string>("L") : std::nullopt};
  for (std::size_t n = pick(6); n > 0; --n) {
    // One step in three has no id. The others may repeat an id, since each is drawn independently.
    std::optional<std::string> id = pick(3) ? std::optional(ids[pick(ids.size())]) : std::nullopt;
    switch (pick(4)) {
      case 0:
        guide.steps.push_back(FlowStep{DecideNextStep{.id = id}});
        break;
      case 1:
        // A box without content: "System" marks it as complete, while "Buyer" leaves it in need of
        // a rebuild.
        guide.steps.push_back(box({.id = id, .role = pick(2) ? "System" : "Buyer"}));
        break;
      default:
        guide.steps.push_back(box(
            {.id = id, .fields = {"qty"}, .chooseMin = maybe(), .chooseMax = maybe(), .continueAmount = 2}));
        break;
    }
  }
  for (std::size_t n = pick(12); n > 0; --n) {
    FlowEdge edge{.from = ids[pick(ids.size())], .to = ids[pick(ids.size())]};
    if (pick(2)) edge.kind = FlowEdgeKind::Choice;
    guide.edges.push_back(edge);
  }
  // "zz" is not among the ids above, so this layout always has an entry that matches no step.
  if (pick(2)) guide.layout = FlowGuideLayout{.steps = {{"a", {}}, {"zz", {}}}};
  return guide;
}

TEST(GuideMigration, MigrationIsIdempotent) {
  // The fixed seed repeats the same guides on each run with the same standard library, so the
  // printed number finds a failing guide again. Another library may map the generator's output to
  // other picks.
  std::mt19937 rng(7);
  for (int i = 0; i < 500; ++i) {
    const FlowGuide guide = random_guide(rng);
    const FlowGuide once = migrate_guide_to_formboxes(guide);
    // The second call does not always return early. An empty box without a marker stays as it is,
    // so such a guide is rebuilt again, and the result is equal only because the chain is laid in
    // the same order and the earlier links are dropped as repeats.
    EXPECT_EQ(migrate_guide_to_formboxes(once), once) << "guide " << i;
    // Whatever else is wrong with it, a migrated guide has no legacy steps left.
    for (const GuideIssue& issue : validate_flow_guide(once, known)) {
      // Finds legacy messages by that word, so a rewording of them in validation has to be carried
      // over here or the check would pass without testing anything.
      EXPECT_FALSE(issue.message.contains("legacy")) << issue.message;
    }
  }
}

// Validation reads bounds from a graph built once; they must be the ones a run uses.
TEST(GuideValidation, GraphBoundsAgreeWithRunBounds) {
  std::mt19937 rng(11);
  for (int i = 0; i < 300; ++i) {
    const FlowGuide guide = random_guide(rng);
    const FlowGraph graph(guide);
    for (std::size_t n = 0; n < graph.node_count(); ++n) {
      const std::string_view id = graph.id(static_cast<FlowGraph::Node>(n));
      // One side looks the box up by its node in the graph, the other by its id in the guide. The
      // random chooseMin, chooseMax and continueAmount values feed both.
      EXPECT_EQ(path_bounds(graph, static_cast<FlowGraph::Node>(n)), path_bounds(guide, id))
          << i << " " << id;
    }
  }
}

}  // namespace
}  // namespace definition_kernel
