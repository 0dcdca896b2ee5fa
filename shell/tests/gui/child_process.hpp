#pragma once
// Starting a program of the build as a child with its own environment, and waiting for it with a
// time limit (a child that outlives the limit is killed and counts as timed out).

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tv_test {

struct Child {
  pid_t pid = -1;
  std::string stderr_path;
};

struct Finished {
  std::optional<int> status;  // none: killed after the time limit
  std::string stderr_text;
};

// This process's environment with `overrides` applied; a value of none removes the variable.
inline std::vector<std::string> environment_with(
    const std::map<std::string, std::optional<std::string>>& overrides) {
  std::vector<std::string> out;
  for (char** item = environ; *item; ++item) {
    const std::string entry = *item;
    if (!overrides.contains(entry.substr(0, entry.find('=')))) out.push_back(entry);
  }
  for (const auto& [name, value] : overrides) {
    if (value) out.push_back(name + "=" + *value);
  }
  return out;
}

inline Child start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& stderr_path, const std::string& cwd = {}) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> vars;
  for (const auto& v : env) vars.push_back(const_cast<char*>(v.c_str()));
  vars.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int err = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, STDERR_FILENO);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execve(args[0], args.data(), vars.data());
    _exit(127);
  }
  return {pid, stderr_path};
}

inline Finished wait_for(const Child& child, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  Finished finished;
  int status = 0;
  while (true) {
    if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
      finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(child.stderr_path);
  std::stringstream text;
  text << in.rdbuf();
  finished.stderr_text = text.str();
  return finished;
}

}  // namespace tv_test
