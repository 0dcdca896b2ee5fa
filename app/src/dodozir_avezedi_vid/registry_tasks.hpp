#pragma once
// The bodies of the two commands that reach the package registry. The command layer runs them on
// its worker threads; each combines the local store's operations with one registry client call
// and gives one answer.

#include <string_view>

#include "dodozir_avezedi_vid/registry.hpp"
#include "dodozir_avezedi_vid/store.hpp"
#include "platform/env.hpp"

namespace dodozir_avezedi_vid {

// Publishes `document` locally (migrating older guides) and exports it for Orvane when a folder is
// configured, then publishes the stored package with its dependency closure to the registry. A
// document already published under its own id is sent in the content the store holds.
registry::Result<RegistryPublishOutcome> publish_to_registry_task(const LocalStore& store,
                                                                  const json& document,
                                                                  const platform::env::Lookup& env);

// Withdraws one version from the registry; nothing local is read or changed.
registry::Result<RegistryUnpublishOutcome> unpublish_from_registry_task(const LocalStore& store,
                                                                        std::string_view package_id,
                                                                        const platform::env::Lookup& env);

}  // namespace dodozir_avezedi_vid
