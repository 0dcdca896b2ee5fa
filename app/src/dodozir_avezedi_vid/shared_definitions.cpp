/*
 * Finds or makes the shared definition of a digest under one lock, so two sessions starting
 * together cannot each make their own.
 */
#include "dodozir_avezedi_vid/shared_definitions.hpp"

#include <utility>

namespace dodozir_avezedi_vid {

std::shared_ptr<const definition_kernel::PreparedDefinition> SharedDefinitions::share(
    std::uint64_t content_digest, definition_kernel::ResolvedDefinition resolved) {
  std::lock_guard lock(mutex_);
  auto& slot = by_content_[content_digest];
  if (auto kept = slot.lock(); kept && kept->resolved() == resolved) return kept;
  auto fresh = std::make_shared<const definition_kernel::PreparedDefinition>(std::move(resolved));
  // Takes the place of an expired or differing entry; sessions holding the old definition keep it
  // alive.
  slot = fresh;
  return fresh;
}

}  // namespace dodozir_avezedi_vid
