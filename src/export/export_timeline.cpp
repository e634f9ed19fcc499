/*
 * Maps a frame index linearly onto a time span, after rejecting an index, a count or times that
 * would leave the span or the division undefined.
 */
#include "export/export_timeline.hpp"

#include <cmath>
#include <stdexcept>

namespace pelk {

float exportFrameTime(int32_t index, int32_t count, float start, float end) {
  if (count < 2 || index < 0 || index >= count || !std::isfinite(start) || !std::isfinite(end) ||
      !(start >= 0.0f) || !(start < end)) {
    throw std::runtime_error("Invalid export timeline.");
  }
  const float fraction = float(double(index) / double(count - 1));
  return fraction * (end - start) + start;
}

}  // namespace pelk
