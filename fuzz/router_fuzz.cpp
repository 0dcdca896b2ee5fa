// Feeds command names and argument texts to the router, as the page would, over one application
// state on a temporary data root with the filesystem object store. Every call must be answered
// exactly once, and nothing may be written outside the data root.
//
// Input: the command name, a newline, then the argument text, in which "@session" stands for the id
// of the last session started.
// Left out: the registry commands (they would reach the network) and export_definitions_dir (it
// writes to whatever folder the page names, by design).

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "dodozir_avezedi_vid/router.hpp"
#include "dodozir_avezedi_vid/startup.hpp"
#include "fuzz_check.hpp"
#include "platform/env.hpp"

namespace {

namespace fs = std::filesystem;

struct World {
  fs::path sandbox;
  fs::path root;
  webview_shell::StateRegistry states;
  webview_shell::WorkerRuntime workers;
  std::size_t calls = 0;
  std::string last_session;
  std::set<fs::path> working_directory;  // as it was at the start
};

World* world = nullptr;

void open_state() {
  auto started = dodozir_avezedi_vid::startup_hook(world->root, platform::env::from_map({}), world->states);
  require(started.has_value(), "the data root opens");
}

void name_last_session(std::string& args) {
  static constexpr std::string_view token = "@session";
  for (auto at = args.find(token); at != std::string::npos; at = args.find(token, at + world->last_session.size()))
    args.replace(at, token.size(), world->last_session);
}

// A started session's id is the first element of the answer: ["<36 characters>",...].
void remember_session(std::string_view command, bool ok, std::string_view text) {
  if (command == "session_start" && ok && text.size() > 40) world->last_session = std::string(text.substr(2, 36));
}

bool left_out(std::string_view command) {
  return command == "publish_to_registry" || command == "unpublish_from_registry" ||
         command == "export_definitions_dir";
}

std::set<fs::path> entries_of(const fs::path& folder) {
  std::set<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// The sandbox holds the data root and nothing else, and the working directory (where a relative
// path would land) is as it was.
void check_outside_untouched() {
  require(entries_of(world->sandbox) == std::set<fs::path>{"root"}, "nothing is written beside the data root");
  require(entries_of(fs::current_path()) == world->working_directory, "nothing is written to the working directory");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  world = new World;
  char pattern[] = "/tmp/router-fuzz-XXXXXX";
  require(::mkdtemp(pattern) != nullptr, "a sandbox folder");
  world->sandbox = pattern;
  world->root = world->sandbox / "root";
  world->working_directory = entries_of(fs::current_path());
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(world->sandbox, ignored);
  });
  open_state();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  std::string command(input.substr(0, newline));
  std::string args(newline == std::string_view::npos ? std::string_view("{}") : input.substr(newline + 1));
  if (left_out(command)) return 0;
  name_last_session(args);

  int answers = 0;
  {
    webview_shell::Call call{command, std::move(args),
                             std::make_shared<webview_shell::Answer>([&](bool ok, std::string text) {
                               ++answers;
                               remember_session(command, ok, text);
                             })};
    const bool handled = dodozir_avezedi_vid::route(call, world->states, world->workers);
    if (!handled) call.answer->err("not found");
  }
  world->workers.wait_idle();
  require(answers == 1, "every call is answered exactly once");
  check_outside_untouched();
  // Sessions are kept for the life of a state: start afresh now and then so memory stays bounded.
  if (++world->calls % 512 == 0) open_state();
  return 0;
}
