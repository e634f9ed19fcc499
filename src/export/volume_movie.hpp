#pragma once
// The timeline of the local volume's movie: frame i of N shows the volume stepped from a cleared
// field to i x end / (N - 1) ns, counted in steps of the grid's time step, and each interface
// frame steps the volume by a bounded number of steps.
#include <cstdint>

#include "export/video_export_settings.hpp"

namespace pelk {

inline constexpr const char* kInvalidVolumeMovieTimeline = "Choose a valid volume export timeline.";

// 1280 x 720 at 30 fps for `seconds` seconds, 8,000,000 bit/s. Throws
// kInvalidVolumeMovieTimeline unless 1 <= seconds <= 30 and 0 < endNs <= 100.
VideoExportSettings volumeMovieSettings(int32_t seconds, float endNs);

// The step count at which frame `index` of `count` is rendered: i x end / (N - 1) / dt, rounded
// to the nearest integer with halves to even.
int64_t volumeMovieFrameStep(int32_t index, int32_t count, double endNs, double timeStepNs);

// Steps one interface frame may take: 2,097,152 / cells, at least 1 and at most 32.
int32_t volumeMovieStepBudget(int64_t cells);

}  // namespace pelk
