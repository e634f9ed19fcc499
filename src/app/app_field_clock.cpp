#include <algorithm>
#include <cmath>

#include "app/app.hpp"
#include "field2d/pulse_time.hpp"

namespace pelk {

namespace {

constexpr float kMaxFieldTimeNs = 1000000.0f;
// A frame longer than this (a stall, a breakpoint) advances the field modes no further.
constexpr float kMaxFieldFrameSeconds = 0.1f;

}  // namespace

void App::advanceFieldClock(float dt) {
  const float fieldStepSeconds = std::min(dt, kMaxFieldFrameSeconds);
  if (viewSettings.field) {
    if (!fieldPlaying || exportRunning) return;
    // The clock waits while it runs ahead of the solver by more than one step.
    const FieldGpu& solver = renderer.field;
    const double step = double(solver.study.dt);
    const double solverNs = double(solver.stepCount) * step + step;
    if (solver.study.cells != 0 && solverNs < double(fieldTime)) return;
    const float u = fieldStepSeconds * playbackSpeed;
    if (!fieldLoop) {
      fieldTime = std::min(fieldTime + u, kMaxFieldTimeNs);
      return;
    }
    // A loop with bounds that make no interval holds the clock.
    if (!std::isfinite(loopStart) || !std::isfinite(loopEnd) || loopStart < 0.0f ||
        loopStart >= loopEnd)
      return;
    const float t = fieldTime + std::max(u, 0.0f);
    fieldTime = t < loopEnd ? t : loopStart + std::fmod(t - loopEnd, loopEnd - loopStart);
    return;
  }
  if (viewSettings.architecturalVolume) {
    if (!fieldPlaying || exportRunning) return;
    fieldTime = std::min(fieldTime + fieldStepSeconds * playbackSpeed, kMaxFieldTimeNs);
    return;
  }
  // The pulse view runs on during an export: the export films it.
  if (!fieldPlaying) return;
  const float t = fieldTime + std::max(playbackSpeed * dt, 0.0f);
  fieldTime = pulseTime(t, pulseDuration, viewSettings.repeat);
  if (!viewSettings.repeat && t >= pulseDuration) fieldPlaying = false;
}

}  // namespace pelk
