#pragma once
// Reading the package registry's answers: what the client takes from the status and body a remote
// server sent back for each of its three requests. The one place that interprets a registry's
// words, kept free of the transfer so that any answer can be fed to it.

#include <optional>
#include <string>
#include <string_view>

#include "dodozir_avezedi_vid/http_client.hpp"
#include "dodozir_avezedi_vid/registry.hpp"

namespace dodozir_avezedi_vid::registry {

// The package a publish request uploaded, as the answer to it is read.
struct Upload {
  std::string_view id;          // the document's "id"
  std::string_view local_hash;  // its content hash as computed here
  bool is_root = false;
};

// Every text the answer puts into a message has `token` (already trimmed; empty: nothing to hide)
// masked, since a registry may echo what it was sent.
Result<RegistryPublishOutcome> read_publish_answer(const http::Exchange& exchange, const Upload& upload,
                                                   std::string_view token);
Result<RegistryUnpublishOutcome> read_unpublish_answer(const http::Exchange& exchange,
                                                       std::string_view package_id, std::string_view token);
// The registry's content hash of a package; none for any answer but a 2xx JSON one with a text
// "contentHash".
std::optional<std::string> read_content_hash_answer(const http::Exchange& exchange);

}  // namespace dodozir_avezedi_vid::registry
