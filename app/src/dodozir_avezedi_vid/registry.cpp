#include "dodozir_avezedi_vid/registry.hpp"

#include <algorithm>
#include <map>

#include "definition_kernel/engine/resolve.hpp"
#include "definition_kernel/model/canonical.hpp"
#include "definition_kernel/model/document.hpp"
#include "definition_kernel/model/ids.hpp"
#include "dodozir_avezedi_vid/http_status.hpp"
#include "dodozir_avezedi_vid/package_id_check.hpp"
#include "dodozir_avezedi_vid/store_files.hpp"
#include "platform/json_text.hpp"
#include "platform/text.hpp"

namespace dodozir_avezedi_vid {

namespace {

namespace kernel = definition_kernel;
using registry::Result;

// How much of a body that is not JSON a message shows, in characters.
constexpr std::size_t excerpt_characters = 180;

std::optional<bool> bool_member(const json& value, const char* key) {
  if (!value.is_object()) return std::nullopt;
  const auto found = value.find(key);
  if (found == value.end() || !found->is_boolean()) return std::nullopt;
  return found->get_ref<const bool&>();
}

std::string_view trimmed_token(const RegistryClientConfig& config) {
  return platform::text::trim(config.publish_token);
}

// A registry may echo what it was sent; what it says reaches a message only with the token masked.
// Its data (ids, hashes) is never rewritten: masking a short token there would change the meaning.
std::string hide_token(std::string text, const RegistryClientConfig& config) {
  constexpr std::string_view mask = "[redacted]";
  const std::string_view token = trimmed_token(config);
  if (token.empty()) return text;
  for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + mask.size()))
    text.replace(at, token.size(), mask);
  return text;
}

std::vector<std::string> authorization(const RegistryClientConfig& config) {
  const std::string_view token = trimmed_token(config);
  if (token.empty()) return {};
  return {"Authorization: Bearer " + std::string(token)};
}

std::string base_of(const RegistryClientConfig& config) {
  std::string_view base = config.base_url;
  while (base.ends_with('/')) base.remove_suffix(1);
  return std::string(base);
}

// {base}/packages/{namespace}/{name}/{version}, each segment percent-encoded.
Result<std::string> package_url(const RegistryClientConfig& config, std::string_view package_id) {
  auto id = kernel::PackageId::parse(package_id);
  if (!id) return std::unexpected(std::move(id.error()));
  if (auto usable = check_package_id_segments(*id, package_id); !usable)
    return std::unexpected(usable.error());
  using platform::text::percent_encode;
  return base_of(config) + "/packages/" + percent_encode(id->namespace_, false) + "/" +
         percent_encode(id->name, false) + "/" + percent_encode(id->version.to_string(), false);
}

bool success(long status) {
  return status >= 200 && status <= 299;
}

std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t n = 0; n < count && end < text.size(); ++n) platform::text::decode_utf8(text, end);
  return std::string(text.substr(0, end));
}

struct Answer {
  long status = 0;
  json body;
};

// The status and the body read as JSON. A body that is not JSON fails whatever the status.
Result<Answer> read_answer(http::Exchange exchange, std::string_view send_failed,
                           const RegistryClientConfig& config) {
  if (!exchange) {
    const bool sent = exchange.error().stage == http::Failure::Stage::read;
    return std::unexpected((sent ? "registry response read failed: " : std::string(send_failed)) +
                           exchange.error().message);
  }
  const std::string text = platform::text::utf8_lossy(exchange->body);
  auto body = platform::json_text::parse(text);
  if (!body) {
    return std::unexpected("invalid registry response (HTTP " + http::status_text(exchange->status) +
                           "): " + hide_token(body.error(), config) +
                           ". Body: " + first_characters(hide_token(text, config), excerpt_characters));
  }
  return Answer{exchange->status, std::move(*body)};
}

std::string rejected(const Answer& answer, std::string_view otherwise, const RegistryClientConfig& config) {
  return "registry " + http::status_text(answer.status) + ": " +
         text_member(answer.body, "error")
             .transform([&](std::string text) { return hide_token(std::move(text), config); })
             .value_or(std::string(otherwise));
}

}  // namespace

std::string to_json(const RegistryPublishOutcome& outcome) {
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
  for (const json& document : known) {
    if (auto id = text_member(document, "id")) index.insert_or_assign(std::move(*id), &document);
  }
  index.insert_or_assign(root_id, &root);
  kernel::PackageSet set;
  for (const auto& [id, document] : index) {
    if (auto parsed = kernel::Document::from_json(*document)) set.insert(std::move(*parsed));
  }

  // With a dependency missing from the set, the root alone is offered.
  std::vector<std::string> uploads;
  if (auto closure = kernel::closure(root_id, set)) {
    for (const kernel::Document& document : *closure) uploads.push_back(document.id());
  } else {
    uploads.push_back(root_id);
  }
  std::ranges::stable_partition(uploads, [&](const std::string& id) { return id != root_id; });

  http::Client client(config.environment);
  std::optional<RegistryPublishOutcome> root_outcome;
  for (const std::string& id : uploads) {
    const auto held = index.find(id);
    if (held == index.end()) continue;
    const bool is_root = id == root_id;
    auto outcome = post_package(client, config, *held->second, is_root);
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    if (is_root) root_outcome = std::move(*outcome);
  }
  if (!root_outcome) return std::unexpected("failed to publish " + root_id);
  return *root_outcome;
}

Result<RegistryPublishOutcome> post_package(http::Client& client, const RegistryClientConfig& config,
                                            const json& document, bool is_root) {
  const std::string id = text_member(document, "id").value_or("unknown");
  const std::string local_hash = content_hash(document);
  if (auto held = fetch_content_hash(client, config, id)) {
    // A dependency the registry holds in other content counts as present in that version.
    if (*held == local_hash || !is_root) {
      return RegistryPublishOutcome{id, *held, true, true};
    }
  }

  std::vector<std::string> headers = authorization(config);
  headers.push_back("Content-Type: application/json");
  auto answer = read_answer(client.send({.method = http::Method::post,
                                         .url = base_of(config) + "/packages",
                                         .headers = std::move(headers),
                                         .body = kernel::canonical_json(document)}),
                            "registry publish failed: ", config);
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (answer->status == 409) {
    if (is_root) {
      return std::unexpected(id +
                             " is already on the registry with different content. Bump the version and "
                             "Publish again (versions are immutable).");
    }
    return RegistryPublishOutcome{id, local_hash, false, false};
  }
  if (!success(answer->status)) return std::unexpected(rejected(*answer, "publish rejected", config));
  return RegistryPublishOutcome{
      .id = text_member(answer->body, "id").value_or(id),
      .contentHash = text_member(answer->body, "contentHash").value_or(local_hash),
      .technicallyVerified = bool_member(answer->body, "technicallyVerified").value_or(false),
      .alreadyPresent = false,
  };
}

std::optional<std::string> fetch_content_hash(http::Client& client, const RegistryClientConfig& config,
                                              std::string_view package_id) {
  auto url = package_url(config, package_id);
  if (!url) return std::nullopt;
  auto exchange =
      client.send({.method = http::Method::get, .url = std::move(*url), .headers = {}, .body = {}});
  if (!exchange || !success(exchange->status)) return std::nullopt;
  auto body = platform::json_text::parse(platform::text::utf8_lossy(exchange->body));
  if (!body) return std::nullopt;
  return text_member(*body, "contentHash");
}

Result<RegistryUnpublishOutcome> unpublish_from_registry(const RegistryClientConfig& config,
                                                         std::string_view package_id) {
  auto url = package_url(config, package_id);
  if (!url) return std::unexpected(std::move(url.error()));
  http::Client client(config.environment);
  auto answer = read_answer(client.send({.method = http::Method::post,
                                         .url = *url + "/unpublish",
                                         .headers = authorization(config),
                                         .body = {}}),
                            "registry unpublish failed: ", config);
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (!success(answer->status)) return std::unexpected(rejected(*answer, "unpublish rejected", config));
  return RegistryUnpublishOutcome{
      .id = text_member(answer->body, "id").value_or(std::string(package_id)),
      .unpublished = bool_member(answer->body, "unpublished").value_or(true),
  };
}

}  // namespace registry

}  // namespace dodozir_avezedi_vid
