#include "s3/s3rver.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>

extern char** environ;

namespace s3rver {

namespace {

namespace fs = std::filesystem;

class Process {
 public:
  Process() {
    const char* base = std::getenv("TV_TEST_TMP");
    std::random_device random;
    folder_ = (base ? fs::path(base) : fs::temp_directory_path()) /
              ("s3rver-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(folder_ / "data");
    log_ = folder_ / "requests.log";
    std::ofstream(log_).flush();

    int input[2], output[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    std::string data = (folder_ / "data").string(), log = log_.string();
    std::vector<std::string> args = {"node", TV_S3RVER_SERVE, TV_S3RVER_MODULES, data,
                                     log,    bucket,          plane_bucket};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int spawned = posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    if (spawned != 0) throw std::runtime_error("cannot start node for s3rver");
    stdin_ = input[1];

    std::string port;
    char c;
    while (::read(output[0], &c, 1) == 1 && c != '\n') port += c;
    ::close(output[0]);
    if (port.empty()) throw std::runtime_error("s3rver did not start (is it installed? ./test installs it)");
    endpoint_ = "http://127.0.0.1:" + port;
  }

  // Closing its input ends the server.
  ~Process() {
    ::close(stdin_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  const std::string& endpoint() const { return endpoint_; }

  std::vector<std::string> requests() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  fs::path folder_;
  fs::path log_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  std::string endpoint_;
};

std::unique_ptr<Process> running;
std::mutex starting;

Process& process() {
  std::lock_guard lock(starting);
  if (!running) running = std::make_unique<Process>();
  return *running;
}

class StopAtEnd : public testing::Environment {
 public:
  void TearDown() override { running.reset(); }
};

[[maybe_unused]] testing::Environment* const stop_at_end = testing::AddGlobalTestEnvironment(new StopAtEnd);

}  // namespace

std::string endpoint() {
  return process().endpoint();
}

std::vector<std::string> requests() {
  return process().requests();
}

std::vector<std::string> requests_after(std::size_t mark) {
  auto all = requests();
  return {all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end()};
}

}  // namespace s3rver
