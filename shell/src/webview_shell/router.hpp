#pragma once
// The one command handler the program hands to the shell. It returns false when the call's name is
// none of its commands (the shell then answers its not-found error) and true otherwise, having
// answered the call or moved it to a worker task that will.

#include <functional>

#include "webview_shell/call.hpp"
#include "webview_shell/state_registry.hpp"
#include "webview_shell/worker_runtime.hpp"

namespace webview_shell {

using Router = std::function<bool(Call& call, const StateRegistry& states, WorkerRuntime& workers)>;

// The shell's own not-found text for a name that no handler takes.
std::string command_not_found_text(std::string_view command);

}  // namespace webview_shell
