/*
 * Parses the given document into a package set holding it alone, or passes on the parser's error;
 * the store argument is never read.
 */
#include "dodozir_avezedi_vid/pending_store.hpp"

namespace dodozir_avezedi_vid {

std::expected<definition_kernel::PackageSet, std::string> local_package_set(const PendingStore&,
                                                                            const nlohmann::json& document) {
  auto read = definition_kernel::Document::from_json(document);
  if (!read) return std::unexpected(std::move(read.error()));
  definition_kernel::PackageSet set;
  set.insert(std::move(*read));
  return set;
}

}  // namespace dodozir_avezedi_vid
