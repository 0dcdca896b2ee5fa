/*
 * Shows and changes the registry settings held by the store. A change loads the stored record,
 * replaces only the given members, saves it and then answers through the same path as a plain
 * read, so the caller sees what is in effect afterwards.
 */
#include "dodozir_avezedi_vid/settings_commands.hpp"

#include "platform/text.hpp"

namespace dodozir_avezedi_vid {

namespace {

std::string trimmed(std::string_view text) { return std::string(platform::text::trim(text)); }

}  // namespace

CommandResult get_veldric_settings(AppState& state) {
  auto stored = state.store.load_settings();
  if (!stored) return std::unexpected(std::move(stored.error()));
  std::string token = state.store.resolve_registry_publish_token(state.env);
  // Worked out before the token is moved into the answer. The test is for blank, not empty, since
  // a token from the environment may be only spaces.
  const bool configured = !platform::text::is_blank(token);
  const bool blank_url = platform::text::is_blank(stored->registryUrl);
  ordered_json out;
  out["registryUrl"] = blank_url ? state.store.resolve_registry_url(state.env) : stored->registryUrl;
  out["registryPublishToken"] = std::move(token);
  out["tokenConfigured"] = configured;
  return out;
}

CommandResult set_veldric_settings(AppState& state, const std::optional<std::string>& registry_publish_token,
                                   const std::optional<std::string>& registry_url) {
  auto settings = state.store.load_settings();
  // Stopping here keeps a file that cannot be read from being overwritten with partly empty
  // settings.
  if (!settings) return std::unexpected(std::move(settings.error()));
  if (registry_publish_token) settings->registryPublishToken = trimmed(*registry_publish_token);
  if (registry_url) settings->registryUrl = trimmed(*registry_url);
  if (auto saved = state.store.save_settings(*settings); !saved) return std::unexpected(std::move(saved.error()));
  return get_veldric_settings(state);
}

}  // namespace dodozir_avezedi_vid
