#pragma once
// A dedicated IO thread that owns a runtime and runs jobs one at a time, in the order they were
// sent, for callers on any thread who block until their own result comes back. It knows nothing of
// what the jobs do.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <functional>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/diagnostics.hpp"
#include "platform/fs.hpp"

namespace dataset_publish::io_bridge {

// Why a call got no result.
enum class Failure {
  thread_died,  // the job could not be handed over: the IO thread has ended
  reply_lost,   // the job was dropped unrun, or its request was abandoned on the IO thread
};

// Starts a detached thread with the given name (cut to the 15 bytes Linux keeps) running `body`.
platform::fs::Status spawn_named_thread(const std::string& name, std::move_only_function<void()> body);

// A channel that carries at most one value from the IO thread back to one caller.
template <class T>
class ReplySlot {
 public:
  void put(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
    closed_ = true;
    ready_.notify_one();
  }
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    ready_.notify_one();
  }
  // The value, or none when the sender went away without one.
  std::optional<T> take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return closed_; });
    return std::move(value_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<T> value_;
  bool closed_ = false;
};

// The sending end of a reply: closes the channel when dropped, whether or not it sent.
template <class T>
class ReplySender {
 public:
  explicit ReplySender(std::shared_ptr<ReplySlot<T>> slot) : slot_(std::move(slot)) {}
  ReplySender(ReplySender&&) noexcept = default;
  ReplySender& operator=(ReplySender&&) = delete;
  ~ReplySender() {
    if (slot_) slot_->close();
  }
  void send(T value) && {
    slot_->put(std::move(value));
    slot_.reset();
  }

 private:
  std::shared_ptr<ReplySlot<T>> slot_;
};

// The unbounded first-in-first-out job channel between the callers and the IO thread.
template <class Job>
class JobChannel {
 public:
  // False when the receiver is gone; the job is then dropped here.
  bool send(Job job) {
    std::lock_guard lock(mutex_);
    if (!receiver_alive_) return false;
    jobs_.push_back(std::move(job));
    ready_.notify_one();
    return true;
  }
  // The next job; none once the sender is gone and nothing is left.
  std::optional<Job> receive() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !jobs_.empty() || !sender_alive_; });
    if (jobs_.empty()) return std::nullopt;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
  }
  void close_sender() {
    std::lock_guard lock(mutex_);
    sender_alive_ = false;
    ready_.notify_one();
  }
  // Drops the jobs still queued (their callers learn the reply is lost) and refuses new ones.
  void close_receiver() {
    std::deque<Job> dropped;
    {
      std::lock_guard lock(mutex_);
      receiver_alive_ = false;
      dropped.swap(jobs_);
    }
  }
  std::size_t pending() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> jobs_;
  bool sender_alive_ = true;
  bool receiver_alive_ = true;
};

// The callers' handle on one IO thread. Dropping it lets the thread finish the queued jobs and end.
template <class Runtime>
class IoThread {
 public:
  using Job = std::move_only_function<void(Runtime&)>;
  using RuntimeFactory = std::move_only_function<std::expected<Runtime, std::string>()>;

  struct Options {
    std::string thread_name;
    // A runtime that cannot be built is reported on the error stream as "{label}: {error}".
    std::string runtime_failure_label;
  };

  // The thread builds the runtime itself, so that the runtime never leaves it.
  static std::expected<IoThread, platform::fs::Error> start(Options options, RuntimeFactory make_runtime) {
    auto channel = std::make_shared<JobChannel<Job>>();
    auto body = [channel, label = std::move(options.runtime_failure_label),
                 make_runtime = std::move(make_runtime)]() mutable { run(*channel, label, make_runtime); };
    if (auto spawned = spawn_named_thread(options.thread_name, std::move(body)); !spawned) {
      return std::unexpected(spawned.error());
    }
    return IoThread(std::move(channel));
  }

  IoThread(IoThread&&) noexcept = default;
  IoThread& operator=(IoThread&&) = delete;
  ~IoThread() {
    if (channel_) channel_->close_sender();
  }

  // Hands the job over without waiting; false when the IO thread has ended.
  bool send(Job job) const { return channel_->send(std::move(job)); }

  // Runs `request` on the IO thread and waits for its result. The request must not call back into
  // this IO thread, since its job would wait behind itself.
  template <class T>
  std::expected<T, Failure> block_on(std::move_only_function<T(Runtime&)> request) const {
    auto slot = std::make_shared<ReplySlot<T>>();
    Job job = [request = std::move(request), reply = ReplySender<T>(slot)](Runtime& runtime) mutable {
      std::move(reply).send(request(runtime));
    };
    if (!send(std::move(job))) return std::unexpected(Failure::thread_died);
    auto value = slot->take();
    if (!value) return std::unexpected(Failure::reply_lost);
    return std::move(*value);
  }

  // Jobs queued and not yet started.
  std::size_t pending_jobs() const { return channel_->pending(); }

 private:
  explicit IoThread(std::shared_ptr<JobChannel<Job>> channel) : channel_(std::move(channel)) {}

  static void run(JobChannel<Job>& channel, const std::string& label, RuntimeFactory& make_runtime) {
    // The runtime goes before the receiving end, as the loop's owner.
    if (auto runtime = make_runtime()) {
      while (auto job = channel.receive()) {
        // A request that throws is abandoned: its reply sender is dropped and the caller is told.
        try {
          (*job)(*runtime);
        } catch (...) {
        }
      }
    } else {
      platform::diagnostics::line(label + ": " + runtime.error());
    }
    channel.close_receiver();
  }

  std::shared_ptr<JobChannel<Job>> channel_;
};

}  // namespace dataset_publish::io_bridge
