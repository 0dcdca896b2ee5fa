#pragma once
// Environment lookups go through a function value so that tests hand in their own variables instead
// of changing the process environment.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform::env {

// The variable's raw bytes (not necessarily UTF-8), or none when it is unset.
using Lookup = std::function<std::optional<std::string>(std::string_view name)>;

// Reads the environment of this process.
Lookup process_environment();
// Answers from a fixed set of variables.
Lookup from_map(std::map<std::string, std::string, std::less<>> variables);

// The variable as text: none when it is unset or not UTF-8.
std::optional<std::string> text_of(const Lookup& env, std::string_view name);
// The variable's value, untrimmed, when it is UTF-8 with a character other than white space;
// `fallback` otherwise.
std::string env_or(const Lookup& env, std::string_view name, std::string_view fallback);

// A test run may shorten a time-out to the whole seconds the variable names; nothing lengthens one,
// and a value that is not a positive whole number leaves `limit` as it is.
template <class Duration>
Duration shortened(const Lookup& env, std::string_view name, Duration limit) {
  const std::optional<std::string> text = text_of(env, name);
  if (!text) return limit;
  unsigned seconds = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), seconds);
  if (error != std::errc() || end != text->data() + text->size() || seconds == 0) return limit;
  return std::min(limit, std::chrono::duration_cast<Duration>(std::chrono::seconds(seconds)));
}

}  // namespace platform::env
