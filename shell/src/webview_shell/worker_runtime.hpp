#pragma once
// The asynchronous worker runtime: every task gets a thread of its own, so a task never waits for
// another (a fixed pool would make the next registry call queue behind a slow one). Threads are
// named in at most 15 characters; a naming failure never stops a task.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

namespace webview_shell {

class WorkerRuntime {
 public:
  explicit WorkerRuntime(std::string thread_name = "veldric-worker");

  // Starts `task` on a new detached thread. An exception the task lets out is swallowed there
  // (tasks answer their own calls; an unanswered call answers itself when dropped).
  void spawn(std::function<void()> task);

  // Blocks until every spawned task has ended (the command-line runner waits before it exits;
  // the program never does).
  void wait_idle();

 private:
  std::string thread_name_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t running_ = 0;
};

}  // namespace webview_shell
