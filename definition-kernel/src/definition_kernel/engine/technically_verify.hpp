#pragma once
// Whether a definition can be used as it stands: every dependency present and its fields resolvable.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "definition_kernel/engine/resolve.hpp"

namespace definition_kernel {

// Fails with "missing dependency: {}" per missing id, or with the resolution error of a Thing type.
std::expected<void, std::vector<std::string>> technically_verify(std::string_view id, const PackageSet& set);

}  // namespace definition_kernel
