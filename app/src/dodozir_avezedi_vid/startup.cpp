#include "dodozir_avezedi_vid/startup.hpp"

#include <memory>

#include "dodozir_avezedi_vid/app_state.hpp"

namespace dodozir_avezedi_vid {

namespace fs = std::filesystem;

fs::path resolve_data_root(const platform::env::Lookup& env) {
  if (auto xdg = env("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute()) return fs::path(*xdg) / TV_APP_ID;
  if (auto home = env("HOME"); home && !home->empty()) return fs::path(*home) / ".local" / "share" / TV_APP_ID;
  return fs::path("./zuvadod-uzeruvu-devo");
}

std::expected<void, std::string> startup_hook(const fs::path& root, const platform::env::Lookup& env,
                                              webview_shell::StateRegistry& states) {
  auto store = LocalStore::open(root, env);
  if (!store) return std::unexpected(std::move(store.error()));
  states.register_state(std::make_shared<AppState>(std::move(*store), env));
  return {};
}

}  // namespace dodozir_avezedi_vid
