/*
 * Runs tasks on detached threads, either one thread per task or one serial thread that empties a
 * queue. Both ways share one count of unfinished tasks, guarded by the mutex, which `wait_idle`
 * watches.
 */
#include "webview_shell/worker_runtime.hpp"

#include <pthread.h>

#include <thread>
#include <utility>

namespace webview_shell {

WorkerRuntime::WorkerRuntime(std::string thread_name) : thread_name_(std::move(thread_name)) {
  // Linux refuses a longer thread name outright instead of shortening it.
  if (thread_name_.size() > 15) thread_name_.resize(15);
}

namespace {

void name_this_thread(const std::string& name) {
  pthread_setname_np(pthread_self(), name.c_str());
}

// Runs the task, then releases it (and with it the call's answer channel) before the task counts as
// ended.
void run(std::function<void()>& task) {
  try {
    task();
  } catch (...) {
  }
  task = nullptr;
}

}  // namespace

void WorkerRuntime::spawn(std::function<void()> task) {
  {
    // Counting before the thread starts means a `wait_idle` right after this call already sees the
    // task.
    std::lock_guard lock(mutex_);
    ++running_;
  }
  std::thread([this, task = std::move(task)]() mutable {
    name_this_thread(thread_name_);
    run(task);
    finished();
  }).detach();
}

void WorkerRuntime::queue(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  ++running_;
  queued_.push_back(std::move(task));
  if (draining_) return;
  draining_ = true;
  std::thread([this] {
    name_this_thread(thread_name_);
    drain();
  }).detach();
}

void WorkerRuntime::drain() {
  std::unique_lock lock(mutex_);
  while (!queued_.empty()) {
    std::function<void()> task = std::move(queued_.front());
    queued_.pop_front();
    // The lock is released while the task runs, so that other threads, or the task itself, can
    // queue more.
    lock.unlock();
    run(task);
    lock.lock();
    if (--running_ == 0) idle_.notify_all();
  }
  // The lock is still held from the check that found the queue empty, so no task can slip in
  // between and be left without a thread.
  draining_ = false;
}

void WorkerRuntime::finished() {
  std::lock_guard lock(mutex_);
  if (--running_ == 0) idle_.notify_all();
}

void WorkerRuntime::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return running_ == 0; });
}

}  // namespace webview_shell
