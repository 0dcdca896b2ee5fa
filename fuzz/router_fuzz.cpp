// Feeds command names and argument texts to the router, as the page would, over an application
// state on a temporary data root. Every call must be answered exactly once, and nothing may be
// written outside the sandbox: the data roots and the export folder.
//
// Input: one call, or a few split by the byte 1E (which no JSON text holds outside a string): the
// command name, a newline, then the argument text, in which "@session" stands for the id of the
// newest live session and "@session1" to "@session9" for older ones. Several calls let an input
// start a session and walk it, or save a draft and list it, as the page does.
//
// Two application states are kept, each on a data root of its own: one whose dataset plane is the
// filesystem object store, and one whose plane is an S3-compatible store on a stub service on
// 127.0.0.1 in this process (which also holds the shared catalog). An input whose first call is the
// bare word "@s3" runs its other calls on the second.
//
// The registry commands reach a fake registry on 127.0.0.1: before each of them the settings are
// pointed at it, whatever an earlier input set, and its time-outs are shortened to a few seconds:
// a request the fake registry leaves unanswered would otherwise hold the input for the full stall
// bound, far past libFuzzer's time-out. The export writes only to the sandbox's export
// folder: `export_definitions_dir` gets it in place of the folder the input names, and the export
// after a publish is configured to it.
//
// Each state is opened by the first input that runs on it, not before, so that what opening does
// (pulling the shared catalog, seeding the plane with its fixture runs) counts as that input's reach.
// A few sessions on guides with choices and waits are opened with it, so staging, applying and
// ending waits run on live sessions; the sessions inputs start join them, the oldest leaving once
// there are more than `kept_sessions`. After `writes_per_root` calls that store a
// package or a draft the data root is cleared and opened again: validating, publishing and starting
// a session read every local package, so a root that kept growing would slow every input down. The
// S3 stub keeps every request it was sent, so the state on it is also opened again, on a fresh stub,
// after `calls_per_stub` calls.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "dodozir_avezedi_vid/app_state.hpp"
#include "dodozir_avezedi_vid/router.hpp"
#include "dodozir_avezedi_vid/startup.hpp"
#include "fake_registry.hpp"
#include "fuzz_check.hpp"
#include "platform/env.hpp"
#include "platform/json_text.hpp"
#include "s3_stub.hpp"

namespace {

namespace fs = std::filesystem;
namespace app = dodozir_avezedi_vid;
using json = nlohmann::json;

constexpr std::size_t kept_sessions = 10;
constexpr char call_separator = '\x1e';
// More calls than a walk through the longest carried guide needs; bounds the time of one input.
constexpr std::size_t max_calls_per_input = 32;
constexpr std::size_t writes_per_root = 16;
constexpr std::size_t calls_per_stub = 256;
constexpr std::string_view s3_word = "@s3";
constexpr const char* registry_seconds = "2";
// Each registry call leaves a finished connection thread in the fake registry until it goes.
constexpr std::size_t registry_calls_per_fake = 64;

// Started before the first input and after every reopening: a wait, and a choice between two paths.
const char* const opening_sessions[] = {
    R"({"document":{"id":"@t/wait@1.0.0","fields":[{"fieldId":"n","shape":{"kind":"integer"}}],)"
    R"("flowGuides":[{"id":"g","steps":[{"op":"collect-fields","id":"a","fields":["n"],)"
    R"("triggers":[{"definitionId":"@t/next@1.0.0","mode":"wait"}]},{"op":"collect-fields","id":"b"}],)"
    R"("edges":[{"from":"a","to":"b","kind":"always"}]}]},"fieldsJson":{"n":1}})",
    R"({"document":{"id":"@t/choice@1.0.0","fields":[{"fieldId":"s","shape":{"kind":"string"},"required":true}],)"
    R"("flowGuides":[{"id":"g","roles":["Starter"],"steps":[{"op":"collect-fields","id":"a","fields":["s"],)"
    R"("chooseMin":1,"chooseMax":2},{"op":"collect-fields","id":"b","label":"Publish"},)"
    R"({"op":"collect-fields","id":"c","triggers":[{"definitionId":"@t/wait@1.0.0","mode":"oneWay"}]},)"
    R"({"op":"collect-fields","id":"d","continueAmount":2}],"edges":[{"from":"a","to":"b","kind":"choice"},)"
    R"({"from":"a","to":"c","kind":"choice"},{"from":"b","to":"d","kind":"always"},{"from":"c","to":"d","kind":"always"}]}]}})",
};

// One application state on its data root.
struct Place {
  fs::path root;
  bool on_s3 = false;
  std::unique_ptr<s3_stub::S3Stub> s3;  // the service its plane's store talks to, when on_s3
  webview_shell::StateRegistry states;
  std::size_t writes = 0;  // calls on this data root that may have stored a package or a draft
  std::size_t calls = 0;   // calls on this data root
  std::deque<std::string> sessions;  // newest first
};

struct World {
  fs::path sandbox;
  fs::path exports;
  Place local;
  Place shared;
  std::unique_ptr<fake_registry::FakeRegistry> registry;
  std::size_t registry_calls = 0;
  webview_shell::WorkerRuntime workers;
  std::set<fs::path> working_directory;  // as it was at the start
};

World* world = nullptr;

struct Reply {
  int answers = 0;
  bool ok = false;
  std::string text;
};

Reply call(Place& place, const std::string& command, std::string args) {
  Reply reply;
  {
    webview_shell::Call routed{command, std::move(args),
                               std::make_shared<webview_shell::Answer>([&](bool ok, std::string text) {
                                 ++reply.answers;
                                 reply.ok = ok;
                                 reply.text = std::move(text);
                               })};
    if (!app::route(routed, place.states, world->workers)) routed.answer->err("not found");
  }
  world->workers.wait_idle();
  return reply;
}

app::AppState& state(const Place& place) {
  return *place.states.get<app::AppState>();
}

// Keeps the newest sessions; the ones that fall out of the window leave the session map too, so
// memory stays bounded while the live ones stay reachable.
void keep_session(Place& place, std::string id) {
  place.sessions.push_front(std::move(id));
  if (place.sessions.size() <= kept_sessions) return;
  std::lock_guard lock(state(place).sessions_mutex);
  state(place).sessions.erase(place.sessions.back());
  place.sessions.pop_back();
}

// A started session's id is the first element of the answer: ["<36 characters>",...].
void remember_session(Place& place, std::string_view command, const Reply& reply) {
  if (command == "session_start" && reply.ok && reply.text.size() > 40)
    keep_session(place, reply.text.substr(2, 36));
}

// The environment a place starts with; `s3` is the service a place on the S3 store talks to.
platform::env::Lookup environment_of(const s3_stub::S3Stub* s3) {
  std::map<std::string, std::string, std::less<>> variables{
      {"TARNIVO_DEFINITIONS_DIR", world->exports.string()},
      {"TARNIVO_TEST_REGISTRY_CONNECT_SECONDS", registry_seconds},
      {"TARNIVO_TEST_REGISTRY_STALL_SECONDS", registry_seconds}};
  if (s3 != nullptr) {
    variables.insert({{"S3_ENDPOINT", s3->url()},
                      {"AWS_ACCESS_KEY_ID", "fuzz"},
                      {"AWS_SECRET_ACCESS_KEY", "fuzz"},
                      {"TARNIVO_TEST_S3_STALL_SECONDS", registry_seconds}});
  }
  return platform::env::from_map(std::move(variables));
}

void open_state(Place& place) {
  std::error_code ignored;
  fs::remove_all(place.root, ignored);
  fs::remove_all(world->exports, ignored);
  // An empty service for the new root; the old one stays until the state that talks to it has gone.
  auto s3 = place.on_s3 ? std::make_unique<s3_stub::S3Stub>() : nullptr;
  auto started = app::startup_hook(place.root, environment_of(s3.get()), place.states);
  require(started.has_value(), "the data root opens");
  place.s3 = std::move(s3);
  place.sessions.clear();
  place.writes = 0;
  place.calls = 0;
  for (const char* args : opening_sessions) {
    const Reply reply = call(place, "session_start", args);
    require(reply.ok, "an opening session starts");
    remember_session(place, "session_start", reply);
  }
}

// "@session" followed by an optional digit: the newest live session, or an older one.
void name_sessions(const Place& place, std::string& args) {
  static constexpr std::string_view token = "@session";
  for (auto at = args.find(token); at != std::string::npos; at = args.find(token, at)) {
    std::size_t length = token.size();
    std::size_t age = 0;
    if (at + length < args.size() && args[at + length] >= '1' && args[at + length] <= '9') {
      age = static_cast<std::size_t>(args[at + length] - '0');
      ++length;
    }
    const std::string& id = place.sessions[std::min(age, place.sessions.size() - 1)];
    args.replace(at, length, id);
    at += id.size();
  }
}

// Points the settings at the fake registry (a fresh one now and then), keeping the token.
void point_at_fake_registry(const Place& place) {
  if (!world->registry || ++world->registry_calls % registry_calls_per_fake == 0)
    world->registry = std::make_unique<fake_registry::FakeRegistry>();
  auto settings = state(place).store.load_settings();
  app::VeldricSettings pointed;
  if (settings) pointed.registryPublishToken = settings->registryPublishToken;
  pointed.registryUrl = world->registry->url();
  require(state(place).store.save_settings(pointed).has_value(), "the settings are written");
}

// An export names the sandbox's export folder in place of the folder the input gave; arguments that
// would not decode stay as they are.
void export_to_sandbox(std::string& args) {
  auto parsed = platform::json_text::parse(args);
  if (!parsed || !parsed->is_object()) return;
  const auto target = parsed->find("targetDir");
  if (target == parsed->end() || !target->is_string()) return;
  *target = world->exports.string();
  args = platform::json_text::write_compact(*parsed);
}

void prepare(const Place& place, std::string_view command, std::string& args) {
  name_sessions(place, args);
  if (command == "publish_to_registry" || command == "unpublish_from_registry") point_at_fake_registry(place);
  if (command == "export_definitions_dir") export_to_sandbox(args);
}

std::set<fs::path> entries_of(const fs::path& folder) {
  std::set<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// What libFuzzer itself writes into the working directory while it runs (a slow input, say).
bool is_fuzzer_artifact(const fs::path& name) {
  const std::string text = name.string();
  for (const std::string_view prefix : {"crash-", "leak-", "timeout-", "oom-", "slow-unit-"})
    if (text.starts_with(prefix)) return true;
  return false;
}

std::set<fs::path> working_directory_entries() {
  auto names = entries_of(fs::current_path());
  std::erase_if(names, is_fuzzer_artifact);
  return names;
}

// The sandbox holds the data roots and the export folder and nothing else, and the working
// directory (where a relative path would land) is as it was.
void check_outside_untouched() {
  auto inside = entries_of(world->sandbox);
  for (const fs::path& kept : {world->local.root, world->shared.root, world->exports})
    inside.erase(kept.filename());
  require(inside.empty(), "nothing is written beside the data root and the export folder");
  require(working_directory_entries() == world->working_directory,
          "nothing is written to the working directory");
}

bool stores_something(std::string_view command) {
  return command == "publish_local" || command == "publish_to_registry" || command == "save_draft";
}

void run_call(Place& place, std::string_view text) {
  const std::size_t newline = text.find('\n');
  const std::string command(text.substr(0, newline));
  std::string args(newline == std::string_view::npos ? std::string_view("{}") : text.substr(newline + 1));
  prepare(place, command, args);

  const Reply reply = call(place, command, std::move(args));
  require(reply.answers == 1, "every call is answered exactly once");
  remember_session(place, command, reply);
  check_outside_untouched();
  if (stores_something(command)) ++place.writes;
  if (place.writes == writes_per_root || (place.on_s3 && ++place.calls == calls_per_stub)) open_state(place);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  world = new World;
  char pattern[] = "/tmp/router-fuzz-XXXXXX";
  require(::mkdtemp(pattern) != nullptr, "a sandbox folder");
  world->sandbox = pattern;
  world->local.root = world->sandbox / "root";
  world->shared.root = world->sandbox / "root-s3";
  world->shared.on_s3 = true;
  world->exports = world->sandbox / "export";
  world->working_directory = working_directory_entries();
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(world->sandbox, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t first_end = input.find(call_separator);
  const bool on_s3 = input.substr(0, first_end) == s3_word;
  Place& place = on_s3 ? world->shared : world->local;
  if (on_s3 && first_end == std::string_view::npos) return 0;
  if (!place.states.get<app::AppState>()) open_state(place);
  std::size_t start = on_s3 ? first_end + 1 : 0;
  for (std::size_t n = 0; n < max_calls_per_input; ++n) {
    const std::size_t end = input.find(call_separator, start);
    run_call(place, input.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return 0;
}
