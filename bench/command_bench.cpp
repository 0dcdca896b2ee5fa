// The command layer: routing and decoding a call with a 10 KB document, session_apply with the form
// projection on long guides, session_start and session_stage on a 1,000-FormBox guide with what each
// extra session of it keeps, and what loading DuckDB costs (on the first status query, not at start).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "command_harness.hpp"
#include "dataset_publish/duckdb_session.hpp"
#include "dataset_publish/duckdb_library.hpp"

namespace {

using nlohmann::json;

using bench::Harness;

// About 10 KB of document: many fields with labels and rules.
std::string ten_kb_document() {
  json doc = {{"id", "@bench/doc@1.0.0"}, {"fields", json::array()}};
  for (int i = 0; doc.dump().size() < 10'000; ++i)
    doc["fields"].push_back({{"fieldId", "field-" + std::to_string(i)},
                             {"label", "Field number " + std::to_string(i)},
                             {"shape", {{"kind", "string"}}},
                             {"rules", json::array({{{"rule", "required"}}})}});
  return doc.dump();
}

// A chain of `boxes` FormBoxes joined by always edges, one field each.
std::string chain_document(int boxes) {
  json steps = json::array(), edges = json::array();
  for (int i = 0; i < boxes; ++i) {
    steps.push_back({{"op", "collect-fields"}, {"id", "b" + std::to_string(i)}, {"fields", {"title"}}});
    if (i > 0) edges.push_back({{"from", "b" + std::to_string(i - 1)}, {"to", "b" + std::to_string(i)}, {"kind", "always"}});
  }
  json doc = {{"id", "@bench/chain@1.0.0"},
              {"fields", json::array({{{"fieldId", "title"}, {"shape", {{"kind", "string"}}}}})},
              {"flowGuides", json::array({{{"id", "g"}, {"steps", steps}, {"edges", edges}}})}};
  return doc.dump();
}

// A guide as the editor saves it: `boxes` FormBoxes with random ids and labels in a chain, each
// collecting a field of its own with a label and a rule.
std::string guide_document(int boxes) {
  json steps = json::array(), edges = json::array(), fields = json::array();
  auto id_of = [](int i) {
    char text[40];
    std::snprintf(text, sizeof text, "%08x-7d1c-4b2a-9e3f-%012d", 0x5eed0000u + static_cast<unsigned>(i), i);
    return std::string(text);
  };
  for (int i = 0; i < boxes; ++i) {
    const std::string field = "field-" + std::to_string(i);
    fields.push_back({{"fieldId", field},
                      {"label", "Answer " + std::to_string(i)},
                      {"shape", {{"kind", "string"}}},
                      {"rules", json::array({{{"rule", "length"}, {"max", 200}, {"level", "warning"}}})}});
    steps.push_back({{"op", "collect-fields"},
                     {"id", id_of(i)},
                     {"label", "Form " + std::to_string(i)},
                     {"fields", {field}}});
    if (i > 0) edges.push_back({{"from", id_of(i - 1)}, {"to", id_of(i)}, {"kind", "always"}});
  }
  json doc = {{"id", "@bench/guide@1.0.0"},
              {"label", "Bench guide"},
              {"fields", std::move(fields)},
              {"flowGuides", json::array({{{"id", "main"}, {"steps", steps}, {"edges", edges}}})}};
  return doc.dump();
}

void BM_SessionStart(benchmark::State& bench) {
  Harness h;
  const std::string args = R"({"document":)" + guide_document(static_cast<int>(bench.range(0))) + "}";
  for (auto _ : bench) {
    if (!h.call("session_start", args)) bench.SkipWithError(h.last.c_str());
  }
}
BENCHMARK(BM_SessionStart)->Arg(1'000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SessionStage(benchmark::State& bench) {
  Harness h;
  if (!h.call("session_start", R"({"document":)" + guide_document(static_cast<int>(bench.range(0))) + "}"))
    bench.SkipWithError(h.last.c_str());
  const std::string args = R"({"sessionId":")" + std::string(json::parse(h.last)[0]) +
                           R"(","patches":[{"fieldId":"field-0","valueJson":"\"staged\""}]})";
  for (auto _ : bench) {
    if (!h.call("session_stage", args)) bench.SkipWithError(h.last.c_str());
  }
}
BENCHMARK(BM_SessionStage)->Arg(1'000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RouteCanonicalHash10KB(benchmark::State& bench) {
  Harness h;
  const std::string args = R"({"document":)" + ten_kb_document() + "}";
  for (auto _ : bench) benchmark::DoNotOptimize(h.call("canonical_hash", args));
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * args.size()));
}
BENCHMARK(BM_RouteCanonicalHash10KB)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SessionApply(benchmark::State& bench) {
  const int boxes = static_cast<int>(bench.range(0));
  Harness h;
  if (!h.call("session_start", R"({"document":)" + chain_document(boxes) + "}")) bench.SkipWithError(h.last.c_str());
  const std::string id = json::parse(h.last)[0];
  const auto initial = h.state().sessions.at(id);
  int next = 0;
  for (auto _ : bench) {
    if (next == boxes - 1) {
      bench.PauseTiming();
      h.state().sessions.insert_or_assign(id, initial);
      next = 0;
      bench.ResumeTiming();
    }
    const std::string args = R"({"sessionId":")" + id + R"(","decisionId":"continue:b)" + std::to_string(next++) +
                             R"(","patches":[{"fieldId":"title","valueJson":"\"t\""}]})";
    if (!h.call("session_apply", args)) bench.SkipWithError(h.last.c_str());
  }
}
BENCHMARK(BM_SessionApply)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);)
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  return -1;
}

// Private memory of the process (clean and dirty pages no other process shares).
long private_kib() {
  std::ifstream rollup("/proc/self/smaps_rollup");
  long total = 0;
  for (std::string line; std::getline(rollup, line);)
    if (line.rfind("Private_", 0) == 0) total += std::stol(line.substr(line.find(':') + 1));
  return total;
}

// The session map keeps every session for the life of the process: what each extra session of one
// document keeps (heap bytes in use), and the resident growth over 1,000 of them.
void print_session_memory() {
  Harness h;
  const std::string args = R"({"document":)" + guide_document(1'000) + "}";
  h.call("session_start", args);
  const auto heap_in_use = [] {
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
  };
  const std::size_t heap_before = heap_in_use();
  const long before = status_kib("VmRSS");
  for (int i = 0; i < 1'000; ++i) h.call("session_start", args);
  const double per_session = static_cast<double>(heap_in_use() - heap_before) / 1'000.0 / 1024.0;
  const long after = status_kib("VmRSS");
  std::printf("session_start x1000 of one 1,000-FormBox document: %.1f KiB kept per extra session%s; "
              "resident memory grew by %.1f MiB\n",
              per_session, per_session <= 100.0 ? " [at most 100 KiB]" : " [OVER 100 KiB]",
              static_cast<double>(after - before) / 1024.0);
}

// Loading DuckDB, which the program now does on the first status query instead of at start.
void print_duckdb_load_cost() {
  if (dataset_publish::duckdb_library::is_loaded()) {
    std::printf("DuckDB: already loaded at start [NOT DEFERRED]\n");
    return;
  }
  using clock = std::chrono::steady_clock;
  const auto ms_since = [](clock::time_point from) {
    return std::chrono::duration<double, std::milli>(clock::now() - from).count();
  };
  const long rss = status_kib("VmRSS"), own = private_kib();
  const auto started = clock::now();
  auto loaded = dataset_publish::duckdb_library::api();
  const double load_ms = ms_since(started);
  if (!loaded) {
    std::printf("DuckDB: %s\n", loaded.error().c_str());
    return;
  }
  const long rss_loaded = status_kib("VmRSS"), own_loaded = private_kib();
  const auto opening = clock::now();
  auto opened = dataset_publish::DuckdbSession::open({});
  const double open_ms = ms_since(opening);
  std::printf("DuckDB: not loaded at start (start cost 0 ms, 0 MiB); the first status query loads it in %.1f ms "
              "(+%.1f MiB resident, +%.1f MiB private) and then opens its first database in %.1f ms%s\n",
              load_ms, static_cast<double>(rss_loaded - rss) / 1024.0, static_cast<double>(own_loaded - own) / 1024.0,
              open_ms, opened ? "" : " (failed)");
}

}  // namespace

int main(int argc, char** argv) {
  print_duckdb_load_cost();  // first, before anything else could load the library
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (std::getenv("TV_BENCH_NO_MEMORY") == nullptr) print_session_memory();
  benchmark::Shutdown();
  return 0;
}
