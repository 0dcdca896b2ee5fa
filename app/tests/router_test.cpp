/*
 * Sends command names with argument text through the router and checks the handled flag, the ok
 * flag and the reply text that come back. The short route helper returns a finished reply, while
 * dodozir_avezedi_vid::route takes a Call with an Answer callback and a WorkerRuntime, so those
 * tests call wait_idle before they read what the callback stored. The dataset tests add an S3
 * server whose replies can be held back, which makes a stall repeatable. The last test calls the
 * patch parser directly, without a registry.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "dodozir_avezedi_vid/command_table.hpp"
#include "dodozir_avezedi_vid/field_patches.hpp"
#include "dodozir_avezedi_vid/router.hpp"
#include "loopback_http.hpp"
#include "test_support.hpp"

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using test_support::route;

struct Router : ::testing::Test {
  // root comes before states, so the directory object exists when its path is used and is
  // destroyed only after the registry.
  test_support::TempDir root;
  std::unique_ptr<webview_shell::StateRegistry> states = test_support::started(root.path());
};

TEST_F(Router, NamesAreComparedByteForByte) {
  // The exact count makes this test fail when a command is added or removed, until the number is
  // changed too.
  EXPECT_EQ(dodozir_avezedi_vid::command_table().size(), 29u);
  // These names differ from real ones by case, a trailing space or a missing or extra underscore,
  // or are empty or foreign. They must come back unhandled, unlike a known command that fails,
  // which is handled but not ok.
  for (const char* name : {"LoadDraft", "Load_draft", "load_draft ", "loaddraft", "", "plugin:dialog|open",
                           "list_inventoriable_thing_types_"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(route(*states, name, "{}").handled);
  }
}

struct DecodingCase {
  const char* command;
  const char* args;
  std::vector<std::string> expected;  // pieces of the error text
};

// The names are known here, so each case is handled and still fails. Valid JSON that is not an
// object, such as [] or 7, gives the same missing-key error as {}. Keys are matched by exact case,
// so DraftId does not supply draftId. An explicit null for a required string is a type error, not
// a missing key.
TEST_F(Router, DecodingErrorsNameKeyCommandAndComplaint) {
  const DecodingCase cases[] = {
      {"load_draft", "{}", {"load_draft", "`draftId`", "missing"}},
      {"load_draft", "[]", {"load_draft", "`draftId`", "missing"}},
      {"load_draft", "7", {"load_draft", "`draftId`", "missing"}},
      {"load_draft", R"({"DraftId":"a"})", {"`draftId`", "missing"}},
      {"load_draft", R"({"draftId":42})", {"load_draft", "`draftId`", "invalid type: integer `42`, expected a string"}},
      {"load_draft", R"({"draftId":null})", {"`draftId`", "invalid type: null, expected a string"}},
      // the first failing argument in table order wins
      {"session_apply", R"({"sessionId":"s","patches":5})", {"session_apply", "`decisionId`", "missing"}},
      {"session_apply", R"({"sessionId":"s","decisionId":"d","patches":[],"selectedAdvanceTo":[1]})",
       {"`selectedAdvanceTo`", "invalid type: integer `1`, expected a string"}},
      {"session_stage", R"({"sessionId":"s","patches":null})", {"`patches`", "invalid type: null, expected a sequence"}},
      {"save_draft", R"({"draftId":3,"packageId":"p","document":{}})", {"`draftId`", "integer `3`"}},
      {"save_draft", R"({"draftId":null,"document":{}})", {"`packageId`", "missing"}},
      {"open_definition_intent", R"({"id":"x","problemId":false})", {"`problemId`", "boolean `false`"}},
      {"canonical_hash", "{\"document\":", {"canonical_hash"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    auto reply = route(*states, c.command, c.args);
    EXPECT_TRUE(reply.handled);
    EXPECT_FALSE(reply.ok);
    // Each piece is looked for on its own, so the wording between the pieces may change without
    // breaking a case.
    for (const auto& piece : c.expected) EXPECT_THAT(reply.text, HasSubstr(piece));
  }
}

// ok is not checked, because a command may still fail after its arguments are decoded; only the
// decoding complaint is ruled out.
TEST_F(Router, OptionalArgumentsAbsentOrNullAndExtraKeysPassDecoding) {
  const std::pair<const char*, const char*> cases[] = {
      {"set_veldric_settings", "{}"},
      {"set_veldric_settings", R"({"registryPublishToken":null,"registryUrl":null})"},
      {"save_draft", R"({"packageId":"p","document":null})"},
      {"save_draft", R"({"draftId":"","packageId":"p","document":{}})"},
      {"validate_document", R"({"document":null})"},
      {"list_drafts", R"({"document":{"x":1}})"},
      {"open_simulate_intent", R"({"definitionDraftId":"d","mode":null})"},
  };
  for (const auto& [command, args] : cases) {
    SCOPED_TRACE(std::string(command) + " " + args);
    auto reply = route(*states, command, args);
    EXPECT_TRUE(reply.handled);
    EXPECT_THAT(reply.text, Not(HasSubstr("invalid arguments")));
  }
}

TEST_F(Router, AnswersAreCompactJsonOrTheErrorText) {
  auto hash = route(*states, "canonical_hash", R"({"document":null})");
  EXPECT_TRUE(hash.ok);
  // The reply is a JSON string, so the quotes belong to the text. The digest is pinned, so a
  // change in how a document is canonicalized or hashed shows up here.
  EXPECT_EQ(hash.text, "\"74234e98afe7498fb5daf1f36ac2d78acc339464f950703b8c019892f982b90b\"");
  // The two documents differ only in the order of a and b, which must not change the hash.
  EXPECT_EQ(route(*states, "canonical_hash", R"({"document":{"b":1,"a":[true,null]}})").text,
            route(*states, "canonical_hash", R"({"document":{"a":[true,null],"b":1}})").text);

  auto intent = route(*states, "open_definition_intent", R"({"id":"@v/x@1.0.0","problemId":"p 1"})");
  EXPECT_EQ(intent.text, R"({"id":"@v/x@1.0.0","intent":"definition/open","problemId":"p 1"})");

  auto unknown = route(*states, "session_form", R"({"sessionId":"Nope "})");
  EXPECT_FALSE(unknown.ok);
  // The error repeats the id with its trailing space, so callers see exactly what they sent.
  EXPECT_EQ(unknown.text, "unknown session 'Nope '");
}

TEST(RouterWithoutState, StateFreeCommandsAnswerAndOthersNameTheMissingState) {
  webview_shell::StateRegistry empty;
  EXPECT_TRUE(route(empty, "canonical_hash", R"({"document":1})").ok);
  auto intent = route(empty, "open_definition_intent", R"({"id":"x"})");
  // An absent problemId is written as null rather than left out of the answer.
  EXPECT_EQ(intent.text, R"({"id":"x","intent":"definition/open","problemId":null})");

  for (const char* command : {"list_drafts", "session_form", "publish_to_registry"}) {
    SCOPED_TRACE(command);
    // session_form gets no sessionId here, yet its reply has to be about the missing state.
    auto reply = route(empty, command, "{}");
    EXPECT_FALSE(reply.ok);
    EXPECT_THAT(reply.text, AllOf(HasSubstr(command), HasSubstr("state"), HasSubstr("not managed")));
  }
}

TEST_F(Router, RemoteCommandsAnswerFromAWorkerThread) {
  for (const char* command : {"publish_to_registry", "unpublish_from_registry", "analytics_open_monitor",
                              "analytics_form_box_stats", "open_simulate_intent"}) {
    SCOPED_TRACE(command);
    std::thread::id answered_on;
    // answered_on is declared before workers, so it outlives the runtime whose callback writes to
    // it.
    webview_shell::WorkerRuntime workers;
    {
      // The inner block destroys call before wait_idle, so the answer must be kept alive by the
      // queued work. The callback ignores both parameters: a failure has to arrive from a worker
      // just as a success does.
      webview_shell::Call call{command, "{}",
                               std::make_shared<webview_shell::Answer>(
                                   [&](bool, std::string) { answered_on = std::this_thread::get_id(); })};
      EXPECT_TRUE(dodozir_avezedi_vid::route(call, *states, workers));
    }
    workers.wait_idle();
    // A default-constructed id belongs to no thread, so this fails if the callback never ran. The
    // next check rules out an answer given on the test thread inside route.
    EXPECT_NE(answered_on, std::thread::id());
    EXPECT_NE(answered_on, std::this_thread::get_id());
  }
}

// An S3 service that answers while the program starts and then accepts requests without answering
// them until the test lets it.
class SilencedS3 {
 public:
  SilencedS3()
      : server_([this](const loopback::Request& request) {
          std::unique_lock lock(mutex_);
          // Waiting releases the mutex, so silence and speak can still take it while requests are
          // held. When silent_ is false the predicate lets the request through at once.
          changed_.wait(lock, [this] { return !silent_; });
          if (request.method == "PUT") return loopback::answer(200);
          return loopback::answer(404, "", request.method == "HEAD");
        }) {}
  // Requests still held are let go while server_ exists, since nothing could wake them afterwards.
  ~SilencedS3() { speak(); }

  std::string url() const { return server_.url(); }
  void silence() {
    std::lock_guard lock(mutex_);
    silent_ = true;
  }
  void speak() {
    {
      std::lock_guard lock(mutex_);
      silent_ = false;
    }
    // Several requests can be waiting at the same time, so all of them are woken.
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool silent_ = false;
  // Declared last, so the mutex, the condition variable and the flag exist before the handler can
  // run and are destroyed after the server.
  loopback::Server server_;
};

TEST(DatasetCommands, AStalledObjectStoreHoldsOnlyTheCommandsThatWaitOnIt) {
  test_support::TempDir root;
  SilencedS3 s3;
  auto states = test_support::started(root.path(), {{"S3_ENDPOINT", s3.url()}});
  // Silence starts only after started has returned, so requests made during startup still get
  // their answers.
  s3.silence();
  webview_shell::WorkerRuntime workers;
  std::atomic<int> answers = 0;
  for (const char* command : {"analytics_open_monitor", "open_simulate_intent"}) {
    webview_shell::Call call{command, R"({"packageId":"@varirev/economic-intent@1.0.0","definitionDraftId":"d"})",
                             std::make_shared<webview_shell::Answer>([&](bool, std::string) { ++answers; })};
    EXPECT_TRUE(dodozir_avezedi_vid::route(call, *states, workers));  // returns while the store is silent
  }
  EXPECT_TRUE(route(*states, "canonical_hash", R"({"document":1})").ok);
  EXPECT_TRUE(route(*states, "list_builtins", "{}").ok);
  // Zero shows that both dataset commands are still held although the two commands above have
  // already answered.
  EXPECT_EQ(answers, 0);
  // The store must speak before wait_idle, which would otherwise wait for work that cannot finish.
  s3.speak();
  workers.wait_idle();
  EXPECT_EQ(answers, 2);
}

// The dataset commands are answered in the order they came, also when they all wait on the store.
TEST(DatasetCommands, AreAnsweredInTheOrderTheyCame) {
  test_support::TempDir root;
  SilencedS3 s3;
  auto states = test_support::started(root.path(), {{"S3_ENDPOINT", s3.url()}});
  s3.silence();
  webview_shell::WorkerRuntime workers;
  std::mutex mutex;
  std::vector<int> answered;
  const char* commands[] = {"analytics_open_monitor", "open_simulate_intent", "analytics_form_box_stats"};
  // The three commands take turns, so i = 4 uses commands[1], open_simulate_intent. The callback
  // captures i by value because the loop has moved on by the time it runs.
  for (int i = 0; i < 9; ++i) {
    webview_shell::Call call{commands[i % 3],
                             R"({"packageId":"@varirev/economic-intent@1.0.0","definitionDraftId":"d",)"
                             R"("definitionId":"@varirev/economic-intent@1.0.0"})",
                             std::make_shared<webview_shell::Answer>([&, i](bool, std::string) {
                               std::lock_guard lock(mutex);
                               answered.push_back(i);
                             })};
    EXPECT_TRUE(dodozir_avezedi_vid::route(call, *states, workers));
  }
  s3.speak();
  workers.wait_idle();
  // No callback is left to run after wait_idle, so answered is read without the mutex.
  EXPECT_EQ(answered, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

struct PatchCase {
  const char* patches;
  const char* expected;  // a piece of the error text
};

// No session is called nope, so the unknown session error proves that the patches were accepted. A
// patch is either an object or a pair of field id and value text. The value text may be null or
// absent, and unknown keys are ignored, but a repeated fieldId is refused. A NUL inside the value
// text is reported instead of ending it, so what follows is not silently dropped.
TEST_F(Router, FieldPatchesDecodeBeforeTheSessionIsLookedUp) {
  const PatchCase cases[] = {
      {R"([{"fieldId":"a","fieldId":"b"}])", "duplicate field `fieldId`"},
      {R"([["a"]])", "invalid length 1, expected struct FieldPatchIn with 2 elements"},
      {R"([["a","1","x"]])", "invalid length 3, expected fewer elements in array"},
      {R"([{"fieldId":"a","valueJson":5}])", "invalid type: integer `5`, expected a string"},
      {R"([{"valueJson":"1"}])", "missing field `fieldId`"},
      {R"([5])", "invalid type: integer `5`, expected struct FieldPatchIn"},
      {R"([{"fieldId":" "}])", "field_id must not be empty"},
      {R"([{"fieldId":"a","valueJson":"1"},{"fieldId":"","valueJson":"1"}])", "field_id must not be empty"},
      {R"([{"fieldId":"a","valueJson":"1 x"}])", "line 1 column"},
      {R"([{"fieldId":"a","valueJson":"1\u0000junk"}])", "last read: '1<U+0000>'; expected end of input"},
      // accepted: the session lookup is reached
      {R"([{"fieldId":"a","valueJson":" 1 "}])", "unknown session 'nope'"},
      {R"([["a",null],{"fieldId":"b","other":1}])", "unknown session 'nope'"},
      {R"([])", "unknown session 'nope'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patches);
    // session_stage receives decisionId as an extra key, so one argument text fits both commands.
    for (const char* command : {"session_stage", "session_apply"}) {
      auto reply = route(*states, command,
                         std::string(R"({"sessionId":"nope","decisionId":"d","patches":)") + c.patches + "}");
      EXPECT_FALSE(reply.ok);
      EXPECT_THAT(reply.text, HasSubstr(c.expected)) << command;
    }
  }
}

TEST(FieldPatches, LaterPatchesWinAndNullTextSetsNull) {
  using dodozir_avezedi_vid::FieldPatchIn;
  // Four patches give three entries because a occurs twice. Its later text wins, and the spaces
  // around the JSON string are skipped.
  auto map = dodozir_avezedi_vid::parse_patches({{"a", "1"}, {"b", std::nullopt}, {"c", "null"}, {"a", " \"x\" "}});
  ASSERT_TRUE(map) << map.error();
  EXPECT_EQ(map->size(), 3u);
  EXPECT_EQ(map->at("a"), nlohmann::json("x"));
  // No value text leaves an empty optional, while the text null for c gives a present JSON null.
  // Code that reads the map has to keep the two apart.
  EXPECT_FALSE(map->at("b").has_value());
  ASSERT_TRUE(map->at("c").has_value());
  EXPECT_TRUE(map->at("c")->is_null());
}

}  // namespace
