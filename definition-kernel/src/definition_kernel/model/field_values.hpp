#pragma once
// A thing's values as callers hold them.

#include <map>
#include <string>

#include "definition_kernel/model/result.hpp"

namespace definition_kernel {

// Field id to JSON value; ids compared exactly, kept in byte order.
using FieldValues = std::map<std::string, json>;

}  // namespace definition_kernel
