/*
 * Runs commands for tests in two ways: routed inside the test process against a state registry, or
 * passed to the runner started as a child process. Child runs share one fork-and-exec helper and
 * differ in their streams: a single run uses files in a temporary folder, while a batch run keeps
 * two pipes open for an exchange line by line. Both end in the same wait, which yields the exit
 * status.
 */
#include "test_support.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "dodozir_avezedi_vid/router.hpp"
#include "dodozir_avezedi_vid/startup.hpp"
#include "platform/env.hpp"

namespace test_support {

Reply route(const webview_shell::StateRegistry& states, std::string command, std::string args) {
  Reply reply;
  std::mutex mutex;
  webview_shell::WorkerRuntime workers;
  {
    webview_shell::Call call{std::move(command), std::move(args),
                             std::make_shared<webview_shell::Answer>([&](bool ok, std::string text) {
                               // The answer can arrive on a worker thread, hence the lock around
                               // the two writes.
                               std::lock_guard lock(mutex);
                               reply.ok = ok;
                               reply.text = std::move(text);
                             })};
    reply.handled = dodozir_avezedi_vid::route(call, states, workers);
  }
  // The callback holds references to locals of this function, so worker tasks must be done before
  // it returns.
  workers.wait_idle();
  return reply;
}

std::unique_ptr<webview_shell::StateRegistry> started(const fs::path& root,
                                                      std::map<std::string, std::string, std::less<>> env) {
  auto states = std::make_unique<webview_shell::StateRegistry>();
  auto ok = dodozir_avezedi_vid::startup_hook(root, platform::env::from_map(std::move(env)), *states);
  EXPECT_TRUE(ok) << ok.error();
  return states;
}

namespace {

// The result points into the strings of `texts`, which must stay alive and unchanged while it is
// used; execve needs the closing null.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// Starts the runner with its standard streams on the given descriptors.
int spawn_cli(std::vector<std::string> args, const Env& env, int in, int out, int err) {
  args.insert(args.begin(), TV_VELDRIC_CLI);
  std::vector<std::string> variables;
  for (const auto& [name, value] : env) variables.push_back(name + "=" + value);
  auto argv = pointers(args);
  auto envp = pointers(variables);
  // Both arrays are built before the fork, leaving the child only system calls to make. The copies
  // dup2 makes on 0, 1 and 2 stay open across execve, while descriptors opened with O_CLOEXEC
  // close. A failed execve ends as status 127.
  const int pid = ::fork();
  if (pid == 0) {
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execve(TV_VELDRIC_CLI, argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

int wait_status(int pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  // An exit with 3 gives 3; a child ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

Finished run_cli(const std::vector<std::string>& args, const std::string& input, const Env& env) {
  // With files instead of pipes, large output cannot fill a pipe and block the child while this
  // side waits.
  TempDir io;
  std::ofstream(io.path() / "in", std::ios::binary) << input;
  const int in = ::open((io.path() / "in").c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open((io.path() / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int err = ::open((io.path() / "err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const int pid = spawn_cli(args, env, in, out, err);
  ::close(in);
  ::close(out);
  ::close(err);
  Finished finished;
  finished.status = wait_status(pid);
  finished.out = slurp(io.path() / "out");
  finished.err = slurp(io.path() / "err");
  return finished;
}

BatchCli::BatchCli(const fs::path& root, const Env& env) {
  int input[2], output[2];
  // Without O_CLOEXEC the child would inherit the write end of its own input and never see it end.
  if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_ = spawn_cli({"--data-root", root.string(), "--batch"}, env, input[0], output[1], 2);
  ::close(input[0]);
  ::close(output[1]);
  in_ = input[1];
  out_ = output[0];
}

BatchCli::~BatchCli() {
  if (pid_ > 0) finish();
}

void BatchCli::send(const std::string& line) {
  const std::string text = line + "\n";
  ASSERT_EQ(::write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

std::string BatchCli::read_line() {
  // A read may bring part of a line or several: "a\nb" returns "a" and keeps "b" for the next
  // call. At end of output the unfinished rest is returned, then empty strings.
  for (;;) {
    if (auto end = buffer_.find('\n'); end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    char chunk[4096];
    const ssize_t n = ::read(out_, chunk, sizeof chunk);
    if (n <= 0) return std::exchange(buffer_, {});
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

int BatchCli::finish() {
  // The input closes before the wait, since its end is what tells the child to stop. Resetting the
  // members to -1 keeps the destructor from finishing again.
  if (in_ >= 0) ::close(std::exchange(in_, -1));
  const int status = wait_status(std::exchange(pid_, -1));
  if (out_ >= 0) ::close(std::exchange(out_, -1));
  return status;
}

}  // namespace test_support
