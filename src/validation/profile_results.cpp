/*
 * Reduces raw measurements to figures: sample lists are sorted and read at chosen ranks, GPU
 * timestamp slots are polled until they drain, two images become an error summary, and pixels are
 * laid out as a BMP. The functions share no state of their own. Mismatched images and an overlong
 * wait throw, while an empty list or image gives an empty result.
 */
#include "validation/profile_results.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/gl/gl_objects.hpp"
#include "render/gpu_profiler.hpp"
#include "validation/validation_run.hpp"

namespace pelk {

nlohmann::json timingStatistics(std::vector<double>& samples) {
  if (samples.empty()) return nullptr;
  std::sort(samples.begin(), samples.end());
  const std::size_t n = samples.size();
  // The product is cut down to an index: 50 samples give 47.5, so element 47; 10 give 9.5, so the
  // largest.
  const std::size_t p95 = std::min(std::size_t(0.95 * double(n)), n - 1);
  return {{"count", n},
          {"max_ms", samples.back()},
          {"mean_ms", std::accumulate(samples.begin(), samples.end(), 0.0) / double(n)},
          {"median_ms", samples[n / 2]},
          {"p95_ms", samples[p95]}};
}

double nearestRankPercentile(std::vector<double> samples, float q) {
  if (samples.empty()) return 0.0;
  std::sort(samples.begin(), samples.end());
  // The rank counts from 1: 5 samples at 0.5 give 2.5, so rank 3, element 2. The clamp keeps q = 0
  // at the smallest sample.
  const auto k = std::size_t(std::ceil(float(samples.size()) * q));
  return samples[std::clamp<std::size_t>(k, 1, samples.size()) - 1];
}

void waitForGpuTimestamps(GpuProfiler& profiler, std::string_view timeoutMessage) {
  // Queries still sitting in an unsent command buffer might never finish, and the loop would wait
  // for nothing.
  flushGl();
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    collectTimestampQueries(profiler);
    bool pending = false;
    for (const GpuProfilerSlot& slot : profiler.slots) pending = pending || slot.pending;
    if (!pending) return;
    // Tested after a collection, so slots that have just finished count even when the time is up.
    if (std::chrono::steady_clock::now() - start >= std::chrono::seconds(30))
      throw std::runtime_error(std::string(timeoutMessage));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

ImageDifference compareBgraImages(const std::vector<std::uint8_t>& reference,
                                  const std::vector<std::uint8_t>& candidate) {
  if (reference.size() != candidate.size() || reference.size() % 4 != 0)
    throw std::runtime_error("Compared images differ in size");
  ImageDifference result;
  const std::size_t pixels = reference.size() / 4;
  if (pixels == 0) return result;
  std::uint64_t sum = 0, over8 = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    int largest = 0;
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(int(reference[4 * i + c]) - int(candidate[4 * i + c]));
      sum += std::uint64_t(d);
      largest = std::max(largest, d);
    }
    result.maximumChannelError = std::max(result.maximumChannelError, largest);
    // Adds 0 or 1 per pixel; a difference of exactly 8 does not count. One pixel with differences
    // 9, 0 and 3 gives maximum 9, mean 4 and fraction 1.
    over8 += largest > 8;
  }
  result.meanRgbError = double(sum) / (3.0 * double(pixels));
  result.fractionPixelsOver8 = double(over8) / double(pixels);
  return result;
}

void to_json(nlohmann::json& out, const ImageDifference& difference) {
  out = nlohmann::json{{"fraction_pixels_over_8", difference.fractionPixelsOver8},
                       {"maximum_channel_error", difference.maximumChannelError},
                       {"mean_rgb_error", difference.meanRgbError}};
}

void writeRunBmp(std::string_view name, int width, int height,
                 const std::vector<std::uint8_t>& bgra) {
  // 14 bytes of file header and 40 of image header. Fields not set below stay zero, which for the
  // compression field means plain pixels.
  std::string file(54, '\0');
  const auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
    // Lowest byte first, as BMP requires: 54 in four bytes is 36 00 00 00 in hex.
    for (int b = 0; b < bytes; ++b) file[at + std::size_t(b)] = char((value >> (8 * b)) & 0xff);
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, std::uint32_t(bgra.size() + 54), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, std::uint32_t(width), 4);
  put(22, std::uint32_t(-height), 4);  // negative: rows run top-down
  put(26, 1, 2);
  put(28, 32, 2);
  // Rows need no padding: at four bytes a pixel their length is already a multiple of four.
  file.append(reinterpret_cast<const char*>(bgra.data()), bgra.size());
  writeResultFile(name, file);
}

}  // namespace pelk
