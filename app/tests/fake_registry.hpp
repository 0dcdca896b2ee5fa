#pragma once
// A package registry on 127.0.0.1 for the registry client's tests. It keeps packages by namespace,
// name and version with the content hash of what was posted, answers the three requests the client
// sends, checks the bearer token when it was given one, records every request as it arrived, and
// can be told to answer one request its own way (status, raw body, delay, closing).

#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "definition_kernel/model/canonical.hpp"
#include "definition_kernel/model/ids.hpp"
#include "loopback_http.hpp"
#include "platform/json_text.hpp"

namespace fake_registry {

using json = nlohmann::json;

// A complete answer with a JSON or raw body.
inline loopback::Reply answer(int status, const json& body) {
  return loopback::answer(status, platform::json_text::write_compact(body));
}

class FakeRegistry {
 public:
  // With a token, publishing and unpublishing need "Authorization: Bearer {token}".
  explicit FakeRegistry(std::optional<std::string> token = std::nullopt) : token_(std::move(token)) {}

  std::string url() const { return server_.url(); }
  std::vector<loopback::Request> requests() const { return server_.requests(); }
  // "GET /packages/a/b/1.0.0", "POST /packages", ... in arrival order.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& request : requests()) out.push_back(request.method + " " + request.target);
    return out;
  }

  // Holds a package as if it had been published before, under its own "id".
  void hold(const json& document) {
    hold_hash(document.at("id").get_ref<const std::string&>(), definition_kernel::content_hash(document));
  }
  // Holds a package whose content hash is `hash`.
  void hold_hash(std::string_view id, std::string hash) {
    std::lock_guard lock(mutex_);
    packages_[key_of(id).value()] = Package{std::string(id), std::move(hash)};
  }
  void verify_everything(bool verdict) {
    std::lock_guard lock(mutex_);
    verdict_ = verdict;
  }
  // The next request whose method and raw target match gets `reply` instead of the usual answer.
  void script(std::string method_and_target, loopback::Reply reply) {
    std::lock_guard lock(mutex_);
    scripts_[std::move(method_and_target)].push_back(std::move(reply));
  }
  bool holds(std::string_view id) const {
    std::lock_guard lock(mutex_);
    auto found = packages_.find(key_of(id).value());
    return found != packages_.end() && !found->second.unpublished;
  }

 private:
  struct Package {
    std::string id;
    std::string hash;
    bool unpublished = false;
  };

  // "namespace/name/version", from a package id or from the segments of a path.
  static std::optional<std::string> key_of(std::string_view id) {
    auto parsed = definition_kernel::PackageId::parse(id);
    if (!parsed) return std::nullopt;
    return parsed->namespace_ + "/" + parsed->name + "/" + parsed->version.to_string();
  }

  static std::string decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '%' && i + 2 < text.size()) {
        out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
      } else {
        out += text[i];
      }
    }
    return out;
  }

  // The decoded segments after "/packages/".
  static std::vector<std::string> segments(std::string_view target) {
    std::vector<std::string> out;
    target.remove_prefix(std::string_view("/packages/").size());
    for (std::size_t start = 0;;) {
      auto slash = target.find('/', start);
      out.push_back(decode(target.substr(start, slash - start)));
      if (slash == std::string_view::npos) return out;
      start = slash + 1;
    }
  }

  bool authorized(const loopback::Request& request) const {
    return !token_ || request.header("authorization") == "Bearer " + *token_;
  }

  json record(const Package& package) const {
    return {{"id", package.id}, {"contentHash", package.hash}, {"technicallyVerified", verdict_}};
  }

  loopback::Reply publish(const loopback::Request& request) {
    if (!authorized(request)) return answer(401, {{"error", "unauthorized"}});
    auto document = platform::json_text::parse(request.body);
    if (!document || !document->is_object() || !document->contains("id") || !document->at("id").is_string())
      return answer(400, {{"error", "body must be a document with an id"}});
    const std::string id = document->at("id").get_ref<const std::string&>();
    auto key = key_of(id);
    if (!key) return answer(400, {{"error", "invalid package id"}});
    const std::string hash = definition_kernel::content_hash(*document);
    auto found = packages_.find(*key);
    if (found != packages_.end() && !found->second.unpublished) {
      if (found->second.hash == hash) return answer(200, record(found->second));
      return answer(409, {{"contentHash", found->second.hash}, {"technicallyVerified", verdict_}});
    }
    packages_[*key] = Package{id, hash};
    return answer(201, record(packages_[*key]));
  }

  loopback::Reply handle(const loopback::Request& request) {
    std::lock_guard lock(mutex_);
    if (auto scripted = scripts_.find(request.method + " " + request.target);
        scripted != scripts_.end() && !scripted->second.empty()) {
      loopback::Reply reply = std::move(scripted->second.front());
      scripted->second.pop_front();
      return reply;
    }
    if (request.method == "POST" && request.target == "/packages") return publish(request);
    if (!request.target.starts_with("/packages/")) return answer(404, {{"error", "no such endpoint"}});
    const auto parts = segments(request.target);
    if (parts.size() < 3) return answer(404, {{"error", "no such endpoint"}});
    auto found = packages_.find(parts[0] + "/" + parts[1] + "/" + parts[2]);
    const bool present = found != packages_.end() && !found->second.unpublished;
    if (request.method == "GET" && parts.size() == 3) {
      if (!present) return answer(404, {{"error", "not found"}});
      return answer(200, {{"id", found->second.id}, {"contentHash", found->second.hash}});
    }
    if (request.method == "POST" && parts.size() == 4 && parts[3] == "unpublish") {
      if (!authorized(request)) return answer(401, {{"error", "unauthorized"}});
      if (!present) return answer(404, {{"error", "package not found"}});
      found->second.unpublished = true;
      return answer(200, {{"id", found->second.id}, {"unpublished", true}});
    }
    return answer(404, {{"error", "no such endpoint"}});
  }

  std::optional<std::string> token_;
  mutable std::mutex mutex_;
  std::map<std::string, Package> packages_;
  std::map<std::string, std::deque<loopback::Reply>> scripts_;
  bool verdict_ = false;
  loopback::Server server_{
      [this](const loopback::Request& request) { return handle(request); }};  // stops first
};

}  // namespace fake_registry
