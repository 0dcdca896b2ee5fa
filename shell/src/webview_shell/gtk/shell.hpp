#pragma once
// The webview shell: one GTK window with one web view that shows the program's front-end files and
// carries its command bridge. Free of GTK types, so the program's start-up code needs no GTK headers.
//
// Order of a run: the window system is initialised; the application registers under its identifier
// (a second start hands over to the running instance and returns at once); the window is created;
// the start-up hook runs; only then is the page loaded, so no call arrives before the hook's state
// exists. The run ends when the window is closed.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/env.hpp"
#include "webview_shell/gtk/app_context.hpp"
#include "webview_shell/router.hpp"
#include "webview_shell/state_registry.hpp"
#include "webview_shell/worker_runtime.hpp"

namespace webview_shell {

using StartupHook = std::function<std::expected<void, std::string>(StateRegistry& states)>;

struct RunOptions {
  // The test switch: lets WebKitWebDriver drive the window, turns on the developer tools, and lets
  // TARNIVO_TEST_PICK_FOLDER answer the folder picker.
  bool automation = false;
  // Where the web view keeps its website data (local storage among it).
  std::filesystem::path website_data_dir;
  platform::env::Lookup env;
};

class Builder {
 public:
  // Adds the native dialog service (the folder and file picker).
  Builder& dialog_plugin();
  Builder& setup(StartupHook hook);
  Builder& invoke_handler(Router router);

  // Runs until the window is closed (success) or a second start has handed over (success).
  // Fails with the text of what stopped it: no display, no registration, a failed start-up hook.
  // The builder must outlive the process's worker tasks: end the process instead of destroying it.
  std::expected<void, std::string> run(const AppContext& context, const RunOptions& options);

 private:
  bool dialog_ = false;
  StartupHook hook_;
  Router router_;
  StateRegistry states_;
  WorkerRuntime workers_;
};

}  // namespace webview_shell
