#include "webview_shell/worker_runtime.hpp"

#include <pthread.h>

#include <thread>
#include <utility>

namespace webview_shell {

WorkerRuntime::WorkerRuntime(std::string thread_name) : thread_name_(std::move(thread_name)) {
  if (thread_name_.size() > 15) thread_name_.resize(15);
}

void WorkerRuntime::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    ++running_;
  }
  std::thread([this, task = std::move(task)]() mutable {
    pthread_setname_np(pthread_self(), thread_name_.c_str());
    try {
      task();
    } catch (...) {
    }
    task = nullptr;  // the call's answer channel is released before the task counts as ended
    std::lock_guard lock(mutex_);
    if (--running_ == 0) idle_.notify_all();
  }).detach();
}

void WorkerRuntime::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return running_ == 0; });
}

}  // namespace webview_shell
