#pragma once
// The kernel's value and error conventions.

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace definition_kernel {

using json = nlohmann::json;
// An operation's value, or its error text.
template <class T>
using Result = std::expected<T, std::string>;

}  // namespace definition_kernel
