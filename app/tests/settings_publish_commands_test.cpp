// Settings, local publishing and export through the command-line runner, with the environment set
// on the child only.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "test_support.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using nlohmann::json;
namespace fs = std::filesystem;

struct Commands : ::testing::Test {
  test_support::TempDir root;

  // Passes the arguments as JSON text with nothing on standard input, and leaves the exit status
  // to the caller. Each call is a new child process, so only the files under root carry state from
  // one call to the next.
  test_support::Finished run(const std::string& command, const json& args, const test_support::Env& env = {}) {
    return test_support::run_cli({"--data-root", root.path().string(), command, args.dump()}, "", env);
  }
  // Checks with EXPECT because ASSERT cannot be used in a function that returns a value. A failed
  // call gives a null JSON, so output that may not be JSON is never parsed and later comparisons
  // fail instead of throwing.
  json value(const std::string& command, const json& args = json::object(), const test_support::Env& env = {}) {
    auto done = run(command, args, env);
    EXPECT_EQ(done.status, 0) << command << ": " << done.out << done.err;
    return done.status == 0 ? json::parse(done.out) : json();
  }
  fs::path settings_file() const { return root.path() / "settings.json"; }
};

const test_support::Env registry_env = {{"TARNIVO_REGISTRY_URL", "https://env.example/"},
                                        {"TARNIVO_REGISTRY_PUBLISH_TOKEN", "env-token"}};

TEST_F(Commands, SettingsFallBackToTheEnvironmentUntilStored) {
  EXPECT_EQ(value("get_veldric_settings"),
            json::parse(R"({"registryUrl":"https://registry.tarnivo.example","registryPublishToken":"",
                            "tokenConfigured":false})"));
  // Empty braces make a null JSON value, not an empty object, so the command receives the text
  // null as its arguments and has to accept that too.
  EXPECT_EQ(value("get_veldric_settings", {}, registry_env),
            json::parse(R"({"registryUrl":"https://env.example","registryPublishToken":"env-token","tokenConfigured":true})"));

  // A given token replaces the stored one trimmed and wins over the variable; the URL stays unset.
  json set = value("set_veldric_settings", {{"registryPublishToken", " mine "}}, registry_env);
  EXPECT_EQ(set["registryPublishToken"], "mine");
  EXPECT_EQ(set["tokenConfigured"], true);
  struct stat st {};
  ASSERT_EQ(::stat(settings_file().c_str(), &st), 0);
  // The mask drops the file type bits from st_mode. The file holds the token, so only its owner
  // may read or write it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The empty text clears the token; the variable applies again.
  EXPECT_EQ(value("set_veldric_settings", {{"registryPublishToken", ""}}, registry_env)["registryPublishToken"],
            "env-token");
}

TEST_F(Commands, AnySavePinsTheUrlSoTheVariableNoLongerApplies) {
  // Null for both fields gives no new value, yet the save still writes the default endpoint as the
  // URL. The variables are left out of this call, so the next one is the first to see them, and
  // the stored URL already wins.
  json set = value("set_veldric_settings", {{"registryPublishToken", nullptr}, {"registryUrl", nullptr}});
  EXPECT_EQ(set["registryUrl"], "https://registry.tarnivo.example");
  EXPECT_EQ(value("get_veldric_settings", {}, registry_env)["registryUrl"], "https://registry.tarnivo.example");
  // Saving trims the spaces and drops the final slash, but the http scheme of this host stays.
  EXPECT_EQ(value("set_veldric_settings", {{"registryUrl", " http://other.example/ "}})["registryUrl"],
            "http://other.example");
}

TEST_F(Commands, AStoredUrlIsAnsweredAsStoredAndABlankOneResolved) {
  value("get_veldric_settings");  // start-up made the root
  // Writing the file directly bypasses the trimming done on save, which is the only way to get
  // outer spaces into it. The temporary stream closes at the end of the statement, so the text is
  // on disk before the child starts.
  std::ofstream(settings_file()) << R"({"registryPublishToken":"","registryUrl":"  https://x.example  "})";
  EXPECT_EQ(value("get_veldric_settings", {}, registry_env)["registryUrl"], "  https://x.example  ");
  std::ofstream(settings_file()) << R"({"registryPublishToken":"","registryUrl":"   "})";
  EXPECT_EQ(value("get_veldric_settings", {}, registry_env)["registryUrl"], "https://env.example");
}

TEST_F(Commands, AnUnreadableSettingsFileNeverShowsItsToken) {
  value("get_veldric_settings");
  // The JSON is well formed but the URL is a number, so reading fails on the type while the token
  // is already part of the text at hand.
  const std::string broken = R"({"registryPublishToken":"SECRET-42","registryUrl":7})";
  std::ofstream(settings_file()) << broken;
  // The set command fails as well, although it is given nothing to change: it must not replace a
  // file it cannot read, or the stored token would be lost.
  for (const char* command : {"get_veldric_settings", "set_veldric_settings"}) {
    auto done = run(command, json::object());
    EXPECT_EQ(done.status, 1) << command;
    EXPECT_THAT(done.out + done.err, Not(HasSubstr("SECRET-42"))) << command;
  }
  std::ifstream in(settings_file());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), broken);  // set wrote nothing
}

const json package = json::parse(R"({"id":"@t/pub@1.0.0","label":"P","fields":[]})");

TEST_F(Commands, PublishingTwiceBumpsTheVersionAndExportsWhenAFolderIsSet) {
  test_support::TempDir out;
  auto first = run("publish_local", {{"document", package}}, {{"TARNIVO_DEFINITIONS_DIR", out.path().string()}});
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_EQ(first.err, "");
  json result = json::parse(first.out);
  EXPECT_EQ(result["id"], "@t/pub@1.0.0");
  EXPECT_EQ(result["technicallyVerified"], true);
  ASSERT_TRUE(result.contains("orvaneExportPath"));
  EXPECT_TRUE(fs::exists(result["orvaneExportPath"].get<std::string>()));
  EXPECT_FALSE(result.contains("bumpedFrom"));

  // The same document goes in again without the folder variable. Since 1.0.0 is taken, the last
  // part of the version goes up to 1.0.1, and no export path is reported.
  auto second = run("publish_local", {{"document", package}});
  json bumped = json::parse(second.out);
  EXPECT_EQ(bumped["id"], "@t/pub@1.0.1");
  EXPECT_EQ(bumped["bumpedFrom"], "@t/pub@1.0.0");
  EXPECT_FALSE(bumped.contains("orvaneExportPath"));
  EXPECT_EQ(second.err, "");

  EXPECT_EQ(value("load_local_package", {{"id", "@t/pub@1.0.1"}})["label"], "P");
  json listed = value("list_local_packages");
  // The bump adds a package and keeps the earlier one, so 1.0.0 and 1.0.1 are both listed.
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["source"], "local");

  test_support::TempDir target;
  // The target is a subfolder that does not exist yet. The command prints the number of exported
  // packages, here the two versions published above.
  auto exported = run("export_definitions_dir", {{"targetDir", (target.path() / "new").string()}});
  EXPECT_EQ(exported.out, "2\n");
}

TEST_F(Commands, AFailedExportIsOneStderrLineAndThePublishStands) {
  test_support::TempDir blocker;
  // An ordinary file stands where the export folder should be, so nothing can be created beneath
  // it and the export has to fail.
  const fs::path file = blocker.path() / "file";
  std::ofstream(file) << "x";
  auto done = run("publish_local", {{"document", package}}, {{"TARNIVO_DEFINITIONS_DIR", file.string()}});
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  EXPECT_FALSE(json::parse(done.out).contains("orvaneExportPath"));
  EXPECT_THAT(done.err, StartsWith("[veldric] published @t/pub@1.0.0 but Orvane export to " + file.string() + " failed: "));
  // Exactly one newline means that the reason for the failure adds no further lines to the
  // message.
  EXPECT_EQ(std::count(done.err.begin(), done.err.end(), '\n'), 1);
  EXPECT_EQ(value("list_local_packages").size(), 1u);
}

}  // namespace
