/*
 * Folds a running clock into one pulse's playback time, looped or held at its end.
 */
#include "field2d/pulse_time.hpp"

#include <algorithm>
#include <cmath>

namespace pelk {

float pulseTime(float t, float d, bool loop) {
  if (!std::isfinite(t) || !std::isfinite(d) || d <= 0.0f) return 0.0f;
  t = std::max(t, 0.0f);
  return loop ? std::fmod(t, d) : std::min(t, d);
}

}  // namespace pelk
