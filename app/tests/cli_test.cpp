/*
 * Runs the command-line program as a separate process and checks exit status, standard output and
 * error stream. The Cli fixture gives each test its own data root, and with_root puts it in front
 * of the arguments. run_cli hands back a finished run with its whole output, while BatchCli keeps
 * one process open so that a test can use an answer in its next line. A one-shot command prints
 * its bare JSON answer; a batch answer wraps it with the line's id and an ok flag.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "loopback_http.hpp"
#include "test_support.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using nlohmann::json;
using test_support::run_cli;

struct Cli : ::testing::Test {
  test_support::TempDir root;
  // Takes the list by value, so the rows of a case table stay as they are. {"nope", "{}"} becomes
  // {"--data-root", path, "nope", "{}"}.
  std::vector<std::string> with_root(std::vector<std::string> args) {
    args.insert(args.begin(), {"--data-root", root.path().string()});
    return args;
  }
};

TEST_F(Cli, PrintsTheBridgeAnswerAndExitsByItsKind) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  // Status 0 is an answer, 1 a command that failed, 2 a name that no command has; all three print
  // JSON text on standard output. The last row ends its name with a space, and the message holds
  // two spaces in a row because the name is neither trimmed before the lookup nor in the answer.
  const Case cases[] = {
      {{"canonical_hash", R"({"document":null})"}, 0,
       "\"74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b\"\n"},
      {{"open_definition_intent", R"({"id":"x"})"}, 0, R"({"id":"x","intent":"definition/open","problemId":null})"
                                                       "\n"},
      {{"session_form", R"({"sessionId":"s"})"}, 1, "\"unknown session 's'\"\n"},
      {{"nope", "{}"}, 2, "\"command nope not found\"\n"},
      {{"list_drafts "}, 2, "\"command list_drafts  not found\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    auto done = run_cli(with_root(c.args));
    EXPECT_EQ(done.status, c.status);
    EXPECT_EQ(done.out, c.out);
    EXPECT_EQ(done.err, "");
  }
  auto decoding = run_cli(with_root({"load_draft", "{}"}));
  EXPECT_EQ(decoding.status, 1);
  EXPECT_THAT(decoding.out, HasSubstr("draftId"));
}

TEST_F(Cli, ReadsArgumentsFromStandardInputAndRefusesBadUsage) {
  // "-" takes the arguments from standard input. The two documents differ in key order only, so
  // equal output also shows that the order does not enter the hash.
  auto piped = run_cli(with_root({"canonical_hash", "-"}), R"({"document":{"b":1,"a":2}})");
  auto given = run_cli(with_root({"canonical_hash", R"({"document":{"a":2,"b":1}})"}));
  // Without this, two runs failing with the same message would pass the comparison below.
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, given.out);

  // Run without with_root, which would fill the empty list and complete the lone "--data-root".
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"--data-root"}, {"a", "{}", "extra"}, {"--batch", "canonical_hash"}}) {
    auto done = run_cli(args);
    EXPECT_EQ(done.status, 64);
    EXPECT_THAT(done.err, StartsWith("usage:"));
  }
}

// A registry that takes the connection and stays silent: both registry commands end with the
// usual message once the (shortened) stall bound has passed.
TEST_F(Cli, RegistryCommandsEndWhenTheRegistryStaysSilent) {
  loopback::SilentPort silent;
  const test_support::Env env{{"TARNIVO_REGISTRY_URL", silent.url()},
                              {"TARNIVO_TEST_REGISTRY_CONNECT_SECONDS", "1"},
                              {"TARNIVO_TEST_REGISTRY_STALL_SECONDS", "1"}};
  // libcurl's wording for a stalled transfer; the "1 seconds" follows the stall bound set in env,
  // so the two change together.
  const std::string too_slow = "Operation too slow. Less than 1 bytes/sec transferred the last 1 seconds";
  const struct {
    std::vector<std::string> args;
    std::string failed;
  } cases[] = {
      {{"publish_to_registry", R"({"document":{"id":"@t/p@1.0.0","shape":{"kind":"string"}}})"},
       "\"registry publish failed: "},
      {{"unpublish_from_registry", R"({"packageId":"@t/p@1.0.0"})"}, "\"registry unpublish failed: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    auto done = run_cli(with_root(c.args), "", env);
    EXPECT_EQ(done.status, 1);
    EXPECT_THAT(done.out, StartsWith(c.failed + too_slow));
    EXPECT_EQ(done.err, "");
  }
}

TEST_F(Cli, BatchKeepsSessionsAcrossLines) {
  test_support::BatchCli batch(root.path());
  batch.send(R"({"id":1,"cmd":"session_start","args":{"document":{"id":"@t/b@1.0.0","fields":[],)"
             R"("flowGuides":[{"id":"g","steps":[{"op":"collect-fields","id":"a"}],"edges":[]}]}}})");
  json started = json::parse(batch.read_line());
  // Stops the test here, since the lines below need the session id from the value's first element.
  ASSERT_EQ(started["ok"], true) << started.dump();
  EXPECT_EQ(started["id"], 1);
  const std::string session = started["value"][0];

  // The guide has the single step "a" and no edges, so continuing past it completes the run.
  batch.send(R"({"id":"two","cmd":"session_apply","args":{"sessionId":")" + session +
             R"(","decisionId":"continue:a","patches":[]}})");
  json applied = json::parse(batch.read_line());
  EXPECT_EQ(applied["id"], "two");
  EXPECT_EQ(applied["value"]["runCompleted"], true);

  // Here args is a text that itself holds JSON, not an object as in the lines above; both forms
  // are taken.
  batch.send(R"({"id":3,"cmd":"session_form","args":"{\"sessionId\":\")" + session + R"(\"}"})");
  EXPECT_THAT(batch.read_line(), HasSubstr(R"("formProgress":{"a":"completed"})"));
  batch.send(R"({"id":4,"cmd":"Session_form","args":{}})");
  EXPECT_EQ(batch.read_line(), R"({"id":4,"ok":false,"error":"command Session_form not found"})");
  // A line that cannot be parsed has no id to give back, so the answer carries null, and the
  // process goes on to the next line.
  batch.send("not json");
  EXPECT_THAT(batch.read_line(), StartsWith(R"({"id":null,"ok":false,"error":)"));
  batch.send(R"({"id":{"n":5},"args":{}})");
  EXPECT_EQ(batch.read_line(), R"({"id":{"n":5},"ok":false,"error":"a batch line needs a text \"cmd\""})");
  // Three lines were answered with ok false, yet the exit status is 0: a failed line does not fail
  // the batch.
  EXPECT_EQ(batch.finish(), 0);
}

// The settings file holds the registry token: whatever is wrong with it, no answer of the settings
// commands and nothing on the error stream quotes it.
TEST_F(Cli, SettingsErrorsNeverQuoteTheToken) {
  // The token stands before, at or after the fault, or is itself of the wrong type. "nul5ecret"
  // reads like null up to its fourth character, so an error quoting just the text read so far
  // would already show "nul5".
  const std::pair<std::string, std::string> files[] = {  // file text, the part of the token it holds
      {R"({"registryPublishToken": "s3cr3t"} trailing)", "s3cr3t"},
      {R"({"registryPublishToken": "s3cr3t" s3cr3t})", "s3cr3t"},
      {R"({"registryPublishToken": nul5ecret})", "nul5"},
      {"{\"registryPublishToken\": \"s3cr3t\",\nnul}", "s3cr3t"},
      {R"({"registryPublishToken": 31415926535e99999})", "31415926535"},
      {R"({"registryPublishToken": 31415926535})", "31415926535"},
      {R"({"registryPublishToken": "s3cr3t)", "s3cr3t"},
      {R"("s3cr3t")", "s3cr3t"},
      {R"(["s3cr3t", 27182818284])", "27182818284"},
  };
  for (const auto& [text, token] : files) {
    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file before the program starts.
    std::ofstream(root.path() / "settings.json", std::ios::binary) << text;
    for (const auto& call : std::vector<std::vector<std::string>>{
             {"get_veldric_settings"}, {"set_veldric_settings", R"({"registryUrl":"r.example"})"}}) {
      auto done = run_cli(with_root(call));
      EXPECT_EQ(done.status, 1) << text;
      EXPECT_THAT(done.out, Not(HasSubstr(token))) << done.out;
      EXPECT_THAT(done.err, Not(HasSubstr(token))) << done.err;
    }
  }
}

// Runners publishing one id into one data root at once: every publish gets its own version, also
// for the runner that found its free version taken by another meanwhile.
TEST_F(Cli, ConcurrentRunnersPublishDistinctVersions) {
  constexpr int runners = 4, publishes = 50;
  ASSERT_EQ(run_cli(with_root({"list_drafts"})).status, 0);  // the data root is set up once
  std::ostringstream lines;
  for (int i = 0; i < publishes; ++i)
    lines << R"({"id":)" << i << R"(,"cmd":"publish_local","args":{"document":)"
          << R"({"id":"@race/one@1.0.0","shape":{"kind":"string"}}}})" << "\n";
  // Sized before the threads start: each thread writes its own element only, so no lock is needed,
  // and the elements are read after the joins.
  std::vector<test_support::Finished> done(runners);
  std::vector<std::thread> threads;
  for (int r = 0; r < runners; ++r)
    threads.emplace_back([&, r] { done[r] = run_cli(with_root({"--batch"}), lines.str()); });
  for (auto& thread : threads) thread.join();
  std::set<std::string> versions;
  for (const auto& runner : done) {
    EXPECT_EQ(runner.status, 0);
    EXPECT_EQ(runner.err, "");
    std::istringstream answers(runner.out);
    for (std::string line; std::getline(answers, line);) {
      const json answer = json::parse(line);
      ASSERT_EQ(answer["ok"], true) << line;
      versions.insert(answer["value"]["id"].get<std::string>());
    }
  }
  // The set drops repeats, so 4 runners with 50 publishes each reach 200 only if no version was
  // given twice and no answer is missing.
  EXPECT_EQ(versions.size(), std::size_t{runners * publishes});
}

}  // namespace
