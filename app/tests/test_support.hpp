#pragma once
// Shared helpers of the command-layer tests: a temporary data root, in-process routing with a
// recorded answer, and the command-line runner started as a child with its own environment.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "temp_dir.hpp"
#include "webview_shell/state_registry.hpp"
#include "webview_shell/worker_runtime.hpp"

namespace test_support {

namespace fs = std::filesystem;

struct Reply {
  bool handled = false;
  bool ok = false;
  std::string text;
};

// Routes one call in process and waits for its answer (worker tasks included).
Reply route(const webview_shell::StateRegistry& states, std::string command, std::string args);

// A registry with the application state opened on `root` (the environment holds only `env`).
std::unique_ptr<webview_shell::StateRegistry> started(const fs::path& root,
                                                      std::map<std::string, std::string, std::less<>> env = {});

struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};

using Env = std::map<std::string, std::string>;

// Runs veldric-cli with `args`, `input` on its standard input and exactly `env` as its environment.
Finished run_cli(const std::vector<std::string>& args, const std::string& input = "", const Env& env = {});

// veldric-cli --batch kept running, so a test can send a line and read the answer before the next.
class BatchCli {
 public:
  BatchCli(const fs::path& root, const Env& env = {});
  ~BatchCli();
  BatchCli(const BatchCli&) = delete;
  BatchCli& operator=(const BatchCli&) = delete;
  void send(const std::string& line);
  std::string read_line();
  // Closes the input and waits; the exit status.
  int finish();

 private:
  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
};

}  // namespace test_support
