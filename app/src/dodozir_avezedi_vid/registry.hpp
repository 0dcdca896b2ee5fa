#pragma once
// The package registry client: publishes a definition together with the documents it depends on
// (root last, skipping what the registry already holds with the same content), unpublishes one
// version, and computes the document content hash that decides whether a package is there.
// It reads no files, settings or environment of its own and writes nothing locally.

#include <chrono>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dodozir_avezedi_vid/http_client.hpp"
#include "platform/curl_transfer.hpp"
#include "platform/env.hpp"

namespace dodozir_avezedi_vid {

using json = nlohmann::json;

inline constexpr platform::curl::Limits default_registry_limits{std::chrono::seconds(30),
                                                                std::chrono::seconds(60)};

struct RegistryClientConfig {
  std::string base_url;       // trailing "/" are dropped before a path is appended
  std::string publish_token;  // trimmed before use; blank sends no Authorization
  // The variables the HTTP client takes its proxies from.
  platform::env::Lookup environment = platform::env::process_environment();
  // Every request gives up when connecting takes longer than `limits.connect` or when it moves
  // under one byte a second for `limits.stall`.
  platform::curl::Limits limits = default_registry_limits;
};

struct RegistryPublishOutcome {
  std::string id;
  std::string contentHash;
  bool technicallyVerified = false;
  bool alreadyPresent = false;

  friend bool operator==(const RegistryPublishOutcome&, const RegistryPublishOutcome&) = default;
};

struct RegistryUnpublishOutcome {
  std::string id;
  bool unpublished = false;

  friend bool operator==(const RegistryUnpublishOutcome&, const RegistryUnpublishOutcome&) = default;
};

// Compact JSON with the keys in declared order.
std::string to_json(const RegistryPublishOutcome& outcome);
std::string to_json(const RegistryUnpublishOutcome& outcome);

namespace registry {

template <class T>
using Result = std::expected<T, std::string>;

// SHA-256 of the canonical JSON text, 64 lower-case hex digits: the hash package envelopes carry.
std::string content_hash(const json& document);

// Publishes `root` and every document of its dependency closure that `known` (and `root` itself)
// holds, one package at a time, stopping at the first failure; answers the root's outcome.
Result<RegistryPublishOutcome> publish_to_registry(const RegistryClientConfig& config, const json& root,
                                                   const std::vector<json>& known);
// Uploads one document unless the registry holds it already (a dependency in any content, the
// root with equal content).
Result<RegistryPublishOutcome> post_package(http::Client& client, const RegistryClientConfig& config,
                                            const json& document, bool is_root);
// The registry's content hash of a package; none whenever it cannot be had, an id that cannot
// name a URL path included.
std::optional<std::string> fetch_content_hash(http::Client& client, const RegistryClientConfig& config,
                                              std::string_view package_id);
Result<RegistryUnpublishOutcome> unpublish_from_registry(const RegistryClientConfig& config,
                                                         std::string_view package_id);

}  // namespace registry

}  // namespace dodozir_avezedi_vid
