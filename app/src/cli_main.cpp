// veldric-cli: runs the program's commands without a window, answering exactly what the bridge
// would. Test tooling: it starts through the same hook and router as the program.
//
//   veldric-cli [--data-root DIR] COMMAND [ARGS_JSON | -]
//       prints the result (or the error as a JSON string); exit 0 on success, 1 on a command or
//       decoding error, 2 on an unknown command, 64 on a usage error.
//   veldric-cli [--data-root DIR] --batch
//       reads JSON lines {"id":…,"cmd":…,"args":{…}} ("args" may also be the argument text as a
//       string) with one application state for the whole run, and writes one line per answer:
//       {"id":…,"ok":true,"value":…} or {"id":…,"ok":false,"error":…}, async ones as they end.

#include <cstdio>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dodozir_avezedi_vid/router.hpp"
#include "dodozir_avezedi_vid/startup.hpp"
#include "platform/json_text.hpp"
#include "webview_shell/router.hpp"

namespace {

namespace jt = platform::json_text;
using webview_shell::Answer;
using webview_shell::Call;

constexpr int exit_usage = 64;

struct Options {
  std::optional<std::string> data_root;
  bool batch = false;
  std::string command;
  std::optional<std::string> args;
};

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--data-root") {
      if (++i == argc) return std::nullopt;
      options.data_root = argv[i];
    } else if (arg == "--batch") {
      options.batch = true;
    } else {
      rest.push_back(std::move(arg));
    }
  }
  if (options.batch) return rest.empty() ? std::optional(options) : std::nullopt;
  if (rest.empty() || rest.size() > 2) return std::nullopt;
  options.command = rest[0];
  if (rest.size() == 2) options.args = rest[1];
  return options;
}

std::string read_all(std::istream& in) { return {std::istreambuf_iterator<char>(in), {}}; }

std::string json_string(std::string_view text) {
  std::string out;
  jt::append_quoted(out, text);
  return out;
}

struct Runner {
  webview_shell::StateRegistry states;
  webview_shell::WorkerRuntime workers;
  std::mutex output;

  void write_line(const std::string& line) {
    std::lock_guard lock(output);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

  // Routes one call; a name that no command has is answered with the shell's not-found error and
  // gives false.
  bool dispatch(std::string command, std::string args_text, Answer::Sink sink) {
    Call call{std::move(command), std::move(args_text), std::make_shared<Answer>(std::move(sink))};
    if (dodozir_avezedi_vid::route(call, states, workers)) return true;
    call.answer->err(webview_shell::command_not_found_text(call.command));
    return false;
  }
};

int run_single(Runner& runner, const Options& options) {
  std::string args = options.args.value_or("{}");
  if (args == "-") args = read_all(std::cin);
  int status = 0;
  auto sink = [&](bool ok, std::string text) {
    status = ok ? 0 : 1;
    runner.write_line(ok ? text : json_string(text));
  };
  if (!runner.dispatch(options.command, std::move(args), sink)) return 2;
  runner.workers.wait_idle();
  return status;
}

std::string batch_reply(const std::string& id, bool ok, const std::string& text) {
  if (ok) return "{\"id\":" + id + ",\"ok\":true,\"value\":" + text + "}";
  return "{\"id\":" + id + ",\"ok\":false,\"error\":" + json_string(text) + "}";
}

// One batch line: its id (as JSON text), command and argument text.
struct BatchCall {
  std::string id = "null";
  std::string command;
  std::string args = "{}";
};

// A line that names no command: why, and its id (as JSON text) so that the answer says which line.
struct Unusable {
  std::string id = "null";
  std::string error;
};

std::expected<BatchCall, Unusable> read_batch_line(const std::string& line) {
  auto parsed = jt::parse(line);
  if (!parsed) return std::unexpected(Unusable{.error = parsed.error()});
  const auto& value = *parsed;
  if (!value.is_object()) return std::unexpected(Unusable{.error = "a batch line must be an object"});
  BatchCall call;
  if (auto id = value.find("id"); id != value.end()) call.id = jt::write_compact(*id);
  auto cmd = value.find("cmd");
  if (cmd == value.end() || !cmd->is_string())
    return std::unexpected(Unusable{.id = call.id, .error = "a batch line needs a text \"cmd\""});
  call.command = *cmd->get_ptr<const std::string*>();
  if (auto args = value.find("args"); args != value.end())
    call.args = args->is_string() ? *args->get_ptr<const std::string*>() : jt::write_compact(*args);
  return call;
}

int run_batch(Runner& runner) {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    auto call = read_batch_line(line);
    if (!call) {
      runner.write_line(batch_reply(call.error().id, false, call.error().error));
      continue;
    }
    auto sink = [&runner, id = call->id](bool ok, std::string text) { runner.write_line(batch_reply(id, ok, text)); };
    runner.dispatch(call->command, call->args, sink);
  }
  runner.workers.wait_idle();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse_options(argc, argv);
  if (!options) {
    std::fputs("usage: veldric-cli [--data-root DIR] COMMAND [ARGS_JSON | -]\n"
               "       veldric-cli [--data-root DIR] --batch\n",
               stderr);
    return exit_usage;
  }
  const auto env = platform::env::process_environment();
  const auto root = options->data_root ? std::filesystem::path(*options->data_root)
                                       : dodozir_avezedi_vid::resolve_data_root(env);
  Runner runner;
  if (auto started = dodozir_avezedi_vid::startup_hook(root, env, runner.states); !started) {
    std::fprintf(stderr, "error while running Tarnivo Veldric: %s\n", started.error().c_str());
    return 1;
  }
  return options->batch ? run_batch(runner) : run_single(runner, *options);
}
