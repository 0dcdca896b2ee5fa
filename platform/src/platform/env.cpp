/*
 * Builds lookups over the process environment or a fixed map, and reads text through either with
 * the same UTF-8 check.
 */
#include "platform/env.hpp"

#include <cstdlib>

#include "platform/text.hpp"

namespace platform::env {

Lookup process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    // c_str() would end at the NUL and look up a different, shorter name.
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

Lookup from_map(std::map<std::string, std::string, std::less<>> variables) {
  // The lambda owns the map, so the lookup stays valid after the caller's variables are gone.
  return [variables = std::move(variables)](std::string_view name) -> std::optional<std::string> {
    auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

std::optional<std::string> text_of(const Lookup& env, std::string_view name) {
  auto value = env(name);
  if (!value || !text::valid_utf8(*value)) return std::nullopt;
  return value;
}

std::string env_or(const Lookup& env, std::string_view name, std::string_view fallback) {
  auto value = text_of(env, name);
  // A blank value counts as unset.
  if (!value || text::is_blank(*value)) return std::string(fallback);
  return std::move(*value);
}

}  // namespace platform::env
