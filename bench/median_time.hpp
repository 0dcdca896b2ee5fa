#pragma once
// The median wall-clock time of a call over some repetitions, after one call that warms it.

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace bench {

inline double median_ms(int repetitions, const std::function<void()>& call) {
  call();
  std::vector<double> times;
  for (int i = 0; i < repetitions; ++i) {
    auto start = std::chrono::steady_clock::now();
    call();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace bench
