#pragma once
// The asynchronous worker runtime. A spawned task gets a thread of its own, so it never waits for
// another (a fixed pool would make the next registry call queue behind a slow one); a queued task
// runs after every task queued before it, one at a time, so that calls which must be served in the
// order they came are, without holding the main thread. Threads are named in at most 15
// characters; a naming failure never stops a task.

#include <condition_variable>
#include <cstddef>
#include <deque>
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
  // Runs `task` on the runtime's serial thread once every task queued before it has ended. An
  // exception it lets out is swallowed, as with `spawn`.
  void queue(std::function<void()> task);

  // Blocks until every spawned task has ended (the command-line runner waits before it exits;
  // the program never does).
  void wait_idle();

 private:
  // Runs the queued tasks in order until none is left; the thread then ends, and the next queued
  // task starts another.
  void drain();
  void finished();

  std::string thread_name_;
  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t running_ = 0;  // spawned and queued tasks that have not ended
  std::deque<std::function<void()>> queued_;
  bool draining_ = false;
};

}  // namespace webview_shell
