#pragma once
// Timing helpers of the benchmarks.
#include <algorithm>
#include <chrono>
#include <vector>

namespace pelk {

inline double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Milliseconds on the steady clock since `start`.
inline double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace pelk
