#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "webview_shell/call.hpp"
#include "webview_shell/state_registry.hpp"
#include "webview_shell/worker_runtime.hpp"

namespace webview_shell {
namespace {

struct Reply {
  bool ok;
  std::string text;
};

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
  auto released = release.get_future().share();
  workers.spawn([released] { released.wait(); });
  workers.spawn([&second_started] { second_started.set_value(); });
  // The second task starts although the first still waits.
  second_started.get_future().wait();
  release.set_value();
  workers.wait_idle();
}

}  // namespace
}  // namespace webview_shell
