#pragma once
// Start-up of the application state: where the data root is, and the hook that opens it and
// registers the state before the first command is served. The program and the command-line runner
// both start through here.

#include <expected>
#include <filesystem>
#include <string>

#include "platform/env.hpp"
#include "webview_shell/state_registry.hpp"

namespace dodozir_avezedi_vid {

// $XDG_DATA_HOME when it is absolute, else $HOME/.local/share, joined with the application
// identifier; with neither, the relative "./zuvadod-uzeruvu-devo".
std::filesystem::path resolve_data_root(const platform::env::Lookup& env);

// Opens the store on `root` and registers the AppState; the store's error text otherwise. It also
// sets how much freed memory the heap keeps for reuse.
std::expected<void, std::string> startup_hook(const std::filesystem::path& root, const platform::env::Lookup& env,
                                              webview_shell::StateRegistry& states);

}  // namespace dodozir_avezedi_vid
