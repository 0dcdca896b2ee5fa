// Canonical text + SHA-256 of a generated definition-like document (about 5 MB): the content hash,
// timed in the same run and interleaved with SHA-256 alone on the canonical bytes (the share says how
// near the hash's own speed it comes; the aim is at least 35%), with the canonical text alone, and
// against Python's json.dumps(sort_keys=True, separators=(',', ':')) + hashlib.sha256 on the same input.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "definition_kernel/model/canonical.hpp"
#include "platform/digest.hpp"
#include "platform/json_text.hpp"

namespace {

using definition_kernel::json;

constexpr int repetitions = 10;

// Keys are inserted out of order on purpose; strings stay ASCII and floats in plain-decimal range so
// that both sides produce the same bytes and the hashes can be compared.
json field(int t, int f) {
  json shape = f % 3 == 0 ? json{{"kind", "list"}, {"items", {{"kind", "decimal"}}}}
                          : json{{"kind", f % 2 ? "string" : "integer"}};
  json rules = json::array();
  rules.push_back(
      {{"rule", "minimum"}, {"value", f * 0.25}, {"exclusive", f % 2 == 0}, {"level", "warning"}});
  rules.push_back({{"rule", "one-of"}, {"options", {"alpha", "beta", f, -f, 1.5 * f}}, {"path", "a.b"}});
  return {{"shape", shape},
          {"fieldId", "field-" + std::to_string(t) + "-" + std::to_string(f)},
          {"rules", rules},
          {"label", "Field number " + std::to_string(f) + " of thing \"" + std::to_string(t) + "\"\n"},
          {"capabilities", json::array()},
          {"required", f % 4 == 0}};
}

json step(int t, int s) {
  return {{"op", "collect-fields"},
          {"id", "box-" + std::to_string(s)},
          {"fields", {"field-" + std::to_string(t) + "-1", "field-" + std::to_string(t) + "-2"}},
          {"label", "Step " + std::to_string(s)},
          {"publish", s % 2 == 0}};
}

json thing_type(int t) {
  json fields = json::array(), steps = json::array(), edges = json::array(), layout = json::object();
  for (int f = 0; f < 12; ++f) fields.push_back(field(t, f));
  for (int s = 0; s < 8; ++s) {
    steps.push_back(step(t, s));
    edges.push_back({{"kind", s % 3 ? "always" : "choice"},
                     {"from", "box-" + std::to_string(s)},
                     {"to", "box-" + std::to_string(s + 1)},
                     {"label", nullptr}});
    layout["box-" + std::to_string(s)] = {{"y", 40.5 * s + t}, {"x", 120.0 + 0.125 * s}};
  }
  return {{"id", "@varirev/thing-" + std::to_string(t) + "@1.2." + std::to_string(t % 7)},
          {"label", "Thing " + std::to_string(t)},
          {"fields", fields},
          {"flowGuides",
           {{{"id", "guide"}, {"steps", steps}, {"edges", edges}, {"layout", {{"nodes", layout}}}}}},
          {"capabilities", {{{"capability", "collection-stock"}, {"category", "goods"}, {"count", t}}}}};
}

json make_document(std::size_t target_bytes) {
  json things = json::array();
  while (platform::json_text::write_compact(things).size() < target_bytes)
    for (int i = 0; i < 50; ++i) things.push_back(thing_type(static_cast<int>(things.size())));
  return {{"things", things}, {"version", 3}, {"name", "bench"}};
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr const char* python_script = R"(
import hashlib, json, sys, time
with open(sys.argv[1], encoding='utf-8') as f:
    obj = json.load(f)
best, digest = None, None
for _ in range(int(sys.argv[2])):
    start = time.perf_counter()
    text = json.dumps(obj, sort_keys=True, separators=(',', ':'))
    digest = hashlib.sha256(text.encode('utf-8')).hexdigest()
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print(best, digest)
)";

// Best time and hash of the Python side, or false when python3 could not be run.
bool run_python(const std::filesystem::path& dir, double& seconds, std::string& digest) {
  const auto script = dir / "canonical.py";
  std::ofstream(script) << python_script;
  const std::string command = std::string("'") + TV_PYTHON3 + "' '" + script.string() + "' '" +
                              (dir / "input.json").string() + "' " + std::to_string(repetitions);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char hash[65] = {};
  const bool read = std::fscanf(pipe, "%lf %64s", &seconds, hash) == 2;
  digest = hash;
  return pclose(pipe) == 0 && read;
}

}  // namespace

int main() {
  char dir_template[] = "/tmp/canonical-bench-XXXXXX";
  if (mkdtemp(dir_template) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path dir(dir_template);

  // The program hashes documents it has read, so both sides hash the document read back from the
  // file. (The generated tree itself, built by copying nested initializer lists, has its nodes
  // scattered over the heap and takes several times longer just to walk.)
  const std::string pretty = platform::json_text::write_pretty(make_document(5 << 20));
  std::ofstream(dir / "input.json") << pretty;
  const json document = platform::json_text::parse(pretty).value();

  const std::string canonical = definition_kernel::canonical_json(document);
  double best_hash = 1e9, best_sha = 1e9, best_text = 1e9;
  std::string digest, sha_digest;
  for (int i = 0; i < repetitions; ++i) {
    auto start = std::chrono::steady_clock::now();
    digest = definition_kernel::content_hash(document);
    best_hash = std::min(best_hash, seconds_since(start));

    start = std::chrono::steady_clock::now();
    sha_digest = platform::digest::sha256_hex(canonical);
    best_sha = std::min(best_sha, seconds_since(start));

    start = std::chrono::steady_clock::now();
    const std::string text = definition_kernel::canonical_json(document);
    best_text = std::min(best_text, seconds_since(start));
    if (text != canonical) return 1;
  }
  const std::size_t bytes = canonical.size();

  double python_best = 0;
  std::string python_digest;
  const bool python_ok = run_python(dir, python_best, python_digest);
  std::filesystem::remove_all(dir);

  const double share = best_sha / best_hash;
  std::printf("canonical text + SHA-256 of %.2f MB, best of %d\n", bytes / 1e6, repetitions);
  std::printf("  content hash   %8.2f ms\n", best_hash * 1e3);
  std::printf("  SHA-256 alone  %8.2f ms\n", best_sha * 1e3);
  std::printf("  share          %8.0f %%%s\n", share * 100, share >= 0.35 ? "" : " (below 35%)");
  std::printf("  text alone     %8.2f ms\n", best_text * 1e3);
  const bool same = digest == sha_digest;
  if (!python_ok) {
    std::printf("  python3 could not be run\n");
    return 1;
  }
  std::printf("  Python         %8.2f ms\n", python_best * 1e3);
  std::printf("  ratio          %8.2fx faster%s\n", python_best / best_hash,
              python_best / best_hash >= 3 ? "" : " (below 3x)");
  std::printf("  same hash: %s\n", same && digest == python_digest ? "yes" : "NO");
  return same && digest == python_digest ? 0 : 1;
}
