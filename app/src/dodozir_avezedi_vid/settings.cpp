/*
 * Loads and saves the registry settings under the store's root and works out which URL and token
 * apply. Both resolvers ask the file first and then the environment; the URL ends at the default
 * endpoint, the token at an empty text. URLs go through the same normalisation when saved and when
 * resolved, so a hand-edited file is treated like a saved one. The file is read again on each
 * call, so a change takes effect without a restart.
 */
#include "dodozir_avezedi_vid/settings.hpp"

#include "dodozir_avezedi_vid/store.hpp"
#include "platform/json_record.hpp"
#include "platform/text.hpp"

namespace dodozir_avezedi_vid {

namespace record = platform::record;
namespace text = platform::text;

namespace {

fs::path settings_path(const fs::path& root) {
  return root / "settings.json";
}

// The file holds the token, so its reading errors quote nothing of it: the parser leaves out the
// token it stopped at, and type errors name only the kind of value found.
Result<std::string> read_setting(const json& v) {
  if (!v.is_string()) return std::unexpected(record::invalid_type_text(record::found_kind(v), "a string"));
  return *v.get_ptr<const json::string_t*>();
}

Result<VeldricSettings> read_settings(const fs::path& path) {
  auto parsed = read_json_file(path, platform::json_text::InputInErrors::none);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  VeldricSettings s;
  const record::Member members[] = {
      {{"registryPublishToken"}, false, record::into(s.registryPublishToken, read_setting)},
      {{"registryUrl"}, false, record::into(s.registryUrl, read_setting)},
  };
  const record::RecordShape shape{
      .type_text = "struct VeldricSettings",
      .duplicates = &parsed->duplicates,
      .unknown_key = nullptr,  // other keys are ignored
      .quotes_values = false,
  };
  return record::read_into(parsed->value, shape, members, s);
}

}  // namespace

ordered_json VeldricSettings::to_json() const {
  ordered_json out = ordered_json::object();
  out["registryPublishToken"] = registryPublishToken;
  out["registryUrl"] = registryUrl;
  return out;
}

RegistryDefaults RegistryDefaults::built_in() {
  return {TV_REGISTRY_ENDPOINT, TV_REGISTRY_HOME_DOMAIN};
}

std::string normalize_registry_url(std::string_view input, const RegistryDefaults& defaults) {
  std::string_view trimmed = text::trim(input);
  while (trimmed.ends_with('/')) trimmed.remove_suffix(1);
  // Tested after the slashes are gone, so an input of "///" also yields the default endpoint.
  if (trimmed.empty()) return defaults.endpoint;
  std::string url(trimmed);
  if (url.find("://") == std::string::npos) url = "https://" + url;
  constexpr std::string_view http = "http://";
  if (url.starts_with(http)) {
    std::string_view rest = std::string_view(url).substr(http.size());
    const std::string host = text::ascii_lower(rest.substr(0, rest.find('/')));
    if (host.ends_with("." + defaults.home_domain)) return "https://" + std::string(rest);
  }
  return url;
}

Result<VeldricSettings> LocalStore::load_settings() const {
  const fs::path path = settings_path(root);
  // A file that does not exist yet means empty settings, not an error; one that exists but cannot
  // be read is an error.
  if (!platform::fs::kind_of(path)) return VeldricSettings{};
  return read_settings(path);
}

Status LocalStore::save_settings(const VeldricSettings& settings, const RegistryDefaults& defaults) const {
  // Normalising turns a blank URL into the default endpoint, so after a save the file holds a URL
  // and resolve_registry_url no longer asks the environment.
  const VeldricSettings stored{std::string(text::trim(settings.registryPublishToken)),
                               normalize_registry_url(settings.registryUrl, defaults)};
  if (auto made = platform::fs::create_directories(root); !made) return std::unexpected(io_err(made.error()));
  // Created 0600 before any byte is written, and renamed over an older file of any mode.
  auto written = platform::fs::replace_file(settings_path(root),
                                            platform::json_text::write_pretty(stored.to_json()), 0600);
  if (!written) return std::unexpected(io_err(written.error()));
  return {};
}

std::string LocalStore::resolve_registry_url(const platform::env::Lookup& env,
                                             const RegistryDefaults& defaults) const {
  // A file that fails to load is treated like one without a URL: the error is dropped and the
  // environment is asked next.
  if (auto stored = load_settings(); stored && !text::is_blank(stored->registryUrl)) {
    return normalize_registry_url(stored->registryUrl, defaults);
  }
  // A value that is not valid UTF-8 or is blank counts as unset, so it cannot displace the default
  // endpoint.
  if (auto value = env("TARNIVO_REGISTRY_URL");
      value && text::valid_utf8(*value) && !text::is_blank(*value)) {
    return normalize_registry_url(*value, defaults);
  }
  return normalize_registry_url(defaults.endpoint, defaults);
}

std::string LocalStore::resolve_registry_publish_token(const platform::env::Lookup& env) const {
  if (auto stored = load_settings()) {
    std::string_view token = text::trim(stored->registryPublishToken);
    if (!token.empty()) return std::string(token);
  }
  // Unlike the stored token, this one is returned untrimmed, so the result can consist of spaces
  // alone.
  if (auto value = env("TARNIVO_REGISTRY_PUBLISH_TOKEN"); value && text::valid_utf8(*value)) return *value;
  return "";
}

}  // namespace dodozir_avezedi_vid
