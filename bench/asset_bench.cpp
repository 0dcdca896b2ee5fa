// Serving the largest front-end file: one brotli stream decompressed per request.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "app_context.hpp"

namespace {

void BM_ServeLargestAsset(benchmark::State& state) {
  const auto entries = dodozir_avezedi_vid::front_end_assets();
  // Compares sizes after decompression; the first entry wins a tie, and the list must not be empty
  // because the result is dereferenced.
  const auto largest = std::ranges::max_element(entries, {}, &webview_shell::AssetEntry::served_size);
  // Built before the loop, so its construction is not timed.
  const webview_shell::AssetTable table(entries);
  for (auto _ : state) {
    auto served = table.serve(largest->path);
    benchmark::DoNotOptimize(served);
  }
  state.SetLabel(std::string(largest->path) + ", " + std::to_string(largest->served_size) + " bytes served from " +
                 std::to_string(largest->brotli.size()));
  // Throughput counts decompressed bytes: 10 iterations of a 1000-byte file report 10000.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * largest->served_size));
}
BENCHMARK(BM_ServeLargestAsset)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
