#include <algorithm>
#include <cmath>

#include "app/app.hpp"
#include "app/view_commands.hpp"
#include "field2d/pulse_time.hpp"

namespace pelk {

namespace {

constexpr float kMaxFieldTimeNs = 1000000.0f;
// A frame longer than this (a stall, a breakpoint) advances the field modes no further.
constexpr float kMaxFieldFrameSeconds = 0.1f;

}  // namespace

void advanceFieldClock(App& app, float dt) {
  const float fieldStepSeconds = std::min(dt, kMaxFieldFrameSeconds);
  if (app.viewSettings.field) {
    if (!app.waveField.fieldPlaying || app.video.exportRunning) return;
    // The clock waits while it runs ahead of the solver by more than one step.
    const FieldGpu& solver = app.renderer.field;
    const double step = double(solver.study.dt);
    const double solverNs = double(solver.stepCount) * step + step;
    if (solver.study.cells != 0 && solverNs < double(app.waveField.fieldTime)) return;
    const float u = fieldStepSeconds * app.waveField.playbackSpeed;
    if (!app.waveField.fieldLoop) {
      app.waveField.fieldTime = std::min(app.waveField.fieldTime + u, kMaxFieldTimeNs);
      return;
    }
    // A loop with bounds that make no interval holds the clock.
    if (!std::isfinite(app.waveField.loopStart) || !std::isfinite(app.waveField.loopEnd) ||
        app.waveField.loopStart < 0.0f || app.waveField.loopStart >= app.waveField.loopEnd)
      return;
    const float t = app.waveField.fieldTime + std::max(u, 0.0f);
    app.waveField.fieldTime =
        t < app.waveField.loopEnd
            ? t
            : app.waveField.loopStart + std::fmod(t - app.waveField.loopEnd,
                                                  app.waveField.loopEnd - app.waveField.loopStart);
    return;
  }
  if (app.viewSettings.architecturalVolume) {
    if (!app.waveField.fieldPlaying || app.video.exportRunning) return;
    app.waveField.fieldTime = std::min(
        app.waveField.fieldTime + fieldStepSeconds * app.waveField.playbackSpeed, kMaxFieldTimeNs);
    return;
  }
  // The pulse view runs on during an export: the export films it.
  if (!app.waveField.fieldPlaying) return;
  const float t = app.waveField.fieldTime + std::max(app.waveField.playbackSpeed * dt, 0.0f);
  app.waveField.fieldTime = pulseTime(t, app.waveField.pulseDuration, app.viewSettings.repeat);
  if (!app.viewSettings.repeat && t >= app.waveField.pulseDuration)
    app.waveField.fieldPlaying = false;
}

}  // namespace pelk
