/*
 * Tests the call answer, the state registry and the worker runtime without a window. Answers are
 * recorded into a vector, while the threading tests use promises to hold tasks at known points, so
 * a broken scheduling rule tends to show up as a hang.
 */
#include "webview_shell/call.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "webview_shell/state_registry.hpp"
#include "webview_shell/worker_runtime.hpp"

namespace webview_shell {
namespace {

struct Reply {
  bool ok;
  std::string text;
};

// The callback keeps a reference to `replies`, so the vector must outlive the answer, including
// the reply made when the answer is destroyed.
std::shared_ptr<Answer> recording(std::vector<Reply>& replies) {
  return std::make_shared<Answer>([&replies](bool ok, std::string text) {
    replies.push_back({ok, std::move(text)});
  });
}

TEST(Answer, FirstReplyWinsAndDroppedAnswersAnswerThemselves) {
  std::vector<Reply> replies;
  {
    auto answer = recording(replies);
    answer->ok("1");
    answer->err("late");
  }
  { auto dropped = recording(replies); }
  // One reply comes from the first answer, whose late error was ignored, and one from the answer
  // dropped unused.
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_TRUE(replies[0].ok);
  EXPECT_EQ(replies[0].text, "1");
  EXPECT_FALSE(replies[1].ok);
  EXPECT_EQ(replies[1].text, "command ended without an answer");
}

TEST(Answer, RepliesAreMadeValidUtf8) {
  std::vector<Reply> replies;
  recording(replies)->err("bad \xff byte");
  ASSERT_EQ(replies.size(), 1u);
  // The byte FF can never occur in UTF-8; it is replaced by U+FFFD, encoded as EF BF BD.
  EXPECT_EQ(replies[0].text, "bad \xEF\xBF\xBD byte");
}

TEST(StateRegistry, LooksUpByType) {
  StateRegistry states;
  EXPECT_EQ(states.get<int>(), nullptr);
  states.register_state(std::make_shared<int>(7));
  ASSERT_NE(states.get<int>(), nullptr);
  EXPECT_EQ(*states.get<int>(), 7);
  EXPECT_EQ(states.get<std::string>(), nullptr);
}

TEST(WorkerRuntime, TasksRunAtOnceAndSideBySide) {
  WorkerRuntime workers;
  std::promise<void> second_started;
  std::promise<void> release;
  // A shared future can be copied into the task, which `std::function` requires; a plain future
  // can only be moved.
  auto released = release.get_future().share();
  workers.spawn([released] { released.wait(); });
  workers.spawn([&second_started] { second_started.set_value(); });
  // The second task starts although the first still waits.
  second_started.get_future().wait();
  release.set_value();
  workers.wait_idle();
}

TEST(WorkerRuntime, QueuedTasksRunOneAtATimeInTheOrderTheyCame) {
  WorkerRuntime workers;
  std::mutex mutex;
  std::vector<int> order;
  std::atomic<int> inside = 0, most_inside = 0;
  std::promise<void> release;
  auto released = release.get_future().share();
  const auto caller = std::this_thread::get_id();
  for (int i = 0; i < 20; ++i) {
    workers.queue([&, i] {
      // Task 0 blocks until the release below, which gives the other 19 time to pile up.
      if (i == 0) released.wait();  // the others queue up behind the first
      const int now = ++inside;
      most_inside = std::max(most_inside.load(), now);
      EXPECT_NE(std::this_thread::get_id(), caller);
      // Yielding while counted as inside gives a wrongly parallel task a better chance to overlap
      // and raise the maximum.
      std::this_thread::yield();
      {
        std::lock_guard lock(mutex);
        order.push_back(i);
      }
      --inside;
    });
  }
  // A spawned task does not wait for the queue.
  std::promise<void> spawned;
  // Task 0 is still held here, so the wait below would never end if spawned tasks shared the
  // serial thread.
  workers.spawn([&spawned] { spawned.set_value(); });
  spawned.get_future().wait();
  release.set_value();
  workers.wait_idle();
  std::vector<int> expected(20);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(order, expected);
  EXPECT_EQ(most_inside, 1);
  // The queue starts again once it has run dry.
  bool ran = false;
  // A plain bool is enough, because the runtime's mutex orders this write before `wait_idle`
  // returns.
  workers.queue([&ran] { ran = true; });
  workers.wait_idle();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace webview_shell
