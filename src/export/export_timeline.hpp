#pragma once
#include <cstdint>

namespace pelk {

// The simulated time in ns of frame `index` of `count` frames spread evenly from `start` to
// `end`: exactly `start` for the first frame and `end` for the last. Throws "Invalid export
// timeline." unless count >= 2, 0 <= index < count, both times are finite, start >= 0 and
// start < end.
float exportFrameTime(int32_t index, int32_t count, float start, float end);

}  // namespace pelk
