#include "definition_kernel/engine/technically_verify.hpp"

namespace definition_kernel {

std::expected<void, std::vector<std::string>> technically_verify(std::string_view id, const PackageSet& set) {
  auto missing = missing_dependencies(id, set);
  if (!missing.empty()) {
    std::vector<std::string> problems;
    for (const auto& dependency : missing) problems.push_back("missing dependency: " + dependency);
    return std::unexpected(std::move(problems));
  }
  // With nothing missing the id is found; a field profile needs nothing more.
  const Document* document = set.find(id);
  if (document == nullptr || document->field_profile() != nullptr) return {};
  auto resolved = resolve(id, set);
  if (!resolved) return std::unexpected(std::vector<std::string>{std::move(resolved.error())});
  return {};
}

}  // namespace definition_kernel
