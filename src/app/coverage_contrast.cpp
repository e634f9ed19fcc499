/*
 * Derives the display range from percentiles of the usable samples, so a few extreme values do not
 * stretch it.
 */
#include "app/coverage_contrast.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pelk {

namespace {

// The coverage field writes -300 dBm where no emitter reaches.
constexpr float kNoSignalAboveDbm = -299.0f;

}  // namespace

std::optional<PowerRange> visiblePowerRange(std::span<const float> powers) {
  std::vector<float> values;
  values.reserve(powers.size());
  for (const float v : powers)
    if (std::isfinite(v) && v > kNoSignalAboveDbm) values.push_back(v);
  if (values.empty()) return std::nullopt;
  const std::size_t n = values.size();
  const auto at = [&values](std::size_t i) {
    // Reorders the copy only as far as index i needs, which spares a full sort.
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(i), values.end());
    return values[i];
  };
  // For 100 values the indices are 5 and 95.
  const float low = std::max(at(n / 20) - 3.0f, kLowestCoverageDbm);
  const float high = std::max(at(19 * n / 20) + 3.0f, low + 1.0f);
  return PowerRange{low, high};
}

}  // namespace pelk
