#include "dodozir_avezedi_vid/startup.hpp"

#include <malloc.h>

#include <memory>

#include "dodozir_avezedi_vid/app_state.hpp"

namespace dodozir_avezedi_vid {

namespace fs = std::filesystem;

namespace {

// Commands on large documents (a session on a long guide, a big draft) build and free trees of
// several MiB. By default the heap hands the freed memory at its top back to the system at once, so
// the next such command takes a page fault for every page it touches, which on a virtual machine
// costs more than its own work. A few MiB of headroom kept at the top let it reuse them.
void keep_heap_headroom() {
  constexpr int headroom = 4 << 20;
  mallopt(M_TOP_PAD, headroom);
}

}  // namespace

fs::path resolve_data_root(const platform::env::Lookup& env) {
  if (auto xdg = env("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute()) return fs::path(*xdg) / TV_APP_ID;
  if (auto home = env("HOME"); home && !home->empty()) return fs::path(*home) / ".local" / "share" / TV_APP_ID;
  return fs::path("./zuvadod-uzeruvu-devo");
}

std::expected<void, std::string> startup_hook(const fs::path& root, const platform::env::Lookup& env,
                                              webview_shell::StateRegistry& states) {
  keep_heap_headroom();
  auto store = LocalStore::open(root, env);
  if (!store) return std::unexpected(std::move(store.error()));
  states.register_state(std::make_shared<AppState>(std::move(*store), env));
  return {};
}

}  // namespace dodozir_avezedi_vid
