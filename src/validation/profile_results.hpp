#pragma once
// The figures the profiling runs write: timing statistics, image differences and the raw BMP.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string_view>
#include <vector>

namespace pelk {

struct GpuProfiler;

// Null for no samples; else count, max, mean, p95 and the upper median (element n / 2 of the
// sorted list, so the upper middle for even n). Sorts the samples.
nlohmann::json timingStatistics(std::vector<double>& samples);

// Nearest rank: element ceil(n q) - 1 of the sorted samples, the rank taken in single precision
// (p50 of 12 samples is the 6th smallest, p95 the largest); 0 for no samples. The visual profile
// reports these; the other profiling runs report timingStatistics.
double nearestRankPercentile(std::vector<double> samples, float q);

// Flushes, then collects the profiler's finished slots until none of them is pending, 1 ms
// apart; throws `timeoutMessage` after 30 s.
void waitForGpuTimestamps(GpuProfiler& profiler, std::string_view timeoutMessage);

// Two BGRA images of one size, alpha ignored.
struct ImageDifference {
  std::int32_t maximumChannelError = 0;
  double meanRgbError = 0.0;
  double fractionPixelsOver8 = 0.0;  // pixels whose largest channel difference is above 8
};
ImageDifference compareBgraImages(const std::vector<std::uint8_t>& reference,
                                  const std::vector<std::uint8_t>& candidate);
void to_json(nlohmann::json& out, const ImageDifference& difference);

// A top-down 32-bit BMP of BGRA pixels, written under the validation folder.
void writeRunBmp(std::string_view name, int width, int height,
                 const std::vector<std::uint8_t>& bgra);

}  // namespace pelk
