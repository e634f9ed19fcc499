#pragma once
#include <optional>
#include <span>

namespace pelk {

inline constexpr float kDefaultCoverageLowDbm = -95.0f;
inline constexpr float kDefaultCoverageHighDbm = -30.0f;
inline constexpr float kLowestCoverageDbm = -160.0f;

struct PowerRange {
  float low;
  float high;
};

// The display range of "Fit visible power range": from 3 dB under the 5 % point to 3 dB over the
// 95 % point of the coverage powers, never below -160 dBm and at least 1 dB wide. Samples without
// signal (-300 dBm, or not finite) are no power to show and are left out; nothing when no sample
// has a signal.
std::optional<PowerRange> visiblePowerRange(std::span<const float> powers);

}  // namespace pelk
