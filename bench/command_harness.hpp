#pragma once
// The program's command layer without a window: the state the start-up hook builds on a data root,
// and calls routed as the page's bridge routes them, answered on the calling thread.

#include <filesystem>
#include <memory>
#include <string>

#include "dodozir_avezedi_vid/app_state.hpp"
#include "dodozir_avezedi_vid/router.hpp"
#include "dodozir_avezedi_vid/startup.hpp"
#include "platform/env.hpp"

namespace bench {

struct Harness {
  webview_shell::StateRegistry states;
  webview_shell::WorkerRuntime workers;
  std::string last;

  explicit Harness(const std::filesystem::path& root = "/nonexistent-bench-root") {
    (void)dodozir_avezedi_vid::startup_hook(root, platform::env::from_map({}), states);
  }

  bool call(std::string command, std::string args) {
    bool ok = false;
    webview_shell::Call call{std::move(command), std::move(args),
                             std::make_shared<webview_shell::Answer>([&](bool answered_ok, std::string text) {
                               ok = answered_ok;
                               last = std::move(text);
                             })};
    dodozir_avezedi_vid::route(call, states, workers);
    return ok;
  }
  dodozir_avezedi_vid::AppState& state() { return *states.get<dodozir_avezedi_vid::AppState>(); }
};

}  // namespace bench
