// Every command, given a huge number, a long text, a long id or a document full of long ids in each
// of its arguments in turn: an error quotes at most a short excerpt of what it was given, so that no
// error grows with the input.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "dodozir_avezedi_vid/command_table.hpp"
#include "fake_registry.hpp"
#include "platform/json_text.hpp"
#include "platform/text.hpp"
#include "test_support.hpp"
#include "webview_shell/router.hpp"

namespace {

using nlohmann::json;

const std::string long_id(10'000, 'i');
const std::string long_text(1'000'000, 't');
// A package id as long as a file name may be, which the registry holds with other content.
const std::string long_package_id = "@t/" + std::string(200, 'n') + "@1.0.0";

// One line of an error: a message, or one issue of a joined list of them. A list has as many lines as
// the document has problems, whatever their length; each line stays short.
constexpr std::size_t line_bound = 320;
constexpr std::size_t error_bound = 4096;

std::string json_string(std::string_view text) {
  std::string out;
  platform::json_text::append_quoted(out, text);
  return out;
}

// A Thing type whose FormBoxes, edges, roles, triggers, layout and fields all name things by long ids.
json long_id_guide() {
  json box = {{"op", "collect-fields"},
              {"id", long_id},
              {"fields", {long_id + "x"}},
              {"role", long_id + "r"},
              {"assignmentStrategy", long_id},
              {"triggers", json::array({{{"definitionId", long_id}, {"mode", "wait"}}})}};
  json guide = {{"id", long_id},
                {"roles", {long_id}},
                {"incompatibleRoles", json::array({{long_id, long_id}})},
                {"steps", {box, {{"op", "collect-fields"}, {"id", long_id}, {"fields", json::array()}}}},
                {"edges", json::array({{{"from", long_id}, {"to", long_id + "y"}, {"kind", "choice"}}})},
                {"layout", {{"steps", {{long_id + "z", {{"x", 0}, {"y", 0}}}}}}}};
  return {{"id", "@t/long@1.0.0"},
          {"fields", json::array({{{"fieldId", long_id}, {"shape", {{"kind", "string"}}}}})},
          {"flowGuides", json::array({guide})}};
}

// The values each argument is given in turn, as JSON text.
std::vector<std::string> hostile_values() {
  const std::string id = json_string(long_id), text = json_string(long_text);
  const json documents[] = {
      {{"id", long_id}, {"fields", json::array()}},
      {{"id", long_id}, {"shape", {{"kind", long_id}}}},
      {{"id", "@t/f@1.0.0"}, {"fields", {{{"fieldId", long_id}, {"uses", long_id}}}}},
      {{"id", "@t/f@1.0.0"}, {"fields", {{{"fieldId", long_id}}}}},
      {{"id", "@t/f@1.0.0"}, {"fields", {{{"fieldId", "f"}, {"shape", {{"kind", long_id}}}}}}},
      {{"id", long_package_id}, {"fields", json::array()}},
      long_id_guide(),
  };
  std::vector<std::string> values = {
      "1" + std::string(10'000, '0'),  // beyond any number kind
      "1" + std::string(300, '0'),     // a float
      id,
      text,
      "[" + id + "]",
      "{" + id + ":1}",
      R"([{"fieldId":)" + id + R"(,"valueJson":)" + json_string("[" + long_text) + "}]",
      R"([{"fieldId":"n","valueJson":)" + json_string("1" + long_text) + "}]",
      "[[" + id + "," + text + "," + id + "]]",
  };
  for (const json& document : documents) values.push_back(document.dump());
  return values;
}

// A document whose session offers the decision "a:b" from FormBox "a" to "b".
const char* guide = R"({"id":"@t/g@1.0.0","fields":[{"fieldId":"n","shape":{"kind":"integer"}}],
  "flowGuides":[{"id":"g","steps":[{"op":"collect-fields","id":"a","fields":["n"]},
                                   {"op":"collect-fields","id":"b","fields":["n"]}],
                 "edges":[{"from":"a","to":"b","kind":"choice"}]}]})";

// Arguments that each command accepts, so that a hostile value in one of them is what it meets. The
// session commands are given a fresh session each time (see `Commands::fresh`).
std::map<std::string, json> valid_arguments(const std::string& export_dir) {
  const json document = json::parse(guide);
  return {
      {"load_draft", {{"draftId", "d"}}},
      {"save_draft", {{"draftId", nullptr}, {"packageId", "@t/g@1.0.0"}, {"document", document}}},
      {"list_drafts", json::object()},
      {"delete_draft", {{"draftId", "d"}}},
      {"load_builtin", {{"id", "@varirev/economic-intent@1.0.0"}}},
      {"list_builtins", json::object()},
      {"load_local_package", {{"id", "@t/g@1.0.0"}}},
      {"list_local_packages", json::object()},
      {"list_field_profiles", json::object()},
      {"list_definition_packs", json::object()},
      {"list_inventoriable_thing_types", json::object()},
      {"publish_local", {{"document", document}}},
      {"canonical_hash", {{"document", document}}},
      {"validate_document", {{"document", document}}},
      {"veldric_data_root", json::object()},
      {"export_definitions_dir", {{"targetDir", export_dir}}},
      {"get_veldric_settings", json::object()},
      {"set_veldric_settings", {{"registryPublishToken", nullptr}, {"registryUrl", nullptr}}},
      {"session_start", {{"document", document}, {"fieldsJson", nullptr}}},
      {"session_form", {{"sessionId", ""}}},
      {"session_stage", {{"sessionId", ""}, {"patches", json::array()}}},
      {"session_apply",
       {{"sessionId", ""}, {"decisionId", ""}, {"patches", json::array()}, {"selectedAdvanceTo", {"b"}}}},
      {"session_resolve_wait", {{"sessionId", ""}, {"formBoxId", "a"}}},
      {"open_definition_intent", {{"id", "@t/g@1.0.0"}, {"problemId", nullptr}}},
      {"open_simulate_intent", {{"definitionDraftId", "d"}, {"datasetId", nullptr}, {"mode", nullptr}}},
      {"analytics_open_monitor", {{"packageId", "@varirev/economic-intent@1.0.0"}}},
      {"analytics_form_box_stats", {{"definitionId", "@varirev/economic-intent@1.0.0"}}},
      {"publish_to_registry", {{"document", document}}},
      {"unpublish_from_registry", {{"packageId", "@t/g@1.0.0"}}},
  };
}

// The argument text with the value of `key` replaced by `value` (given as JSON text).
std::string with_value(const json& arguments, const std::string& key, const std::string& value) {
  json others = arguments;
  others.erase(key);
  std::string text = others.dump();
  text.pop_back();
  return text + (others.empty() ? "" : ",") + json_string(key) + ":" + value + "}";
}

void expect_bounded(const std::string& error) {
  EXPECT_LE(error.size(), error_bound);
  std::istringstream lines(error);
  for (std::string line; std::getline(lines, line);)
    EXPECT_LE(line.size(), line_bound) << line.substr(0, 100);
  EXPECT_TRUE(platform::text::valid_utf8(error));
}

struct Commands {
  fake_registry::FakeRegistry registry{"tok"};
  test_support::TempDir root;
  std::unique_ptr<webview_shell::StateRegistry> states = test_support::started(
      root.path(), {{"TARNIVO_REGISTRY_URL", registry.url()}, {"TARNIVO_REGISTRY_PUBLISH_TOKEN", "tok"}});

  Commands() { registry.hold_hash(long_package_id, std::string(64, '0')); }

  // The arguments with a new session's id and its first decision, so that no earlier call has moved
  // the session on.
  json fresh(json arguments) {
    if (!arguments.contains("sessionId")) return arguments;
    auto started =
        test_support::route(*states, "session_start", std::string(R"({"document":)") + guide + "}");
    EXPECT_TRUE(started.ok) << started.text;
    const json session = json::parse(started.text);
    arguments["sessionId"] = session[0];
    if (arguments.contains("decisionId")) arguments["decisionId"] = session[1]["decisions"][0]["id"];
    return arguments;
  }
};

TEST(LongInput, EveryCommandsErrorsQuoteOnlyAnExcerptOfEachArgument) {
  const auto values = hostile_values();
  std::set<std::string> covered;
  for (const auto& entry : dodozir_avezedi_vid::command_table()) {
    const std::string name(entry.name);
    // A data root of its own for each command: a settings command that takes a value changes what
    // the registry commands then meet.
    Commands commands;
    const auto arguments = valid_arguments((commands.root.path() / "export").string());
    auto found = arguments.find(name);
    ASSERT_NE(found, arguments.end()) << name << " has no arguments in this test";
    covered.insert(name);
    // An unknown key counts as a further argument: commands ignore it.
    std::vector<std::string> keys = {long_id};
    for (const auto& [key, value] : found->second.items()) keys.push_back(key);
    for (const std::string& key : keys) {
      for (const std::string& value : values) {
        SCOPED_TRACE(name + " " + key.substr(0, 20) + "=" + value.substr(0, 60));
        auto reply = test_support::route(*commands.states, name,
                                         with_value(commands.fresh(found->second), key, value));
        ASSERT_TRUE(reply.handled);
        if (!reply.ok) expect_bounded(reply.text);
      }
    }
  }
  EXPECT_EQ(covered.size(), valid_arguments("").size());
}

TEST(LongInput, AnUnknownCommandIsNamedByAnExcerpt) {
  const std::string error = webview_shell::command_not_found_text(long_id);
  EXPECT_EQ(error, "command " + platform::text::excerpt(long_id) + " not found");
}

}  // namespace
