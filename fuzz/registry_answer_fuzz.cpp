// Serves arbitrary bytes as the registry's answers (status line, headers and body as they arrive on
// the wire) and lets the registry client read them: an unpublish, then a publish of a package with
// one dependency. Every call must end with an outcome or an error text, and no error text may carry
// the publish token, whatever the registry echoes.
//
// Input: the answers one after the other, split by the three bytes 00 01 02; the n-th request of a
// call gets the n-th answer, and the last answer serves every request after it.
//
// Every request goes through a proxy on 127.0.0.1 that serves those answers, so no redirect, however
// it is written, leaves this machine: the registry's host name is never looked up.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "dodozir_avezedi_vid/registry.hpp"
#include "fuzz_check.hpp"
#include "loopback_http.hpp"
#include "platform/env.hpp"

namespace {

namespace app = dodozir_avezedi_vid;
using json = nlohmann::json;

constexpr std::string_view token = "fuzz-t0ken-5ecret";
constexpr std::string_view separator{"\x00\x01\x02", 3};

std::vector<std::string> split_answers(std::string_view input) {
  std::vector<std::string> answers;
  for (std::size_t start = 0;;) {
    const std::size_t end = input.find(separator, start);
    answers.emplace_back(input.substr(start, end - start));
    if (end == std::string_view::npos) return answers;
    start = end + separator.size();
  }
}

// Hands out the answers in order, one per request, the last one for ever after.
class Answers {
 public:
  explicit Answers(std::vector<std::string> answers) : answers_(std::move(answers)) {}

  loopback::Reply next() {
    std::lock_guard lock(mutex_);
    const std::string& bytes = answers_[std::min(served_, answers_.size() - 1)];
    ++served_;
    return loopback::Reply{.bytes = bytes, .close = true};
  }
  void restart() {
    std::lock_guard lock(mutex_);
    served_ = 0;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> answers_;
  std::size_t served_ = 0;
};

app::RegistryClientConfig config_through(const loopback::Server& proxy) {
  app::RegistryClientConfig config;
  config.base_url = "http://registry.fuzz.invalid/base//";
  config.publish_token = " " + std::string(token) + " ";
  config.environment = platform::env::from_map({{"all_proxy", proxy.url()}});
  return config;
}

void check_error(const std::string& error) {
  require(error.find(token) == std::string::npos, "an error text never carries the publish token");
}

const json dependency = {{"id", "@fuzz/unit@1.0.0"}, {"shape", {{"kind", "string"}}}};
const json root = {{"id", "@fuzz/root@1.0.0"},
                   {"fields", json::array({{{"fieldId", "u"}, {"uses", "@fuzz/unit@1.0.0"}}})}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Answers answers(split_answers(std::string_view(reinterpret_cast<const char*>(data), size)));
  const loopback::Server proxy([&](const loopback::Request&) { return answers.next(); });
  const app::RegistryClientConfig config = config_through(proxy);

  if (auto withdrawn = app::registry::unpublish_from_registry(config, "@fuzz/root@1.0.0"); !withdrawn)
    check_error(withdrawn.error());
  answers.restart();
  if (auto published = app::registry::publish_to_registry(config, root, std::vector<json>{dependency});
      !published)
    check_error(published.error());
  return 0;
}
