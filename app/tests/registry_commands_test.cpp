// The two registry commands through the command-line runner against the fake registry: they run on
// worker threads, so a quick command sent after them answers first.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "fake_registry.hpp"
#include "test_support.hpp"

namespace {

using fake_registry::FakeRegistry;
using nlohmann::json;

TEST(RegistryCommands, ConcurrentPublishesAnswerAfterAQuickCommandSentBetweenThem) {
  FakeRegistry registry{"tok"};
  for (const char* target : {"GET /packages/t/a/1.0.0", "GET /packages/t/b/1.0.0"})
    registry.script(target, {fake_registry::answer(404, {{"error", "absent"}}).bytes, false,
                             std::chrono::milliseconds(1500)});
  test_support::TempDir root;
  test_support::BatchCli cli(root.path(), {{"TARNIVO_REGISTRY_URL", registry.url()},
                                           {"TARNIVO_REGISTRY_PUBLISH_TOKEN", "tok"}});
  // With no fields there are no dependencies, so the delayed lookup is the first request this
  // publish makes.
  cli.send(R"({"id":"a","cmd":"publish_to_registry","args":{"document":{"id":"@t/a@1.0.0","fields":[]}}})");
  cli.send(R"({"id":"b","cmd":"publish_to_registry","args":{"document":{"id":"@t/b@1.0.0","fields":[]}}})");
  cli.send(R"({"id":"h","cmd":"canonical_hash","args":{"document":null}})");
  EXPECT_EQ(json::parse(cli.read_line())["id"], "h");

  // The two publishes run side by side and may finish in either order, so their ids are gathered
  // in a set.
  std::set<std::string> ids;
  for (int i = 0; i < 2; ++i) {
    json reply = json::parse(cli.read_line());
    EXPECT_EQ(reply["ok"], true) << reply.dump();
    EXPECT_EQ(reply["value"]["alreadyPresent"], false);
    ids.insert(reply["id"].get<std::string>());
  }
  EXPECT_EQ(ids, (std::set<std::string>{"a", "b"}));
  EXPECT_TRUE(registry.holds("@t/a@1.0.0"));
  EXPECT_TRUE(registry.holds("@t/b@1.0.0"));

  cli.send(R"({"id":"u","cmd":"unpublish_from_registry","args":{"packageId":"@t/a@1.0.0"}})");
  EXPECT_EQ(cli.read_line(), R"({"id":"u","ok":true,"value":{"id":"@t/a@1.0.0","unpublished":true}})");
  // A missing argument is answered with an error naming it, and the runner still ends with status
  // 0 afterwards.
  cli.send(R"({"id":"m","cmd":"unpublish_from_registry","args":{}})");
  EXPECT_THAT(cli.read_line(), ::testing::HasSubstr("`packageId`"));
  EXPECT_EQ(cli.finish(), 0);
}

}  // namespace
