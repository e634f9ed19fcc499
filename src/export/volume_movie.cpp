/*
 * Fixes the format of a volume movie and paces its simulation, giving the step each frame shows
 * and the steps allowed per interface frame.
 */
#include "export/volume_movie.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pelk {
namespace {

constexpr int32_t kMovieWidth = 1280;
constexpr int32_t kMovieHeight = 720;
constexpr int32_t kMovieFramesPerSecond = 30;
constexpr uint32_t kMovieBitrate = 8'000'000;
constexpr int32_t kMaxMovieSeconds = 30;
constexpr float kMaxMovieEndNs = 100.0f;
constexpr int64_t kStepWork = 2'097'152;  // cell steps per interface frame
constexpr int32_t kMaxStepsPerFrame = 32;

}  // namespace

VideoExportSettings volumeMovieSettings(int32_t seconds, float endNs) {
  if (seconds < 1 || seconds > kMaxMovieSeconds || !std::isfinite(endNs) || !(endNs > 0.0f) ||
      endNs > kMaxMovieEndNs) {
    throw std::runtime_error(kInvalidVolumeMovieTimeline);
  }
  return {kMovieWidth, kMovieHeight, kMovieFramesPerSecond, seconds * kMovieFramesPerSecond,
          kMovieBitrate};
}

// Needs count >= 2 and a nonzero time step. Frame 1 of 30 over 1 ns in steps of 0.01 ns falls at
// 3.45, so step 3.
int64_t volumeMovieFrameStep(int32_t index, int32_t count, double endNs, double timeStepNs) {
  // The default rounding mode rounds halves to even.
  return std::llrint(double(index) * endNs / double(count - 1) / timeStepNs);
}

int32_t volumeMovieStepBudget(int64_t cells) {
  // 262,144 cells allow 8 steps and 2,097,152 allow one; larger grids still get one, so the
  // simulation keeps advancing.
  return int32_t(std::clamp<int64_t>(kStepWork / std::max<int64_t>(1, cells), 1, kMaxStepsPerFrame));
}

}  // namespace pelk
