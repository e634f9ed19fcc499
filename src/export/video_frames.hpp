#pragma once
// The pixels and times of the frames the video encoder takes: BGRA frames as the renderer reads
// them back become NV12, the planar 4:2:0 layout of H.264, and frame i gets its sample time on a
// 100-nanosecond clock.
#include <cstdint>
#include <span>
#include <vector>

namespace pelk {

// BT.709 limited range (Y 16..235, U and V 16..240): a full luma plane of width x height bytes,
// then h / 2 rows of interleaved U, V pairs, each pair averaged over its 2 x 2 block. Throws
// "Invalid video frame." unless both sizes are even and at least 2 and the frame holds exactly
// width x height x 4 bytes (blue, green, red, alpha; alpha is ignored).
std::vector<std::uint8_t> convertBgraToNv12(std::span<const std::uint8_t> frame, int32_t width,
                                            int32_t height);

// 100-nanosecond ticks per second, the unit of video sample times.
constexpr std::int64_t kVideoTicksPerSecond = 10'000'000;

struct VideoSampleTime {
  std::int64_t start = 0;     // ticks
  std::int64_t duration = 0;  // ticks
};

// Frame i of a video at `framesPerSecond` starts at i x 10^7 / fps (truncated) and lasts until
// the next one starts, so inexact durations alternate and the times never drift.
VideoSampleTime videoSampleTime(std::int64_t index, std::int32_t framesPerSecond);

}  // namespace pelk
