#pragma once
// The one command handler given to the shell: picks the command by its exact name, reads the state
// and arguments, runs it and answers with its compact JSON result or its error text.

#include "webview_shell/call.hpp"
#include "webview_shell/state_registry.hpp"
#include "webview_shell/worker_runtime.hpp"

namespace dodozir_avezedi_vid {

// False for a name that is no command (nothing is read then); true once the call is answered, or
// handed to a worker task that will answer it.
bool route(webview_shell::Call& call, const webview_shell::StateRegistry& states,
           webview_shell::WorkerRuntime& workers);

}  // namespace dodozir_avezedi_vid
