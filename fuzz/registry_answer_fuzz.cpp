// Feeds arbitrary bytes as the registry's answers to the client's reading of them, in process: no
// socket and no transfer, so that the reading is explored at the speed it runs. Each answer goes to
// every reading the client does (an unpublish, the content hash of a package, the publish of a root
// and of a dependency). Every reading must end with an outcome or an error text, and no error text
// may carry the publish token, whatever the registry echoes.
//
// Input: the answers one after the other, split by the three bytes 00 01 02, each as it arrives on
// the wire: a status line "HTTP/<version> <three digits> ...", header lines, an empty line and the
// body (headers are the transfer's business and are skipped). An answer without a status line
// stands for a request that got no answer; one whose headers never end, for a body that could not
// be read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dodozir_avezedi_vid/registry_answer.hpp"
#include "fuzz_check.hpp"

namespace {

namespace app = dodozir_avezedi_vid;
namespace http = app::http;

constexpr std::string_view token = "fuzz-t0ken-5ecret";
constexpr std::string_view separator{"\x00\x01\x02", 3};
constexpr std::string_view package_id = "@fuzz/root@1.0.0";
constexpr std::string_view local_hash = "0000000000000000000000000000000000000000000000000000000000000000";

// The status of a line "HTTP/<version> <three digits>...", or 0.
long status_of(std::string_view line) {
  if (!line.starts_with("HTTP/")) return 0;
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos || line.size() < space + 4) return 0;
  long status = 0;
  for (const char c : line.substr(space + 1, 3)) {
    if (c < '0' || c > '9') return 0;
    status = status * 10 + (c - '0');
  }
  return status;
}

http::Exchange exchange_of(std::string_view answer) {
  const long status = status_of(answer.substr(0, answer.find('\n')));
  if (status == 0)
    return std::unexpected(http::Failure{http::Failure::Stage::send, "Couldn't connect to server"});
  std::size_t head_end = answer.find("\r\n\r\n");
  std::size_t blank = 4;
  if (head_end == std::string_view::npos) {
    head_end = answer.find("\n\n");
    blank = 2;
  }
  if (head_end == std::string_view::npos)
    return std::unexpected(http::Failure{http::Failure::Stage::read, "Transferred a partial file"});
  return http::Response{status, std::string(answer.substr(head_end + blank))};
}

void check_error(const std::string& error) {
  require(error.find(token) == std::string::npos, "an error text never carries the publish token");
}

void read_every_way(const http::Exchange& exchange) {
  if (auto withdrawn = app::registry::read_unpublish_answer(exchange, package_id, token); !withdrawn)
    check_error(withdrawn.error());
  for (const bool is_root : {true, false}) {
    const app::registry::Upload upload{.id = package_id, .local_hash = local_hash, .is_root = is_root};
    if (auto published = app::registry::read_publish_answer(exchange, upload, token); !published)
      check_error(published.error());
  }
  (void)app::registry::read_content_hash_answer(exchange);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (std::size_t start = 0;;) {
    const std::size_t end = input.find(separator, start);
    read_every_way(exchange_of(input.substr(start, end - start)));
    if (end == std::string_view::npos) return 0;
    start = end + separator.size();
  }
}
