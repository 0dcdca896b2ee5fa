// The command layer: routing and decoding a call with a 10 KB document, session_apply with the form
// projection on long guides, and the memory that 1,000 kept sessions take.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "dodozir_avezedi_vid/app_state.hpp"
#include "dodozir_avezedi_vid/router.hpp"
#include "dodozir_avezedi_vid/startup.hpp"
#include "platform/env.hpp"

namespace {

using nlohmann::json;

struct Harness {
  webview_shell::StateRegistry states;
  webview_shell::WorkerRuntime workers;
  std::string last;

  Harness() { (void)dodozir_avezedi_vid::startup_hook("/nonexistent-bench-root", platform::env::from_map({}), states); }

  bool call(std::string command, std::string args) {
    bool ok = false;
    webview_shell::Call call{std::move(command), std::move(args),
                             std::make_shared<webview_shell::Answer>([&](bool answered_ok, std::string text) {
                               ok = answered_ok;
                               last = std::move(text);
                             })};
    dodozir_avezedi_vid::route(call, states, workers);
    return ok;
  }
  dodozir_avezedi_vid::AppState& state() { return *states.get<dodozir_avezedi_vid::AppState>(); }
};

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

long resident_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The session map keeps every session for the life of the process: what 1,000 of them cost.
void print_session_memory() {
  Harness h;
  const std::string args = R"({"document":)" + chain_document(1'000) + "}";
  h.call("session_start", args);
  const long before = resident_kib();
  for (int i = 0; i < 1'000; ++i) h.call("session_start", args);
  const long after = resident_kib();
  std::printf("session_start x1000 on a 1,000-FormBox guide: resident memory grew by %.1f MiB (%ld KiB per session)\n",
              static_cast<double>(after - before) / 1024.0, (after - before) / 1'000);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (std::getenv("TV_BENCH_NO_MEMORY") == nullptr) print_session_memory();
  benchmark::Shutdown();
  return 0;
}
