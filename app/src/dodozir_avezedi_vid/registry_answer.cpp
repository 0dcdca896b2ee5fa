/*
 * Turns a finished or failed HTTP exchange into a publish outcome, an unpublish outcome or a
 * content hash. The two outcome readers take the same path: a failed transfer or a body that is
 * not JSON ends in an error, then the status is judged, then single members are picked from the
 * body, with the caller's own values as fallbacks. The hash reader reports no error text and
 * answers every failure with an empty optional. No state is kept between calls.
 */
#include "dodozir_avezedi_vid/registry_answer.hpp"

#include <nlohmann/json.hpp>

#include "dodozir_avezedi_vid/http_status.hpp"
#include "dodozir_avezedi_vid/store_files.hpp"
#include "platform/json_text.hpp"
#include "platform/text.hpp"

namespace dodozir_avezedi_vid::registry {

namespace {

using json = nlohmann::json;

// How much of a body that is not JSON a message shows, in characters.
constexpr std::size_t excerpt_characters = 180;

// A member of another type counts as missing, so "technicallyVerified": "true", a string, gives no
// value and the caller's fallback applies.
std::optional<bool> bool_member(const json& value, const char* key) {
  if (!value.is_object()) return std::nullopt;
  const auto found = value.find(key);
  if (found == value.end() || !found->is_boolean()) return std::nullopt;
  return found->get_ref<const bool&>();
}

// What a registry says reaches a message only with the token masked. Its data (ids, hashes) is
// never rewritten: masking a short token there would change the meaning.
std::string hide_token(std::string text, std::string_view token) {
  constexpr std::string_view mask = "[redacted]";
  // An empty token matches at every position: each round would insert ten characters and move the
  // search on by ten, so the loop would never end.
  if (token.empty()) return text;
  // The search resumes behind the inserted mask. A token such as "red", which occurs inside the
  // mask itself, would otherwise be found there again without end.
  for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + mask.size()))
    text.replace(at, token.size(), mask);
  return text;
}

bool success(long status) {
  return status >= 200 && status <= 299;
}

std::string first_characters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  // Each round moves `end` past one decoded character, so the cut never splits a multi-byte
  // sequence and the excerpt may be longer in bytes than `count`.
  for (std::size_t n = 0; n < count && end < text.size(); ++n) platform::text::decode_utf8(text, end);
  return std::string(text.substr(0, end));
}

struct Answer {
  long status = 0;
  json body;
};

// The status and the body read as JSON. A body that is not JSON fails whatever the status.
Result<Answer> read_json_answer(const http::Exchange& exchange, std::string_view send_failed,
                                std::string_view token) {
  if (!exchange) {
    // A failure while reading means the request had already gone out, so the message must not
    // claim that sending failed; the caller's prefix is used only for the other stages.
    const bool sent = exchange.error().stage == http::Failure::Stage::read;
    return std::unexpected((sent ? "registry response read failed: " : std::string(send_failed)) +
                           exchange.error().message);
  }
  const std::string text = platform::text::utf8_lossy(exchange->body);
  auto body = platform::json_text::parse(text);
  if (!body) {
    // Masking comes before shortening. Cut first, a token starting at character 175 would lose its
    // tail at 180, no longer match, and show its first characters in the message.
    return std::unexpected("invalid registry response (HTTP " + http::status_text(exchange->status) +
                           "): " + hide_token(body.error(), token) +
                           ". Body: " + first_characters(hide_token(text, token), excerpt_characters));
  }
  return Answer{exchange->status, std::move(*body)};
}

// Prefers the registry's own "error" text, masked, and falls back to `otherwise` when the body has
// no such text.
std::string rejected(const Answer& answer, std::string_view otherwise, std::string_view token) {
  return "registry " + http::status_text(answer.status) + ": " +
         text_member(answer.body, "error")
             .transform([&](std::string text) { return hide_token(std::move(text), token); })
             .value_or(std::string(otherwise));
}

}  // namespace

Result<RegistryPublishOutcome> read_publish_answer(const http::Exchange& exchange, const Upload& upload,
                                                   std::string_view token) {
  auto answer = read_json_answer(exchange, "registry publish failed: ", token);
  if (!answer) return std::unexpected(std::move(answer.error()));
  const std::string id(upload.id);
  // Tested ahead of the general status check, which would report a conflict on the root as a plain
  // rejection and lose the advice to bump the version.
  if (answer->status == 409) {
    if (upload.is_root) {
      return std::unexpected(platform::text::excerpt(id) +
                             " is already on the registry with different content. Bump the version and "
                             "Publish again (versions are immutable).");
    }
    return RegistryPublishOutcome{id, std::string(upload.local_hash), false, false};
  }
  if (!success(answer->status)) return std::unexpected(rejected(*answer, "publish rejected", token));
  // A 2xx answer may leave out any member: for {} the outcome carries the uploaded id and the
  // locally computed hash, and counts as not verified.
  return RegistryPublishOutcome{
      .id = text_member(answer->body, "id").value_or(id),
      .contentHash = text_member(answer->body, "contentHash").value_or(std::string(upload.local_hash)),
      .technicallyVerified = bool_member(answer->body, "technicallyVerified").value_or(false),
      .alreadyPresent = false,
  };
}

Result<RegistryUnpublishOutcome> read_unpublish_answer(const http::Exchange& exchange,
                                                       std::string_view package_id, std::string_view token) {
  auto answer = read_json_answer(exchange, "registry unpublish failed: ", token);
  if (!answer) return std::unexpected(std::move(answer.error()));
  if (!success(answer->status)) return std::unexpected(rejected(*answer, "unpublish rejected", token));
  // A 2xx answer without a boolean "unpublished" counts as withdrawn; an explicit false is kept.
  return RegistryUnpublishOutcome{
      .id = text_member(answer->body, "id").value_or(std::string(package_id)),
      .unpublished = bool_member(answer->body, "unpublished").value_or(true),
  };
}

std::optional<std::string> read_content_hash_answer(const http::Exchange& exchange) {
  // The status is checked before the body is parsed, so a "contentHash" inside an error answer is
  // not taken for the package's hash.
  if (!exchange || !success(exchange->status)) return std::nullopt;
  auto body = platform::json_text::parse(platform::text::utf8_lossy(exchange->body));
  if (!body) return std::nullopt;
  return text_member(*body, "contentHash");
}

}  // namespace dodozir_avezedi_vid::registry
