/*
 * Drives IoThread, which runs jobs on one separate thread that owns a runtime, with a fake runtime
 * whose destruction can be observed. A shared start helper builds the bridge and can pass out a
 * future for that destruction. Tests queue work with send, or with block_on when they need the
 * answer, and hold the thread at a latch when the queue must have a known content. They cover
 * replies, order, a throwing job, shutdown with work waiting, and a runtime that fails to build.
 */
#include "dataset_publish/io_bridge.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <future>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace dataset_publish::io_bridge;

// A runtime that tells the test when the IO thread has dropped it.
struct FakeRuntime {
  std::shared_ptr<std::promise<void>> dropped = std::make_shared<std::promise<void>>();
  std::vector<int> log;
  FakeRuntime() = default;
  // Declaring the destructor suppresses the implicit move, so it is asked for here. A copy would
  // share the promise, and the second destruction would set it twice.
  FakeRuntime(FakeRuntime&&) = default;
  ~FakeRuntime() {
    // A moved-from runtime has a null pointer and stays silent, so the promise is set once, by the
    // object that ends up holding it.
    if (dropped) dropped->set_value();
  }
};

using Bridge = IoThread<FakeRuntime>;

Bridge start(std::shared_future<void>* dropped = nullptr) {
  std::promise<std::shared_future<void>> handed;
  auto bridge = Bridge::start({.thread_name = "dataset-plane-s3", .runtime_failure_label = "fake runtime"},
                              [&handed]() -> std::expected<FakeRuntime, std::string> {
                                FakeRuntime runtime;
                                // The future has to be taken before the return moves the runtime
                                // out, because `dropped` is null here afterwards.
                                handed.set_value(runtime.dropped->get_future().share());
                                return runtime;
                              });
  // Waits until the factory has delivered the future, since the factory writes to the local
  // `handed` by reference.
  auto future = handed.get_future().get();
  if (dropped) *dropped = future;
  return std::move(bridge).value();
}

// Spins without a time limit and compares for equality, so a count that is missed or not reached
// hangs the test. A job that is already running is not counted.
void wait_for_pending(const Bridge& bridge, std::size_t count) {
  while (bridge.pending_jobs() != count) std::this_thread::yield();
}

TEST(IoBridge, ResultsComeBackToTheirCallerOnTheNamedThread) {
  Bridge bridge = start();
  auto name = bridge.block_on<std::string>([](FakeRuntime&) {
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    return std::string(buffer);
  });
  // A Linux thread name holds 15 characters and a terminator, so the 16 characters of
  // "dataset-plane-s3" lose their last one.
  EXPECT_EQ(name.value(), "dataset-plane-s");

  // Callers on several threads each get their own answer, and no two jobs ever overlap.
  std::atomic<int> running = 0;
  std::atomic<bool> overlapped = false;
  std::vector<std::thread> callers;
  std::atomic<int> wrong = 0;
  for (int i = 0; i < 8; ++i) {
    callers.emplace_back([&, i] {
      for (int round = 0; round < 20; ++round) {
        // Rounds stay below 100, so no two answers are alike: caller 3 in round 7 expects 307.
        // Capturing `round` by reference works because block_on waits for the answer before the
        // loop moves on.
        auto answer = bridge.block_on<int>([&, i](FakeRuntime&) {
          // The yield while the counter is raised gives an overlapping job a chance to push it to
          // 2.
          if (++running > 1) overlapped = true;
          std::this_thread::yield();
          --running;
          return i * 100 + round;
        });
        if (answer.value() != i * 100 + round) ++wrong;
      }
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(wrong, 0);
}

TEST(IoBridge, JobsRunInTheOrderTheyWereSent) {
  Bridge bridge = start();
  std::latch started(1), gate(1);
  bridge.send([&](FakeRuntime&) {
    started.count_down();
    gate.wait();
  });
  // From here the blocking job has left the queue, so the counts awaited below come from the
  // callers alone: 1 after caller 0, 5 after caller 4.
  started.wait();
  std::vector<std::thread> callers;
  for (int i = 0; i < 5; ++i) {
    // Each caller has queued its job before the next one starts.
    callers.emplace_back([&bridge, i] {
      bridge
          .block_on<int>([i](FakeRuntime& runtime) {
            runtime.log.push_back(i);
            return i;
          })
          .value();
    });
    wait_for_pending(bridge, static_cast<std::size_t>(i) + 1);
  }
  gate.count_down();
  for (auto& caller : callers) caller.join();
  auto log = bridge.block_on<std::vector<int>>([](FakeRuntime& runtime) { return runtime.log; });
  EXPECT_EQ(log.value(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(IoBridge, AbandonedRequestLosesItsReplyAndTheThreadGoesOn) {
  Bridge bridge = start();
  // The caller learns that the reply is lost, not which exception was thrown.
  auto lost = bridge.block_on<int>([](FakeRuntime&) -> int { throw std::runtime_error("abandoned"); });
  EXPECT_EQ(lost.error(), Failure::reply_lost);
  EXPECT_EQ(bridge.block_on<int>([](FakeRuntime&) { return 7; }).value(), 7);
}

TEST(IoBridge, DroppingTheLastHandleRunsTheQueuedJobsThenEndsTheThread) {
  std::shared_future<void> dropped;
  std::atomic<int> ran = 0;
  std::latch gate(1);
  {
    // The handle goes away while the first job still waits at the gate. Its destructor must return
    // without joining the thread, because the gate is opened only after this block.
    Bridge bridge = start(&dropped);
    bridge.send([&](FakeRuntime&) { gate.wait(); });
    for (int i = 0; i < 3; ++i) bridge.send([&](FakeRuntime&) { ++ran; });
  }
  EXPECT_EQ(dropped.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  gate.count_down();
  // The runtime is dropped after the queue has drained, so `ran` is final here. The wait also
  // keeps the gate and counter alive for the jobs that refer to them.
  dropped.wait();
  EXPECT_EQ(ran, 3);
}

TEST(IoBridge, RuntimeThatCannotBeBuilt) {
  // Holds the factory back, so that start hands out a bridge and a job can be queued before the
  // failure happens.
  std::latch gate(1);
  testing::internal::CaptureStderr();
  auto bridge = Bridge::start({.thread_name = "io", .runtime_failure_label = "fake runtime"},
                              [&gate]() -> std::expected<FakeRuntime, std::string> {
                                gate.wait();
                                return std::unexpected("no timers");
                              })
                    .value();
  // A job queued while the thread is still starting is dropped unrun.
  std::atomic<bool> ran = false;
  auto queued = std::async(std::launch::async, [&] {
    return bridge.block_on<int>([&](FakeRuntime&) {
      ran = true;
      return 1;
    });
  });
  wait_for_pending(bridge, 1);
  gate.count_down();
  EXPECT_EQ(queued.get().error(), Failure::reply_lost);
  // Later calls are refused without running anything.
  EXPECT_EQ(bridge
                .block_on<int>([&](FakeRuntime&) {
                  ran = true;
                  return 1;
                })
                .error(),
            Failure::thread_died);
  EXPECT_FALSE(ran);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "fake runtime: no timers\n");
}

}  // namespace
