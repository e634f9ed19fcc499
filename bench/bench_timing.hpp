#pragma once
// Timing helpers of the benchmarks.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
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

// The system's load averages over 1, 5 and 15 minutes: the machine may be shared, and the
// figures depend on it.
inline std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace pelk
