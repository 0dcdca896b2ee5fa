/*
 * Drives sessions through the command router and checks both the reply and the session kept in
 * AppState. session_start returns the id that the later commands pass back. session_stage tries
 * patches without keeping them, session_apply takes a decision and moves the form boxes on, and
 * session_resolve_wait completes a box parked by a wait trigger. Forms are often compared as raw
 * text, because key order and the spelling of numbers are part of what is checked.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dodozir_avezedi_vid/app_state.hpp"
#include "platform/fs.hpp"
#include "platform/json_text.hpp"
#include "test_support.hpp"

namespace {

using ::testing::HasSubstr;
using nlohmann::json;
using test_support::route;
namespace fs = std::filesystem;

// A thing type whose FormBox "a" fires a wait trigger to D and a one-way trigger, then leads to "b".
const char* wait_guide = R"({"id":"@t/wait@1.0.0",
  "fields":[{"fieldId":"n","shape":{"kind":"integer"}},
            {"fieldId":"note","shape":{"kind":"string"},"rules":[{"rule":"length","max":3,"level":"warning"}]}],
  "flowGuides":[{"id":"g","steps":[
    {"op":"collect-fields","id":"a","fields":["n","note"],
     "triggers":[{"definitionId":"D","mode":"wait","label":"Spawn"},{"definitionId":"E","mode":"oneWay"}]},
    {"op":"collect-fields","id":"b"}],
   "edges":[{"from":"a","to":"b","kind":"always"}]}]})";

// The blank trigger is appended after D and E, so the wait trigger D has already been dealt with
// when the blank one is reached.
std::string with_blank_trigger() {
  json doc = json::parse(wait_guide);
  doc["flowGuides"][0]["steps"][0]["triggers"].push_back({{"definitionId", "  "}, {"mode", "oneWay"}});
  return doc.dump();
}

struct Sessions : ::testing::Test {
  test_support::TempDir root;
  std::unique_ptr<webview_shell::StateRegistry> states = test_support::started(root.path());

  // A failed reply is recorded as a test failure and gives a null json, so the caller goes on
  // instead of parsing error text.
  json ok(const std::string& command, const std::string& args) {
    auto reply = route(*states, command, args);
    EXPECT_TRUE(reply.ok) << command << ": " << reply.text;
    return reply.ok ? json::parse(reply.text) : json();
  }
  // document is JSON text placed in the arguments unchanged, which keeps number spellings such as
  // -0.0. The reply is an array of two whose first element is the session id.
  std::string start(const std::string& document) {
    json started = ok("session_start", R"({"document":)" + document + "}");
    EXPECT_TRUE(started.is_array() && started.size() == 2);
    return started.is_array() ? started[0].get<std::string>() : "";
  }
  // ok is not checked here, so for a failing call this returns the error text. The form is left
  // unparsed so that comparisons notice key order and number spelling.
  std::string form_text(const std::string& id) {
    return route(*states, "session_form", R"({"sessionId":")" + id + R"("})").text;
  }
  // patches is inserted as JSON text, while id and decision are put between quotes without
  // escaping and so must not contain quotes or backslashes.
  std::string apply_args(const std::string& id, const std::string& decision, const std::string& patches) {
    return R"({"sessionId":")" + id + R"(","decisionId":")" + decision + R"(","patches":)" + patches + "}";
  }
  // Gives the live state that the commands work on, so tests can look at values and progress that
  // a reply does not show.
  dodozir_avezedi_vid::AppState& state() { return *states->get<dodozir_avezedi_vid::AppState>(); }
};

TEST_F(Sessions, StartGivesANewIdEachTimeAndRefusesNonThingDocuments) {
  const std::string a = start(wait_guide), b = start(wait_guide);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.size(), 36u);
  // Two sessions with different ids give identical form text, so the form does not carry the
  // session id.
  EXPECT_EQ(form_text(a), form_text(b));

  const std::pair<const char*, const char*> refused[] = {
      {R"({"document":{"id":"@t/p@1.0.0","shape":{"kind":"string"}}})", "expected a Thing type document"},
      {R"({"document":[1]})", "document must be a JSON object"},
      {R"({"document":{"id":"not an id","fields":[]}})", "Thing type 'not an id' not found in package set"},
  };
  for (const auto& [args, error] : refused) {
    auto reply = route(*states, "session_start", args);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.text, error);
  }
  // Still the two sessions from the top of the test: a refused start leaves nothing behind. The
  // check has to come before the further starts below.
  EXPECT_EQ(state().sessions.size(), 2u);

  // fieldsJson that is not an object is not an error; the session just starts with no values. An
  // object, as in the next start, fills them in.
  json listed = ok("session_start", std::string(R"({"document":)") + wait_guide + R"(,"fieldsJson":[1,2]})");
  EXPECT_TRUE(state().sessions.at(listed[0].get<std::string>()).values.empty());
  json given = ok("session_start", std::string(R"({"document":)") + wait_guide + R"(,"fieldsJson":{"n":5}})");
  EXPECT_EQ(state().sessions.at(given[0].get<std::string>()).values.at("n"), 5);
}

TEST_F(Sessions, SessionsOfOneContentShareOneDefinitionWhileItResolvesTheSame) {
  // A field of the document uses a profile that a local package file holds.
  const json uses = json::parse(R"({"id":"@t/uses@1.0.0","fields":[{"fieldId":"f","uses":"@t/prof@1.0.0"}],
    "flowGuides":[{"id":"g","steps":[{"op":"collect-fields","id":"a","fields":["f"]}]}]})");
  // Rewrites the same package file under the same id, so only the kind of the shape differs
  // between two calls.
  auto write_profile = [&](const char* kind) {
    const json profile = {{"id", "@t/prof@1.0.0"}, {"shape", {{"kind", kind}}}};
    fs::create_directories(root / "packages" / "t");
    platform::fs::replace_file(root / "packages" / "t" / "prof@1.0.0.json",
                               json({{"id", "@t/prof@1.0.0"}, {"document", profile}}).dump())
        .value();
  };
  write_profile("string");
  const std::string a = start(uses.dump()), b = start(uses.dump());
  EXPECT_EQ(state().sessions.at(a).definition, state().sessions.at(b).definition);
  // The id stays the same and only a label is added, so sharing must depend on the content and not
  // on the id alone.
  json other = uses;
  other["label"] = "Other";
  EXPECT_NE(state().sessions.at(start(other.dump())).definition, state().sessions.at(a).definition);

  // The same content resolving otherwise (the profile file was changed) gets a definition of its own.
  write_profile("integer");
  // The document text is the same as for a and b, but the profile it uses now resolves to an
  // integer. Reusing the older definition would show the wrong shape kind in the new form.
  const std::string c = start(uses.dump());
  EXPECT_NE(state().sessions.at(c).definition, state().sessions.at(a).definition);
  EXPECT_THAT(form_text(c), HasSubstr(R"("shapeKind":"integer")"));
  // The running session keeps the definition it started with, so its field still shows as text
  // after the file has changed.
  EXPECT_THAT(form_text(a), HasSubstr(R"("shapeKind":"text")"));
}

// nlohmann's own equality takes 1 and 1.0, or -0.0 and 0.0, for equal; the engine keeps them apart.
TEST_F(Sessions, SessionsShareNoDefinitionAcrossAChangeOfNumberKind) {
  // The options are joined in as text, so 0.0 and -0.0 reach session_start exactly as written.
  auto with_options = [](const std::string& options) {
    return R"({"id":"@t/num@1.0.0","fields":[{"fieldId":"f","shape":{"kind":"decimal"},"options":)" +
           options +
           R"(}],"flowGuides":[{"id":"g","steps":[{"op":"collect-fields","id":"a","fields":["f"]}]}]})";
  };
  const std::string zero = start(with_options("[0.0]"));
  // The session with 0.0 is still alive at this point, so a lookup by plain json equality would
  // hand its definition to the -0.0 document and the minus sign would be lost.
  EXPECT_THAT(form_text(start(with_options("[-0.0]"))), HasSubstr(R"("options":[-0.0])"));
  EXPECT_THAT(form_text(zero), HasSubstr(R"("options":[0.0])"));

  // A profile changed on disk from [1] to [1.0] while a session of the older one lives.
  auto write_profile = [&](const char* options) {
    const json profile = json::parse(R"({"id":"@t/prof@1.0.0","shape":{"kind":"decimal"},
                                         "rules":[{"rule":"one-of","options":)" +
                                     std::string(options) + "}]}");
    fs::create_directories(root / "packages" / "t");
    platform::fs::replace_file(root / "packages" / "t" / "prof@1.0.0.json",
                               json({{"id", "@t/prof@1.0.0"}, {"document", profile}}).dump())
        .value();
  };
  const std::string uses = R"({"id":"@t/uses@1.0.0","fields":[{"fieldId":"f","uses":"@t/prof@1.0.0"}],
    "flowGuides":[{"id":"g","steps":[{"op":"collect-fields","id":"a","fields":["f"]}]}]})";
  write_profile("[1]");
  const std::string integer = start(uses);
  write_profile("[1.0]");
  // The document text is identical in both starts, so the difference lies only in the resolved
  // profile. The older session must go on showing 1 while the new one shows 1.0.
  EXPECT_THAT(form_text(start(uses)), HasSubstr(R"("options":[1.0])"));
  EXPECT_THAT(form_text(integer), HasSubstr(R"("options":[1])"));
}

TEST_F(Sessions, StageReportsEveryLevelAndLeavesTheSessionAsItWas) {
  const std::string id = start(wait_guide);
  const std::string before = form_text(id);
  // The text long has four characters against a maximum of three, which gives a warning, and zz is
  // not a field of the document. Both are reported in patch order, and the command itself still
  // succeeds.
  json staged = ok("session_stage", R"({"sessionId":")" + id +
                                        R"(","patches":[{"fieldId":"note","valueJson":"\"long\""},["zz","1"]]})");
  ASSERT_EQ(staged["violations"].size(), 2u);
  EXPECT_EQ(staged["violations"][0]["level"], "warning");
  EXPECT_EQ(staged["violations"][1]["rule"], "unknown-field");
  EXPECT_EQ(staged["form"]["flowGuideId"], "g");
  // The form text and the stored values are both checked, because a value that was kept might not
  // show in the form.
  EXPECT_EQ(form_text(id), before);
  EXPECT_TRUE(state().sessions.at(id).values.empty());

  // A patch to the progress field fails the whole command with an error instead of being listed as
  // a violation.
  auto system = route(*states, "session_stage",
                      R"({"sessionId":")" + id + R"(","patches":[{"fieldId":"@formProgress","valueJson":"1"}]})");
  EXPECT_EQ(system.text, "Form progress is system-managed and cannot be patched directly");
}

TEST_F(Sessions, WaitTriggerParksTheFormBoxOnASimulatedThingUntilResolved) {
  const std::string id = start(wait_guide);
  // The decision counts as applied although box a only reaches waiting. Box b stays not-started
  // until the wait is resolved, so the always edge is not followed yet.
  json applied = ok("session_apply", apply_args(id, "continue:a", R"([{"fieldId":"n","valueJson":"3"}])"));
  EXPECT_EQ(applied["applied"], true);
  EXPECT_EQ(applied["runCompleted"], false);
  EXPECT_EQ(applied["formProgress"], json::parse(R"({"a":"waiting","b":"not-started"})"));
  EXPECT_EQ(applied["blocking"], json::array());
  EXPECT_EQ(applied["triggerIntents"],
            json::parse(R"([{"fromFormBox":"a","definitionId":"D","mode":"wait","label":"Spawn"},
                            {"fromFormBox":"a","definitionId":"E","mode":"oneWay","label":null}])"));
  const auto progress = *state().sessions.at(id).progress();
  // The bound id is made from the trigger's definition id, here D giving sim-D. Only the wait
  // trigger parks the box, while the one-way trigger E appears just as an intent.
  EXPECT_EQ(progress.waiting.at("a").bound_thing_id, "sim-D");
  EXPECT_EQ(state().sessions.at(id).values.at("n"), 3);

  const std::string parked = form_text(id);
  auto not_waiting = route(*states, "session_resolve_wait", R"({"sessionId":")" + id + R"(","formBoxId":"b"})");
  EXPECT_EQ(not_waiting.text, "FormBox 'b' is not waiting");
  // Resolving a box that is not waiting must leave the session untouched, including the wait on a.
  EXPECT_EQ(form_text(id), parked);

  // Now a is completed and the always edge makes b active. The intents were already handed out by
  // session_apply and are not repeated.
  json resolved = ok("session_resolve_wait", R"({"sessionId":")" + id + R"(","formBoxId":"a"})");
  EXPECT_EQ(resolved["applied"], true);
  EXPECT_EQ(resolved["formProgress"], json::parse(R"({"a":"completed","b":"active"})"));
  EXPECT_EQ(resolved["blocking"], json::array());
  EXPECT_EQ(resolved["triggerIntents"], json::array());
}

TEST_F(Sessions, BlankTriggerKeepsTheValuesButNotTheProgress) {
  const std::string id = start(with_blank_trigger());
  auto reply = route(*states, "session_apply", apply_args(id, "continue:a", R"([["n","3"]])"));
  ASSERT_TRUE(reply.ok) << reply.text;
  // The form is read after the apply and placed in the expected text, so the reply must carry the
  // form as the session now stands. D's intent is missing from the reply too, since no part of the
  // failed spawn is reported as done.
  const std::string form = form_text(id);
  EXPECT_EQ(reply.text, R"({"applied":false,"runCompleted":false,"formProgress":{"a":"active","b":"not-started"},)"
                        R"("blocking":[{"fieldId":"","path":null,"rule":"trigger-spawn","level":"invariant",)"
                        R"("message":"Triggered Process spawn failed; FormBox left active"}],"form":)" +
                            form + R"(,"triggerIntents":[]})");
  const auto& session = state().sessions.at(id);
  // The patched value survives although applied is false, so the user's input is not lost when a
  // trigger fails.
  EXPECT_EQ(session.values.at("n"), 3);
  EXPECT_TRUE(session.progress()->waiting.empty());  // the wait bound before the blank one is dropped
}

TEST_F(Sessions, ApplyBlocksOnInvariantsAndPassesChosenTargetsOn) {
  const char* choice = R"({"id":"@t/choice@1.0.0",
    "fields":[{"fieldId":"title","shape":{"kind":"string"},"required":true}],
    "flowGuides":[{"id":"g","steps":[
      {"op":"collect-fields","id":"a","fields":["title"]},
      {"op":"collect-fields","id":"b"},{"op":"collect-fields","id":"c"}],
     "edges":[{"from":"a","to":"b","kind":"choice"},{"from":"a","to":"c","kind":"choice"}]}]})";
  const std::string id = start(choice);
  // The patch has no value text, so title stays without a value and the required rule blocks the
  // step. This is an ok reply with applied false, unlike the decision below that is not offered,
  // which is an error.
  json blocked = ok("session_apply", apply_args(id, "continue:a", R"([{"fieldId":"title"}])"));
  EXPECT_EQ(blocked["applied"], false);
  ASSERT_EQ(blocked["blocking"].size(), 1u);
  EXPECT_EQ(blocked["blocking"][0]["rule"], "required");
  EXPECT_EQ(blocked["formProgress"]["a"], "active");

  auto offered = route(*states, "session_apply", apply_args(id, "continue:zz", "[]"));
  EXPECT_EQ(offered.text, "decision 'continue:zz' is not offered");

  // Both edges from a are choices, so selectedAdvanceTo decides where the run goes: c becomes
  // active and b stays not-started.
  json chosen = ok("session_apply", R"({"sessionId":")" + id +
                                        R"(","decisionId":"continue:a","patches":[["title","\"T\""]],)"
                                        R"("selectedAdvanceTo":["c"]})");
  EXPECT_EQ(chosen["applied"], true);
  EXPECT_EQ(chosen["formProgress"], json::parse(R"({"a":"completed","b":"not-started","c":"active"})"));
}

TEST_F(Sessions, FormOfADefinitionWithoutGuides) {
  const std::string id = start(R"({"id":"@t/plain@1.0.0","fields":[]})");
  // With no guide there are no boxes left to finish, so the run counts as completed from the
  // start. The empty form still has its full set of keys, with null or empty values.
  EXPECT_EQ(form_text(id), R"({"flowGuideId":"@none","flowGuideLabel":null,"collectLabel":null,"fields":[],)"
                           R"("layout":[],"decideLabel":null,"decisions":[],"activeBoxes":[],"formProgress":{},)"
                           R"("formBoxLabels":{},"runCompleted":true})");
  auto reply = route(*states, "session_apply", apply_args(id, "continue:a", "[]"));
  EXPECT_FALSE(reply.ok);
}

// Every key of the form records, in order: labels, the shape kinds the form writes, required from
// the field's flag, the first one-of rule's options, the lower-cased guard level.
TEST_F(Sessions, FormRecordsKeepTheirKeyOrderAndNames) {
  const char* doc = R"({"id":"@t/golden@1.0.0",
    "fields":[
      {"fieldId":"when","label":"When","shape":{"kind":"timestamp"}},
      {"fieldId":"kind","shape":{"kind":"string"},"required":true,"options":["x","y"],
       "rules":[{"rule":"one-of","options":["p"],"level":"warning"},{"rule":"one-of","options":["q"]}]},
      {"fieldId":"rec","shape":{"kind":"record","fields":{"a":{"kind":"string"}}},
       "rules":[{"rule":"required","level":"workflow-guard"}]}],
    "flowGuides":[{"id":"g","label":"Guide","steps":[
      {"op":"collect-fields","id":"a","label":"Start","fields":["when","kind","rec"],"role":"clerk"},
      {"op":"collect-fields","id":"b"}],
     "roles":["clerk"],
     "edges":[{"from":"a","to":"b","kind":"always","label":"next"}]}]})";
  const std::string id = start(doc);
  const std::string form = form_text(id);
  auto parsed = platform::json_text::parse(form);
  ASSERT_TRUE(parsed);
  const json& box = (*parsed)["activeBoxes"][0];
  // Plain nlohmann::json sorts object keys, so the order can only be checked on an ordered_json
  // parsed from the raw text.
  const auto in_order = nlohmann::ordered_json::parse(form);
  std::vector<std::string> keys;
  for (const auto& [key, value] : in_order["activeBoxes"][0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "label", "role", "publish", "fields", "layout", "alwaysOptions",
                                            "choiceOptions", "canContinueWithoutChoice", "chooseMin", "chooseMax",
                                            "alwaysOutCount", "outCount", "assignment", "decisions"}));
  // The field kind lists x and y itself, but the options p of its first one-of rule are shown. rec
  // has no required flag, only a required rule, and still comes out as required. A timestamp is
  // written as Date and a string as text.
  EXPECT_THAT(form, HasSubstr(R"("fields":[{"fieldId":"when","label":"When","help":null,"required":false,)"
                              R"("shapeKind":"Date","options":null},)"
                              R"({"fieldId":"kind","label":null,"help":null,"required":true,"shapeKind":"text",)"
                              R"("options":["p"]},)"
                              R"({"fieldId":"rec","label":null,"help":null,"required":true,"shapeKind":"record",)"
                              R"("options":null}],)"));
  EXPECT_THAT(form, HasSubstr(R"("alwaysOptions":[{"to":"b","label":"next"}],"choiceOptions":[],)"));
  EXPECT_THAT(form, HasSubstr(R"("assignment":{"role":"clerk","strategyId":)"));
  EXPECT_THAT(form, HasSubstr(R"("layout":[{"kind":"field","id":"when","label":"When"},)"));
  // Box b has no label, so its id stands in for one.
  EXPECT_THAT(form, HasSubstr(R"("formProgress":{"a":"active","b":"not-started"},"formBoxLabels":{"a":"Start","b":"b"},)"
                              R"("runCompleted":false})"));
  // Only one box is active, so the decisions at the top of the form are the same as those of that
  // box.
  EXPECT_EQ(box["decisions"], (*parsed)["decisions"]);

  // A null value text leaves rec without a value, which breaks its required rule. The level
  // workflow-guard is then written in lower case without the hyphen.
  json staged = ok("session_stage", R"({"sessionId":")" + id + R"(","patches":[["rec",null]]})");
  EXPECT_THAT(staged.dump(), HasSubstr(R"("level":"workflowguard")"));
}

}  // namespace
