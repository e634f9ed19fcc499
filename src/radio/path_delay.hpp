#pragma once
#include "model/physical_constants.hpp"
#include "radio/ray_paths.hpp"

namespace pelk {

// The propagation delay over `lengthM` metres in ns.
inline float propagationDelayNs(float lengthM) { return lengthM / kSpeedOfLightMPerNsF; }

// The propagation delay of a path in ns: its unfolded length over the speed of light.
inline float pathDelayNs(const RadioPath& path) { return propagationDelayNs(path.length); }

}  // namespace pelk
