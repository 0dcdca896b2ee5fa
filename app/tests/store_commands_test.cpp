// Document, draft and analytics commands through the command-line runner on a temporary data root
// with the filesystem object store.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "test_support.hpp"

namespace {

using ::testing::HasSubstr;
using nlohmann::json;
namespace fs = std::filesystem;

// Keeps one child process running for a whole test and talks to it in JSON lines, one request and
// one answer at a time. Tests can also change files under root between calls and see how the
// running child deals with them.
struct StoreCommands : ::testing::Test {
  test_support::TempDir root;
  // Uses root, so it must be declared after it. Members are destroyed in reverse order, which
  // means the child's handle goes before the folder it works in.
  std::unique_ptr<test_support::BatchCli> cli = std::make_unique<test_support::BatchCli>(root.path());
  int next_id = 0;

  // The first answer means start-up has made the data root.
  void SetUp() override { value("canonical_hash", {{"document", nullptr}}); }

  // The answer line of one call: {"id","ok","value"|"error"}.
  json call(const std::string& command, const json& args = json::object()) {
    const int id = ++next_id;
    // The dump has no line breaks, since those inside strings are escaped, so a request is always
    // a single line. Reading the answer straight away keeps the two sides in step, and the id
    // check shows if they ever drift apart.
    cli->send(json{{"id", id}, {"cmd", command}, {"args", args}}.dump());
    json reply = json::parse(cli->read_line());
    EXPECT_EQ(reply["id"], id);
    return reply;
  }
  // A failed call is recorded but does not stop the test; its answer has no value field, so the
  // caller gets null.
  json value(const std::string& command, const json& args = json::object()) {
    json reply = call(command, args);
    EXPECT_EQ(reply["ok"], true) << command << ": " << reply.dump();
    return reply["value"];
  }
  // Gives an empty text if the answer has no error, so callers that look for a message or a
  // non-empty text fail as well.
  std::string error(const std::string& command, const json& args) {
    json reply = call(command, args);
    EXPECT_EQ(reply["ok"], false) << command << ": " << reply.dump();
    return reply.value("error", "");
  }
  // Lists files and folders by relative path, so two snapshots differ when something is added or
  // removed, but not when only the content of a file changes.
  std::set<std::string> tree() const {
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root.path()))
      paths.insert(fs::relative(entry.path(), root.path()).string());
    return paths;
  }
};

// The four steps cover a missing id, an empty one, a usable one and one that is not a string.
const json guide_without_ids = json::parse(R"({"id":"@t/d@1.0.0","fields":[],"flowGuides":[{"id":"g",
  "steps":[{"op":"collect-fields"},{"op":"collect-fields","id":""},{"op":"collect-fields","id":"keep"},
           {"op":"collect-fields","id":4}],"edges":[]}]})");

TEST_F(StoreCommands, DraftsSaveLoadListAndDelete) {
  json saved = value("save_draft", {{"draftId", nullptr}, {"packageId", "@t/d@1.0.0"}, {"document", guide_without_ids}});
  const std::string id = saved["draftId"];
  EXPECT_EQ(id.size(), 36u);
  json steps = saved["document"]["flowGuides"][0]["steps"];
  // A filled-in id uses the position of the step, not a count of the ids filled in: the fourth
  // step becomes step-3 although only two were named before it.
  EXPECT_EQ(steps[0]["id"], "step-0");
  EXPECT_EQ(steps[1]["id"], "step-1");
  EXPECT_EQ(steps[2]["id"], "keep");
  EXPECT_EQ(steps[3]["id"], "step-3");
  EXPECT_EQ(saved["updatedAt"].get<std::string>().find_first_not_of("0123456789"), std::string::npos);
  // Loading gives the same answer as saving, so the filled-in step ids and the time were stored
  // too.
  EXPECT_EQ(value("load_draft", {{"draftId", id}}), saved);

  // A newer version of the family replaces the older draft in the listing and on disk.
  value("save_draft", {{"draftId", "mine"}, {"packageId", "@t/d@1.1.0"}, {"document", {{"label", "L"}}}});
  json listed = value("list_drafts");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["draftId"], "mine");
  EXPECT_EQ(listed[0]["label"], "L");
  // Error 2 is the system's "no such file", so the older draft is gone from disk and not merely
  // hidden from the list.
  EXPECT_THAT(error("load_draft", {{"draftId", id}}), HasSubstr("os error 2"));

  EXPECT_TRUE(value("delete_draft", {{"draftId", "mine"}}).is_null());
  // Deleting a draft that no longer exists succeeds in the same way, so a repeated delete does no
  // harm.
  EXPECT_TRUE(value("delete_draft", {{"draftId", "mine"}}).is_null());
  EXPECT_EQ(value("list_drafts"), json::array());
}

TEST_F(StoreCommands, LoadDraftGivesTheFileAsStored) {
  // Written behind the running child's back into the folder that start-up made. The step has no id
  // and must come back without one, because ids are filled in on saving and not on loading.
  std::ofstream(root.path() / "drafts" / "raw.json")
      << R"({"draftId":"raw","packageId":"@t/d@1.0.0","document":{"flowGuides":[{"steps":[{}]}]},"updatedAt":"5"})";
  EXPECT_EQ(value("load_draft", {{"draftId", "raw"}})["document"], json::parse(R"({"flowGuides":[{"steps":[{}]}]})"));
}

TEST_F(StoreCommands, DraftIdsThatAreNotOneFileNameAreRefusedAndTouchNothing) {
  // Gives "../x" something real to hit: from the drafts folder it would lead to x.json in the
  // root. Both entries must exist before the snapshot is taken.
  fs::create_directories(root.path() / "x");
  std::ofstream(root.path() / "x.json") << "{}";
  const auto before = tree();
  // The explicit length keeps the zero byte inside the last id; without it the string would end
  // after "a". The backslash is refused although Linux allows it in file names.
  for (const std::string& id : std::vector<std::string>{"../x", "a/b", "..", ".", "", "a\\b", std::string("a\0b", 3)}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(error("load_draft", {{"draftId", id}}).empty());
    EXPECT_FALSE(error("save_draft", {{"draftId", id}, {"packageId", "p"}, {"document", json::object()}}).empty());
    EXPECT_FALSE(error("delete_draft", {{"draftId", id}}).empty());
  }
  // An unchanged tree shows that no refused save created a file and no refused delete removed one.
  EXPECT_EQ(tree(), before);
}

TEST_F(StoreCommands, ValidateDocumentAlwaysHashesAndOnlyErrorsFail) {
  json not_object = value("validate_document", {{"document", nullptr}});
  EXPECT_EQ(not_object, json::parse(R"({"ok":false,"errors":["document must be a JSON object"],"guideIssues":[],
    "contentHash":"74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b"})"));

  // The step asks for the field "nope" while the document only has "f". That is reported as a
  // guide issue, and the document still counts as valid.
  const json with_issues = json::parse(R"({"id":"@t/v@1.0.0","fields":[{"fieldId":"f","uses":"@varirev/color@1.0.0"}],
    "flowGuides":[{"id":"g","steps":[{"op":"collect-fields","id":"a","fields":["nope"]}],"edges":[]}]})");
  json issues = value("validate_document", {{"document", with_issues}});
  EXPECT_EQ(issues["ok"], true);
  EXPECT_EQ(issues["errors"], json::array());
  ASSERT_FALSE(issues["guideIssues"].empty());
  EXPECT_THAT(issues["guideIssues"][0].get<std::string>(), HasSubstr(": "));
  // Both commands must agree on the hash, even for a document with issues.
  EXPECT_EQ(issues["contentHash"], value("canonical_hash", {{"document", with_issues}}));

  // Unlike a guide issue, a reference to a package that cannot be found is an error and makes the
  // result not ok.
  json missing = value("validate_document",
                       {{"document", json::parse(R"({"id":"@t/m@1.0.0","fields":[{"fieldId":"f","uses":"@t/none@1.0.0"}]})")}});
  EXPECT_EQ(missing["ok"], false);
  EXPECT_EQ(missing["errors"], json::array({"missing dependency: @t/none@1.0.0"}));

  json profile = value("validate_document", {{"document", json::parse(R"({"id":"@t/p@1.0.0","shape":{"kind":"string"}})")}});
  EXPECT_EQ(profile["ok"], true);
}

TEST_F(StoreCommands, LibraryCommandsAnswerRecordLists) {
  json builtins = value("list_builtins");
  ASSERT_FALSE(builtins.empty());
  for (const auto& row : builtins) {
    EXPECT_EQ(row["source"], "built-in");
    // Built-in rows carry no hash, so readers of the list must accept null here.
    EXPECT_TRUE(row["contentHash"].is_null());
  }
  EXPECT_EQ(builtins[0]["id"], "@varirev/unit@1.0.0");  // built-in order, thing types only
  EXPECT_FALSE(value("list_definition_packs").empty());
  EXPECT_EQ(value("list_local_packages"), json::array());
  EXPECT_EQ(value("load_builtin", {{"id", "@varirev/text-thing@1.0.0"}})["id"], "@varirev/text-thing@1.0.0");
  EXPECT_EQ(error("load_builtin", {{"id", "@x/none@1.0.0"}}), "built-in / pack package '@x/none@1.0.0' not found");
  EXPECT_EQ(error("load_local_package", {{"id", "@x/none@1.0.0"}}), "local package '@x/none@1.0.0' not found");
}

TEST_F(StoreCommands, MonitorFallsBackToTheFixtureRunsAndRelabelsThem) {
  const json fixture_counts = json::parse(R"({"active":2,"completed":1})");
  json own = value("analytics_open_monitor", {{"packageId", "@varirev/economic-intent@1.0.0"}});
  // Objects are compared without regard to key order, so the order written here does not matter.
  EXPECT_EQ(own["formBoxStats"], json::array({{{"countByStatus", fixture_counts}, {"formBoxId", "basics"}}}));
  EXPECT_EQ(own["partitionCount"], 1);
  EXPECT_EQ(own["mode"], "monitor");
  EXPECT_EQ(own["definitionId"], "@varirev/economic-intent@1.0.0");

  // The counts are the same fixture runs, but the box now has the name details in place of basics.
  json relabelled = value("analytics_open_monitor", {{"packageId", "@varirev/text-thing@1.0.0"}});
  EXPECT_EQ(relabelled["formBoxStats"], json::array({{{"countByStatus", fixture_counts}, {"formBoxId", "details"}}}));
  json unguided = value("analytics_open_monitor", {{"packageId", "@varirev/unit@1.0.0"}});
  EXPECT_EQ(unguided["formBoxStats"][0]["formBoxId"], "basics");

  EXPECT_EQ(error("analytics_open_monitor", {{"packageId", "nope"}}), "built-in / pack package 'nope' not found");

  // Sent without the helper to check two things it cannot: a text id comes back as text, and the
  // raw line has formBoxId before countByStatus, an order that is lost once the answer is parsed.
  cli->send(R"({"id":"s","cmd":"analytics_form_box_stats","args":{"definitionId":"@varirev/economic-intent@1.0.0"}})");
  EXPECT_EQ(cli->read_line(), R"({"id":"s","ok":true,"value":[{"formBoxId":"basics","countByStatus":{"active":2,"completed":1}}]})");
  // This command has no fallback: an unknown definition gives an empty list and not the fixture
  // runs.
  EXPECT_EQ(value("analytics_form_box_stats", {{"definitionId", "@t/none@1.0.0"}}), json::array());
}

TEST_F(StoreCommands, SimulateIntentLooksTheDatasetUp) {
  // Null for the dataset and the mode selects the defaults checked below.
  json found = value("open_simulate_intent", {{"definitionDraftId", "d"}, {"datasetId", nullptr}, {"mode", nullptr}});
  EXPECT_EQ(found["status"], "resolved");
  EXPECT_EQ(found["datasetId"], "analytics.workflow_runs.v1");
  EXPECT_EQ(found["mode"], "hypothetical");
  EXPECT_EQ(found["partitionCount"], 1);
  EXPECT_THAT(found["message"].get<std::string>(), HasSubstr("(1 partition(s), visibility "));

  // An unknown dataset is a normal answer with status missing, not a failed call, which is why
  // value() can be used. The path-like id is simply a name that is not found, and the given mode
  // comes back unchanged.
  json missing = value("open_simulate_intent", {{"definitionDraftId", "d"}, {"datasetId", "../../x"}, {"mode", "m"}});
  EXPECT_EQ(missing["status"], "missing");
  EXPECT_TRUE(missing["partitionCount"].is_null());
  EXPECT_EQ(missing["mode"], "m");
  EXPECT_EQ(missing["message"], "datasetId '../../x' not found in shared catalog mirror.");
}

TEST(DataRootCommand, FollowsTheChildEnvironment) {
  test_support::TempDir home;
  // No data root is passed, so the child has to work it out from XDG_DATA_HOME.
  auto done = test_support::run_cli({"veldric_data_root"}, "", {{"XDG_DATA_HOME", home.path().string()}});
  const fs::path expected = home.path() / TV_APP_ID;
  EXPECT_EQ(done.status, 0) << done.err;
  // The answer is a JSON string, so the expected path is dumped to get the same quotes and
  // escapes.
  EXPECT_EQ(done.out, json(expected.string()).dump() + "\n");
  // Merely asking for the path has already created the folders, because start-up runs before the
  // command.
  EXPECT_TRUE(fs::is_directory(expected / "drafts"));
  EXPECT_TRUE(fs::is_directory(expected / "packages"));
}

TEST(DataRootCommand, AnUnusableRootFailsStartUpWithTheStoreText) {
  test_support::TempDir dir;
  // The root is an ordinary file, so no folder can be made inside it and the system answers with
  // error 20. Standard output stays empty because start-up fails before the command can answer.
  std::ofstream(dir.path() / "file") << "x";
  auto done = test_support::run_cli({"--data-root", (dir.path() / "file").string(), "canonical_hash", "{\"document\":1}"});
  EXPECT_NE(done.status, 0);
  EXPECT_EQ(done.out, "");
  EXPECT_THAT(done.err, HasSubstr("Not a directory (os error 20)"));
}

}  // namespace
