#pragma once
// Environment lookups go through a function value so that tests hand in their own variables instead
// of changing the process environment.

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

}  // namespace platform::env
