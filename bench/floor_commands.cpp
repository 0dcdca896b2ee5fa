// The floor of the toolbar's commands for the window benchmark, on the document they send: reading
// its text, writing it canonically and hashing that (what Validate must do at least), and that plus
// a durable write of the canonical text into a new file (what Save draft and Save local must do at
// least). Reads the document's JSON text from standard input; prints one JSON line of medians in ms.
//
//   floor_commands < document.json

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <utility>

#include "definition_kernel/model/canonical.hpp"
#include "median_time.hpp"
#include "platform/digest.hpp"
#include "platform/fs.hpp"
#include "platform/json_text.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int repetitions = 15;

// The canonical text of the document read from `text`, with its hash.
std::pair<std::string, std::string> canonical_and_hash(const std::string& text) {
  auto document = platform::json_text::parse(text);
  if (!document) {
    std::fprintf(stderr, "floor_commands: %s\n", document.error().c_str());
    std::exit(1);
  }
  std::string canonical = definition_kernel::canonical_json(*document);
  std::string hash = platform::digest::sha256_hex(canonical);
  return {std::move(canonical), std::move(hash)};
}

}  // namespace

int main() {
  const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  std::random_device random;
  const fs::path folder = fs::temp_directory_path() / ("floor-commands-" + std::to_string(random()));
  platform::fs::create_directories(folder).value();
  const double work = bench::median_ms(repetitions, [&] { (void)canonical_and_hash(text); });
  int written = 0;
  const double write = bench::median_ms(repetitions, [&] {
    auto [canonical, hash] = canonical_and_hash(text);
    platform::fs::create_exclusive(folder / (hash + "-" + std::to_string(written++)), canonical).value();
  });
  fs::remove_all(folder);
  std::printf("{\"bytes\":%zu,\"workMs\":%.3f,\"writeMs\":%.3f}\n", text.size(), work, write);
}
