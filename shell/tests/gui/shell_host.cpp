// A small program on the shell for the window tests: the fixture page, a test router and a hook
// that registers one state.
//
//   webview_shell_host --data DIR --report FILE [--stay] [--fail-hook TEXT] [--automation]
//
// The page runs its checks, sends them to "report" (written to FILE) and closes the window unless
// --stay is given.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "webview_shell/gtk/shell.hpp"

namespace webview_shell_test {
// Declared by hand, without a header, so the definition linked into this program must keep exactly
// this signature and namespace.
std::span<const webview_shell::AssetEntry> fixture_assets();
}

namespace {

using webview_shell::Call;

// The router and the startup hook both keep a reference to one of these, so it must outlive the
// run.
struct HostOptions {
  std::string data;
  std::string report;
  bool stay = false;
  bool automation = false;
  std::optional<std::string> fail_hook;
};

// Answers on a worker thread after a pause, so that calls made later answer first.
void answer_later(Call& call, webview_shell::WorkerRuntime& workers, bool ok, std::string text) {
  // The answer is moved out of the call, so the closure owns it and can reply after the router has
  // returned. The call has nothing left to answer with from here on.
  workers.spawn([answer = std::move(call.answer), ok, text = std::move(text)] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (ok) {
      answer->ok(text);
    } else {
      answer->err(text);
    }
  });
}

// The returned closure refers to the options and does not copy them. It returns true once it has
// taken a command, even if the answer is an error or comes later, and false to leave the call
// unanswered for its caller.
webview_shell::Router test_router(const HostOptions& options) {
  return [&options](Call& call, const webview_shell::StateRegistry& states,
                    webview_shell::WorkerRuntime& workers) {
    const std::string_view name = call.command;
    if (name == "echo") {
      call.answer->ok(call.args_text);
    } else if (name == "fail") {
      call.answer->err("plain failure");
    } else if (name == "slow") {
      // Results are JSON text, so this string brings its own quotes. Error texts such as "late
      // failure" are passed plain.
      answer_later(call, workers, true, "\"slow\"");
    } else if (name == "slow_fail") {
      answer_later(call, workers, false, "late failure");
    } else if (name == "state") {
      // The lookup goes by type and gives a null pointer when no int was registered. After a
      // successful hook it finds 42 and answers "42".
      auto state = states.get<int>();
      state ? call.answer->ok(std::to_string(*state)) : call.answer->err("no state");
    } else if (name == "report") {
      // The temporary stream closes at the end of this statement, so the report is written out
      // before the page gets its answer. Opening it also empties the report of an earlier run.
      std::ofstream(options.report) << call.args_text;
      call.answer->ok("null");
    } else if (name == "automated") {
      call.answer->ok(options.automation ? "true" : "false");
    } else if (name == "stay") {
      call.answer->ok(options.stay ? "true" : "false");
    } else {
      return false;
    }
    return true;
  };
}

HostOptions read_options(int argc, char** argv) {
  HostOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Steps i onto the value so that the loop does not read it as an option: for "--data D
    // --stay", i goes from 1 to 2 and the loop goes on at 3. An option at the very end gets an
    // empty string.
    auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
    if (arg == "--data") options.data = value();
    else if (arg == "--report") options.report = value();
    else if (arg == "--stay") options.stay = true;
    else if (arg == "--automation") options.automation = true;
    else if (arg == "--fail-hook") options.fail_hook = value();
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const HostOptions options = read_options(argc, argv);
  webview_shell::AppContext context{
      .identifier = "example.tarnivo.ShellHost",
      .window = {.label = "main", .title = "Shell host", .content = "/index.html",
                 .width = 1280, .height = 800, .maximized = true},
      .icon = {},
      .assets = webview_shell::AssetTable(webview_shell_test::fixture_assets()),
      .access = {"main", {"plugin:dialog|open", "plugin:app|version"}},
  };
  const webview_shell::RunOptions run_options{
      .automation = options.automation,
      .website_data_dir = std::string(options.data) + "/webview",
      .env = platform::env::process_environment(),
  };
  auto builder = std::make_unique<webview_shell::Builder>();
  builder->dialog_plugin()
      .setup([&options](webview_shell::StateRegistry& states) -> std::expected<void, std::string> {
        // The test is for presence, not for text, so --fail-hook without a value still fails the
        // start, with an empty message.
        if (options.fail_hook) return std::unexpected(*options.fail_hook);
        states.register_state(std::make_shared<int>(42));
        return {};
      })
      .invoke_handler(test_router(options));
  auto ran = builder->run(context, run_options);
  if (!ran) std::fprintf(stderr, "error while running shell host: %s\n", ran.error().c_str());
  // _Exit runs no static destructors or exit handlers and need not flush stdio, so buffered output
  // has to be written out first.
  std::fflush(nullptr);
  std::_Exit(ran ? 0 : 101);
}
