// The program's start-up as a process (under Xvfb with a private session bus): where its data goes,
// how it fails, and the hand-over to a running instance.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "child_process.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Env = std::map<std::string, std::optional<std::string>>;

// Used both as the bus name that registered() asks for and as the last folder of the data roots
// expected below.
constexpr const char* identifier = "example.tarnivo.Veldric";

class Program : public ::testing::Test {
 protected:
  // Gives each test a folder named after it and empties it first, so that a data root left by an
  // earlier run cannot satisfy wait_until_exists().
  void SetUp() override {
    dir_ = fs::path(TV_TEST_TMP) /
           ("program-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }

  tv_test::Child start(Env env, std::vector<std::string> args = {}) {
    // Only this test's variables decide the data root and the object store.
    for (const char* name : {"XDG_DATA_HOME", "HOME", "S3_ENDPOINT", "S3_BUCKET", "DATASET_PLANE_BACKEND",
                             "TARNIVO_DEFINITIONS_DIR"}) {
      // try_emplace() keeps an entry the test gave, even an empty string, and adds a nullopt entry
      // only for a name the test left out.
      env.try_emplace(name, std::nullopt);
    }
    std::vector<std::string> argv{TV_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return tv_test::start(argv, tv_test::environment_with(env), (dir_ / "stderr.txt").string(),
                          dir_.string());
  }

  // Polls every 50 ms and returns at the first sight of the path; the steady clock keeps the limit
  // unaffected by changes of the wall clock.
  static bool wait_until_exists(const fs::path& path, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (fs::exists(path)) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // Whether an instance holds the application's name on this test's session bus.
  static bool registered() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // No bus and a failed call both count as "not registered", so the polling caller simply tries
    // again.
    if (!bus) return false;
    // The call consumes the floating reference of the parameters; the reply is owned here and
    // released below.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", identifier), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    gboolean owned = FALSE;
    if (reply) {
      g_variant_get(reply, "(b)", &owned);
      g_variant_unref(reply);
    }
    g_object_unref(bus);
    return owned;
  }

  static bool wait_until_registered(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (registered()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // Waits for the exit as well as asking for it: an instance still holding the bus name would take
  // over the next start in the same test.
  static void stop(const tv_test::Child& child) {
    kill(child.pid, SIGTERM);
    tv_test::wait_for(child, 10s);
  }

  fs::path dir_;
};

// An absolute XDG_DATA_HOME is used as it is, while a relative or empty one gives way to
// HOME/.local/share. The third case uses home2 because the second has already created the root
// under home. The last case has no HOME either, since start() adds it as nullopt.
TEST_F(Program, KeepsItsDataUnderTheUsersDataDirectory) {
  const struct {
    const char* name;
    Env env;
    fs::path root;
  } cases[] = {
      {"absolute XDG_DATA_HOME", {{"XDG_DATA_HOME", (dir_ / "xdg").string()}, {"HOME", (dir_ / "home").string()}},
       dir_ / "xdg" / identifier},
      {"relative XDG_DATA_HOME", {{"XDG_DATA_HOME", "xdg"}, {"HOME", (dir_ / "home").string()}},
       dir_ / "home/.local/share" / identifier},
      {"empty XDG_DATA_HOME", {{"XDG_DATA_HOME", ""}, {"HOME", (dir_ / "home2").string()}},
       dir_ / "home2/.local/share" / identifier},
      {"neither", {{"XDG_DATA_HOME", ""}}, dir_ / "zuvadod-uzeruvu-devo"},
  };
  for (const auto& c : cases) {
    auto child = start(c.env);
    EXPECT_TRUE(wait_until_exists(c.root, 60s)) << c.name;
    // Without this the next start would hand over to the running child and its own root would
    // never appear.
    stop(child);
  }
}

// Waits for the start-up hook to open the local store: until it does, nothing at start-up touches
// the data root, so no start can fail there. Remove the prefix when the hook opens the store.
TEST_F(Program, DISABLED_DataRootThatCannotHoldTheStoreEndsTheStart) {
  // A regular file where a folder is needed makes creating anything below it fail with ENOTDIR,
  // which is error 20 on Linux.
  std::ofstream(dir_ / "not-a-folder") << "x";
  auto run = tv_test::wait_for(start({{"XDG_DATA_HOME", (dir_ / "not-a-folder").string()}}), 60s);
  EXPECT_EQ(run.status, 101);
  EXPECT_TRUE(run.stderr_text.starts_with("error while running Tarnivo Veldric: ")) << run.stderr_text;
  EXPECT_NE(run.stderr_text.find("(os error 20)"), std::string::npos) << run.stderr_text;
}

TEST_F(Program, SecondStartHandsOverAndLeavesItsDataRootAlone) {
  auto first = start({{"XDG_DATA_HOME", (dir_ / "first").string()}});
  // A second start made before the first holds the name would find nobody to hand over to and
  // would become an instance itself.
  ASSERT_TRUE(wait_until_registered(60s));
  auto second = tv_test::wait_for(start({{"XDG_DATA_HOME", (dir_ / "second").string()}}), 5s);
  EXPECT_EQ(second.status, 0) << second.stderr_text;
  EXPECT_FALSE(fs::exists(dir_ / "second"));
  // With WNOHANG, waitpid() returns 0 while the child is still running, so the hand-over has not
  // ended the first instance.
  EXPECT_EQ(waitpid(first.pid, nullptr, WNOHANG), 0);
  stop(first);
}

TEST_F(Program, ArgumentsAndDisplayFailures) {
  auto unknown = tv_test::wait_for(start({{"XDG_DATA_HOME", (dir_ / "x").string()}}, {"--verbose"}), 10s);
  EXPECT_EQ(unknown.status, 2);
  // The tests run under a display of their own, so both display variables have to be taken out for
  // this start.
  auto headless = tv_test::wait_for(
      start({{"XDG_DATA_HOME", (dir_ / "x").string()}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}),
      10s);
  EXPECT_EQ(headless.status, 101);
  EXPECT_TRUE(headless.stderr_text.starts_with("error while running Tarnivo Veldric: cannot open display"))
      << headless.stderr_text;
  // Covers both starts above, which share this root: each must fail before it creates any data.
  EXPECT_FALSE(fs::exists(dir_ / "x"));
}

}  // namespace
