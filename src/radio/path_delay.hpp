#pragma once
#include "radio/ray_paths.hpp"

namespace pelk {

constexpr float kLightMetresPerNs = 0.29979247f;

// The propagation delay of a path in ns: its unfolded length over the speed of light.
inline float pathDelayNs(const RadioPath& path) { return path.length / kLightMetresPerNs; }

}  // namespace pelk
