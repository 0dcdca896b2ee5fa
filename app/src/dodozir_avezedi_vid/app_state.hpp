#pragma once
// The one application state every command shares: the opened store (set once at start-up, only read
// afterwards), and the live test-run sessions behind one mutex that only the session commands take,
// with the resolved definitions they share. The dataset commands (monitor, statistics, simulate
// intent) read the plane one at a time because the router runs them in order on one worker thread.

#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "definition_kernel/engine/session.hpp"
#include "dodozir_avezedi_vid/shared_definitions.hpp"
#include "dodozir_avezedi_vid/store.hpp"
#include "platform/env.hpp"

namespace dodozir_avezedi_vid {

struct AppState {
  AppState(LocalStore opened, platform::env::Lookup environment)
      : store(std::move(opened)), env(std::move(environment)) {}

  LocalStore store;
  // The environment the program started with (registry and export settings are read from it).
  platform::env::Lookup env;
  std::mutex sessions_mutex;
  std::map<std::string, definition_kernel::FlowGuideSession> sessions;
  SharedDefinitions definitions;  // the sessions' resolved definitions, one per document content
};

}  // namespace dodozir_avezedi_vid
