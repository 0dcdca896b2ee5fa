// The shell in a real window (run under Xvfb with a private session bus): the fixture page checks
// the bridge and the served files from inside and reports to the host program.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "child_process.hpp"
#include "platform/json_text.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using json = nlohmann::json;

class ShellWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder carries the test's name, so tests do not share files. It is emptied before the
    // test and not after it: a leftover report would satisfy wait_for_report, and old page storage
    // would upset the visit count.
    dir_ = fs::path(TV_TEST_TMP) / ("shell-gui-" + std::string(
        ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }

  // Starts the host and returns at once, so the caller has to wait for the child or stop it. Using
  // a name again keeps its data folder, which is how a restart is tested.
  tv_test::Child host(const std::string& name, std::vector<std::string> extra,
                      std::map<std::string, std::optional<std::string>> env = {}) {
    std::vector<std::string> argv{TV_SHELL_HOST, "--data", (dir_ / name).string(), "--report",
                                  report(name).string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return tv_test::start(argv, tv_test::environment_with(env), (dir_ / (name + ".stderr")).string());
  }

  fs::path report(const std::string& name) const { return dir_ / (name + ".json"); }

  // A missing file reads as empty text. Text that does not parse marks the test as failed but
  // still returns, with a null value whose at() then throws.
  json read_report(const std::string& name) const {
    std::ifstream in(report(name));
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = platform::json_text::parse(text.str());
    EXPECT_TRUE(parsed.has_value()) << text.str();
    return parsed ? *parsed : json();
  }

  bool wait_for_report(const std::string& name, std::chrono::seconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      // The size is checked too because the host creates the file empty before it writes the text.
      if (fs::exists(report(name)) && fs::file_size(report(name)) > 0) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  fs::path dir_;
};

// The form in which the page reports a rejected call; "type" records that the error arrived as a
// plain string.
json failure(std::string text) { return {{"ok", false}, {"error", std::move(text)}, {"type", "string"}}; }

TEST_F(ShellWindow, PageCallsCommandsAndLoadsItsFiles) {
  auto run = tv_test::wait_for(
      host("profile", {"--automation"}, {{"TARNIVO_TEST_PICK_FOLDER", "/picked/folder"}}), 90s);
  // A run killed at the time limit has no status, which also differs from 0, so a timeout fails
  // here as well.
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  const json r = read_report("profile");
  // Stops with the whole report in the message; the at() calls below would throw on members that a
  // broken-off page never filled in.
  ASSERT_FALSE(r.contains("error")) << r.dump();

  EXPECT_EQ(r.at("moduleRan"), true);
  // Main-thread calls answer in order; the worker's answer comes later, on its own.
  EXPECT_EQ(r.at("order"), json({"echo1", "echo2", "slow"}));
  EXPECT_EQ(r.at("echo"), json({{"list", {1, nullptr}}, {"text", "é ✓"}}));
  EXPECT_EQ(r.at("noArgs"), json::object());
  EXPECT_EQ(r.at("fail"), failure("plain failure"));
  EXPECT_EQ(r.at("slowFail"), failure("late failure"));
  // Three ways to miss a handler: set_title is not in the host's grant and is refused, version is
  // granted but nothing handles it, and nope has no plugin prefix, so it needs no grant and is
  // merely not found.
  EXPECT_EQ(r.at("refused"), failure("command plugin:window|set_title not allowed on window main"));
  EXPECT_EQ(r.at("grantedNotBuilt"), failure("command plugin:app|version not found"));
  EXPECT_EQ(r.at("unknown"), failure("command nope not found"));
  EXPECT_EQ(r.at("badArgs").at("ok"), false);
  EXPECT_EQ(r.at("badArgs").at("type"), "string");
  EXPECT_EQ(r.at("pick"), json({{"ok", true}, {"value", "/picked/folder"}}));
  EXPECT_EQ(r.at("state"), 42);

  EXPECT_EQ(r.at("bypass"), json({{"ok", false}, {"error", "command echo not allowed on window main"}}));
  EXPECT_EQ(r.at("missingStatus"), 404);
  // Every answer, the missing file's included, carries the one policy.
  EXPECT_EQ(r.at("policies"),
            json({"default-src 'none'; script-src 'self'; worker-src 'self'; style-src 'self'; "
                  "style-src-attr 'unsafe-inline'; img-src 'self' data:; font-src 'self'; connect-src 'self'; "
                  "base-uri 'none'; form-action 'none'; frame-ancestors 'none'"}));
  // Status and content type, shared by two paths: the root stands for the index page, and a query
  // does not change which file is served.
  const json html = {200, "text/html; charset=utf-8"};
  EXPECT_EQ(r.at("types"), json({{"/", html},
                                 {"/index.html?x=1", html},
                                 {"/assets/app.js", {200, "text/javascript; charset=utf-8"}},
                                 {"/assets/style.css", {200, "text/css; charset=utf-8"}},
                                 {"/logo.png", {200, "image/png"}}}));
  EXPECT_EQ(r.at("lazy"), "lazy module loaded");
  // The page's own module worker runs (and loads the modules it imports); one made up from a blob:
  // or data: URL is refused by the policy.
  EXPECT_EQ(r.at("workers"),
            json({{"own", "worker: lazy module loaded"}, {"blob", "refused"}, {"data", "refused"}}));
  // The comparison is exact, so a violation caused by the page's own worker, styles or scripts
  // would fail here too.
  EXPECT_EQ(r.at("violations"),
            json::array({json::array({"worker-src", "blob"}), json::array({"worker-src", "data"})}));
  // A UUID in text form has 32 hex digits and 4 hyphens, 32 + 4 = 36.
  EXPECT_EQ(r.at("uuidLength"), 36);
  EXPECT_EQ(r.at("secure"), true);
  EXPECT_EQ(r.at("styled"), "7px");
  // SetUp emptied the folder, so the page's counter starts from nothing.
  EXPECT_EQ(r.at("visits"), 1);
  // No window manager runs here, so the request to maximize leaves the restored size.
  EXPECT_EQ(r.at("size"), json({1280, 800}));

  // Local storage lives in the data folder and survives the restart.
  run = tv_test::wait_for(host("profile", {}), 90s);
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  // Had the second run written no report, the first one would still be there with 1 visit, so 2
  // also shows that the report is new.
  EXPECT_EQ(read_report("profile").at("visits"), 2);
}

TEST_F(ShellWindow, OpensMaximizedUnderAWindowManager) {
  auto manager = tv_test::start({"/usr/bin/openbox"}, tv_test::environment_with({}),
                                (dir_ / "openbox.stderr").string());
  // Nothing tells the test when the window manager is ready, so it gets a second before the host
  // opens its window.
  std::this_thread::sleep_for(1s);
  auto run = tv_test::wait_for(host("maximized", {}), 90s);
  // The manager is stopped and reaped before the assertions, because a failing ASSERT returns at
  // once and would leave it running for later tests.
  kill(manager.pid, SIGTERM);
  tv_test::wait_for(manager, 10s);
  ASSERT_EQ(run.status, 0) << run.stderr_text;
  const json size = read_report("maximized").at("size");
  EXPECT_EQ(size.at(0), 1920);  // the screen's width: maximized
  EXPECT_GT(size.at(1), 800);
}

TEST_F(ShellWindow, FailedStartupHookEndsTheRunBeforeThePageLoads) {
  // The text goes to the program as a single argument with no command shell between, so its spaces
  // and parentheses need no quoting.
  auto run = tv_test::wait_for(host("broken", {"--fail-hook", "store says no (os error 13)"}), 60s);
  EXPECT_EQ(run.status, 101);
  EXPECT_NE(run.stderr_text.find("store says no (os error 13)"), std::string::npos) << run.stderr_text;
  EXPECT_FALSE(fs::exists(report("broken")));
}

TEST_F(ShellWindow, SecondStartHandsOverToTheRunningInstance) {
  auto first = host("first", {"--stay"});
  // The report shows that the first instance is up with its page running. A second start before
  // that could become the main instance itself.
  ASSERT_TRUE(wait_for_report("first", 60s));
  auto second = tv_test::wait_for(host("second", {}), 5s);
  EXPECT_EQ(second.status, 0) << second.stderr_text;
  EXPECT_EQ(second.stderr_text, "");
  // Neither a data folder nor a report: the second process left before it set up any page of its
  // own.
  EXPECT_FALSE(fs::exists(dir_ / "second"));
  EXPECT_FALSE(fs::exists(report("second")));
  // The first instance still runs; it is stopped here.
  EXPECT_EQ(waitpid(first.pid, nullptr, WNOHANG), 0);
  kill(first.pid, SIGTERM);
  tv_test::wait_for(first, 10s);
}

TEST_F(ShellWindow, MissingDisplayIsAnError) {
  // A value of none removes the variable. Both have to go, since either one could lead to a
  // display.
  auto run = tv_test::wait_for(
      host("headless", {}, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}), 30s);
  EXPECT_EQ(run.status, 101);
  EXPECT_NE(run.stderr_text.find("cannot open display"), std::string::npos) << run.stderr_text;
}

}  // namespace
