#include "app/app_field_clock.hpp"

#include <algorithm>
#include <cmath>

#include "app/video_export_window_state.hpp"
#include "app/view_settings.hpp"
#include "app/wave_field_state.hpp"
#include "field2d/pulse_time.hpp"
#include "render/field_stepper.hpp"

namespace pelk {

namespace {

constexpr float kMaxFieldTimeNs = 1000000.0f;
// A frame longer than this (a stall, a breakpoint) advances the field modes no further.
constexpr float kMaxFieldFrameSeconds = 0.1f;

}  // namespace

void advanceFieldClock(WaveFieldState& waveField, const ViewSettings& viewSettings,
                       const VideoExportWindowState& video, const FieldStepper& solver, float dt) {
  const float fieldStepSeconds = std::min(dt, kMaxFieldFrameSeconds);
  if (viewSettings.field) {
    if (!waveField.fieldPlaying || video.exportRunning) return;
    // The clock waits while it runs ahead of the solver by more than one step.
    const double step = double(solver.study.dt);
    const double solverNs = double(solver.stepCount) * step + step;
    if (solver.study.cells != 0 && solverNs < double(waveField.fieldTime)) return;
    const float u = fieldStepSeconds * waveField.playbackSpeed;
    if (!waveField.fieldLoop) {
      waveField.fieldTime = std::min(waveField.fieldTime + u, kMaxFieldTimeNs);
      return;
    }
    // A loop with bounds that make no interval holds the clock.
    if (!std::isfinite(waveField.loopStart) || !std::isfinite(waveField.loopEnd) ||
        waveField.loopStart < 0.0f || waveField.loopStart >= waveField.loopEnd)
      return;
    const float t = waveField.fieldTime + std::max(u, 0.0f);
    waveField.fieldTime =
        t < waveField.loopEnd
            ? t
            : waveField.loopStart + std::fmod(t - waveField.loopEnd,
                                                  waveField.loopEnd - waveField.loopStart);
    return;
  }
  if (viewSettings.architecturalVolume) {
    if (!waveField.fieldPlaying || video.exportRunning) return;
    waveField.fieldTime = std::min(
        waveField.fieldTime + fieldStepSeconds * waveField.playbackSpeed, kMaxFieldTimeNs);
    return;
  }
  // The pulse view runs on during an export: the export films it.
  if (!waveField.fieldPlaying) return;
  const float t = waveField.fieldTime + std::max(waveField.playbackSpeed * dt, 0.0f);
  waveField.fieldTime = pulseTime(t, waveField.pulseDuration, viewSettings.repeat);
  if (!viewSettings.repeat && t >= waveField.pulseDuration)
    waveField.fieldPlaying = false;
}

}  // namespace pelk
