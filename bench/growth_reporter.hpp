#pragma once
// Runs the registered benchmarks with the console table, and after each run a line saying how much
// slower it was than the same benchmark at the size before (each size doubles the one before): in
// CPU time and, when the benchmark counts "decisions", per decision. With repetitions, the median
// stands for the size.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <vector>

namespace bench {

class GrowthReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median"))
        continue;
      const double time = run.GetAdjustedCPUTime();
      const auto decisions = run.counters.find("decisions");
      const double per_decision = decisions == run.counters.end() ? 0 : time / decisions->second.value;
      if (auto last = last_.find(run.family_index); last != last_.end()) {
        std::printf("  growth per doubling: %.2fx", time / last->second.time);
        if (per_decision > 0) std::printf(" (per decision %.2fx)", per_decision / last->second.per_decision);
        std::printf("\n");
      }
      last_[run.family_index] = {time, per_decision};
    }
  }

 private:
  struct Figures {
    double time;
    double per_decision;
  };
  std::map<int64_t, Figures> last_;
};

inline int run_with_growth(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  GrowthReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
