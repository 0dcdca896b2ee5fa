#pragma once
// Stands in for the local store until it is built: the data root, the environment, and a package
// set that holds only the given document.

#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "definition_kernel/engine/resolve.hpp"
#include "platform/env.hpp"

namespace dodozir_avezedi_vid {

struct PendingStore {
  std::filesystem::path root;
  platform::env::Lookup env;
};

std::expected<definition_kernel::PackageSet, std::string> local_package_set(const PendingStore& store,
                                                                            const nlohmann::json& document);

}  // namespace dodozir_avezedi_vid
