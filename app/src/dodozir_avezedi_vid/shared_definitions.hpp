#pragma once
// The resolved definitions that sessions share. The Test Runner starts a session on every reset and
// every pause in guide edits, and sessions live until the process ends, so the sessions of one
// document content keep one immutable definition between them instead of a copy each.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "definition_kernel/engine/prepared_definition.hpp"

namespace dodozir_avezedi_vid {

class SharedDefinitions {
 public:
  // The definition a new session of a document with `content_digest` (its canonical digest) keeps:
  // the one kept for that digest already when it equals `resolved` (the package set may have
  // changed meanwhile, and other content may share the digest), else `resolved`, which later
  // sessions of that content then share. The model's equality holds values to their canonical
  // text, so a change of number kind or of the sign of a zero is a change.
  std::shared_ptr<const definition_kernel::PreparedDefinition> share(std::uint64_t content_digest,
                                                                     definition_kernel::ResolvedDefinition resolved);

 private:
  std::mutex mutex_;
  // Held weakly: a definition no session keeps any more is not kept for later ones.
  std::unordered_map<std::uint64_t, std::weak_ptr<const definition_kernel::PreparedDefinition>> by_content_;
};

}  // namespace dodozir_avezedi_vid
