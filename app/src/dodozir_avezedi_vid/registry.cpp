/*
 * Publishes a package and its dependencies to the registry over HTTP, and unpublishes single
 * versions. A publish indexes the given documents by id, computes the root's dependency closure,
 * and offers each package in turn through one client, the root last. For each package the
 * registry's content hash is fetched first, and the upload is skipped when that hash settles the
 * matter. Reading the answers is left to the read_ functions, which turn an exchange into an
 * outcome, a hash or an error.
 */
#include "dodozir_avezedi_vid/registry.hpp"

#include <algorithm>
#include <map>

#include "definition_kernel/engine/resolve.hpp"
#include "definition_kernel/model/canonical.hpp"
#include "definition_kernel/model/document.hpp"
#include "definition_kernel/model/ids.hpp"
#include "dodozir_avezedi_vid/package_id_check.hpp"
#include "dodozir_avezedi_vid/registry_answer.hpp"
#include "dodozir_avezedi_vid/store_files.hpp"
#include "platform/json_text.hpp"
#include "platform/text.hpp"

namespace dodozir_avezedi_vid {

namespace {

namespace kernel = definition_kernel;
using registry::Result;

// The result is a view into config.publish_token, so it must not outlive the config.
std::string_view trimmed_token(const RegistryClientConfig& config) {
  return platform::text::trim(config.publish_token);
}

std::vector<std::string> authorization(const RegistryClientConfig& config) {
  const std::string_view token = trimmed_token(config);
  if (token.empty()) return {};
  return {"Authorization: Bearer " + std::string(token)};
}

// With "host/api//" this gives "host/api", so that appending "/packages" leaves a single slash
// between them.
std::string base_of(const RegistryClientConfig& config) {
  std::string_view base = config.base_url;
  while (base.ends_with('/')) base.remove_suffix(1);
  return std::string(base);
}

// {base}/packages/{namespace}/{name}/{version}, each segment percent-encoded.
Result<std::string> package_url(const RegistryClientConfig& config, std::string_view package_id) {
  auto id = kernel::PackageId::parse(package_id);
  if (!id) return std::unexpected(std::move(id.error()));
  // Percent-encoding does not replace this check: dots are unreserved characters, so a ".."
  // segment could pass through encoding and climb the URL path.
  if (auto usable = check_package_id_segments(*id, package_id); !usable)
    return std::unexpected(usable.error());
  using platform::text::percent_encode;
  return base_of(config) + "/packages/" + percent_encode(id->namespace_, false) + "/" +
         percent_encode(id->name, false) + "/" + percent_encode(id->version.to_string(), false);
}

}  // namespace

std::string to_json(const RegistryPublishOutcome& outcome) {
  // ordered_json keeps insertion order, so the order of these assignments is the key order of the
  // output.
  nlohmann::ordered_json out;
  out["id"] = outcome.id;
  out["contentHash"] = outcome.contentHash;
  out["technicallyVerified"] = outcome.technicallyVerified;
  out["alreadyPresent"] = outcome.alreadyPresent;
  return platform::json_text::write_compact(out);
}

std::string to_json(const RegistryUnpublishOutcome& outcome) {
  nlohmann::ordered_json out;
  out["id"] = outcome.id;
  out["unpublished"] = outcome.unpublished;
  return platform::json_text::write_compact(out);
}

namespace registry {

std::string content_hash(const json& document) {
  return kernel::content_hash(document);
}

Result<RegistryPublishOutcome> publish_to_registry(const RegistryClientConfig& config, const json& root,
                                                   const std::vector<json>& known) {
  auto parsed_root = kernel::Document::from_json(root);
  if (!parsed_root) return std::unexpected(std::move(parsed_root.error()));
  const std::string root_id = parsed_root->id();

  // The later of two documents with one id wins, and the root wins over every known one.
  std::map<std::string, const json*, std::less<>> index;
  // Documents without a text id are skipped. The index stores pointers into `known` and `root`,
  // not copies, so both must stay unchanged while it is in use.
  for (const json& document : known) {
    if (auto id = text_member(document, "id")) index.insert_or_assign(std::move(*id), &document);
  }
  index.insert_or_assign(root_id, &root);
  kernel::PackageSet set;
  for (const auto& [id, document] : index) {
    // A known document that fails to parse is left out of the set without an error, though its
    // index entry stays.
    if (auto parsed = kernel::Document::from_json(*document)) set.insert(std::move(*parsed));
  }

  // With a dependency missing from the set, the root alone is offered.
  std::vector<std::string> uploads;
  if (auto closure = kernel::closure(root_id, set)) {
    for (const kernel::Document& document : *closure) uploads.push_back(document.id());
  } else {
    uploads.push_back(root_id);
  }
  // Ids other than the root's move to the front and keep their relative order: root, a, b becomes
  // a, b, root. Dependencies are thus offered before the package that needs them.
  std::ranges::stable_partition(uploads, [&](const std::string& id) { return id != root_id; });

  http::Client client(config.environment, config.limits);
  std::optional<RegistryPublishOutcome> root_outcome;
  for (const std::string& id : uploads) {
    const auto held = index.find(id);
    // An id with no indexed document is passed over, not treated as a failure.
    if (held == index.end()) continue;
    const bool is_root = id == root_id;
    auto outcome = post_package(client, config, *held->second, is_root);
    // Stopping here means a failed dependency keeps the root from being offered; packages uploaded
    // earlier in the loop are not withdrawn.
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    if (is_root) root_outcome = std::move(*outcome);
  }
  if (!root_outcome) return std::unexpected("failed to publish " + platform::text::excerpt(root_id));
  return *root_outcome;
}

Result<RegistryPublishOutcome> post_package(http::Client& client, const RegistryClientConfig& config,
                                            const json& document, bool is_root) {
  const std::string id = text_member(document, "id").value_or("unknown");
  const std::string local_hash = content_hash(document);
  // No hash means the package is absent or the lookup failed; both go on to the upload, whose
  // answer then decides. A root held with a different hash goes the same way.
  if (auto held = fetch_content_hash(client, config, id)) {
    // A dependency the registry holds in other content counts as present in that version.
    if (*held == local_hash || !is_root) {
      // The two true values fill technicallyVerified and alreadyPresent, in declared order. The
      // hash returned is the registry's, which for a dependency may differ from local_hash.
      return RegistryPublishOutcome{id, *held, true, true};
    }
  }

  std::vector<std::string> headers = authorization(config);
  headers.push_back("Content-Type: application/json");
  // The body is the canonical JSON text, the same form the content hash is computed over, not the
  // caller's own formatting.
  const http::Exchange exchange = client.send({.method = http::Method::post,
                                               .url = base_of(config) + "/packages",
                                               .headers = std::move(headers),
                                               .body = kernel::canonical_json(document)});
  return read_publish_answer(exchange, {.id = id, .local_hash = local_hash, .is_root = is_root},
                             trimmed_token(config));
}

std::optional<std::string> fetch_content_hash(http::Client& client, const RegistryClientConfig& config,
                                              std::string_view package_id) {
  // An unusable id ends as no hash, not as an error, so post_package carries on to the upload. The
  // lookup sends no Authorization header, unlike publish and unpublish.
  auto url = package_url(config, package_id);
  if (!url) return std::nullopt;
  return read_content_hash_answer(
      client.send({.method = http::Method::get, .url = std::move(*url), .headers = {}, .body = {}}));
}

Result<RegistryUnpublishOutcome> unpublish_from_registry(const RegistryClientConfig& config,
                                                         std::string_view package_id) {
  auto url = package_url(config, package_id);
  // Here an unusable id is an error, returned before any client is made or request sent.
  if (!url) return std::unexpected(std::move(url.error()));
  http::Client client(config.environment, config.limits);
  // Unpublishing is a POST with an empty body to the version's own URL plus "/unpublish"; the id
  // travels only in the path.
  const http::Exchange exchange = client.send({.method = http::Method::post,
                                               .url = *url + "/unpublish",
                                               .headers = authorization(config),
                                               .body = {}});
  return read_unpublish_answer(exchange, package_id, trimmed_token(config));
}

}  // namespace registry

}  // namespace dodozir_avezedi_vid
