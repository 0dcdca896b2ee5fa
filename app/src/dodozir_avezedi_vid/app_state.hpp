#pragma once
// The one application state every command shares: the opened store (set once at start-up, only read
// afterwards) and the live test-run sessions behind one mutex that only the session commands take.

#include <map>
#include <mutex>
#include <string>

#include "definition_kernel/engine/session.hpp"
#include "dodozir_avezedi_vid/pending_store.hpp"

namespace dodozir_avezedi_vid {

struct AppState {
  PendingStore store;
  std::mutex sessions_mutex;
  std::map<std::string, definition_kernel::FlowGuideSession> sessions;
};

}  // namespace dodozir_avezedi_vid
