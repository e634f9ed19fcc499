// "--ui-test" alone: the chapters of the plain interface run that this build has, frame by frame,
// with the waits of the live 2D field and of the 2D scattering measurement before their frames.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "app/app.hpp"
#include "validation/plain_run.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topics.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr int32_t kLastEditingFrame = 106;
constexpr int32_t kFirstFieldFrame = 114;
constexpr int32_t kLastBuiltFrame = 1025;
constexpr int32_t kLiveScreenshotFrame = 140;

// Frame, simulated time the live field must have reached before it (ns).
constexpr std::array<std::pair<int32_t, double>, 8> kCatchUps = {{
    {120, 20.0}, {139, 30.0}, {160, 40.0}, {219, 40.0},
    {282, 40.0}, {462, 1.0}, {848, 30.0}, {910, 40.0},
}};
constexpr std::array<int32_t, 5> kCompletions = {640, 820, 950, 980, 1010};
// The grid comparison paces its steps by the frame budget; on a software device it needs far
// more frames than the chapter leaves it, so its last frame waits for it, bounded.
constexpr int32_t kComparisonFrame = 440;
constexpr double kComparisonLimitSeconds = 300.0;

FrameHold hold;

// The waits' limits are written for a hardware device; a software device's field and
// measurement run many times slower, so it gets the run's own hold limit instead.
double waitLimit(double seconds) {
  return validationSettings().softwareDevice ? std::max(seconds, kDefaultHoldLimitSeconds)
                                             : seconds;
}

bool waiting(App& app, int32_t& frame) {
  for (const auto& [at, ns] : kCatchUps) {
    if (at != frame) continue;
    const FieldGpu& field = app.renderer.field;
    const bool behind = ns >= fieldSimulatedTime(field) + double(field.study.dt);
    return holdFrame(hold, frame, behind, waitLimit(120.0),
                     "Live field failed bounded asynchronous catch-up");
  }
  if (frame == kComparisonFrame)
    return holdFrame(hold, frame, app.waveField.convergence.running, kComparisonLimitSeconds,
                     "Convergence comparison did not finish");
  for (int32_t at : kCompletions)
    if (at == frame)
      return holdFrame(hold, frame, app.waveField.fieldScattering.running, waitLimit(30.0),
                       "Scattering failed bounded asynchronous completion");
  return false;
}

}  // namespace

double liveFieldTime(const App& app) { return fieldSimulatedTime(app.renderer.field); }

void plainRunStep(App& app, const StartupOptions&, int32_t& frame) {
  beginInputStep(app);
  // The chapters between the reception inspection and the live field start nothing that a later
  // chapter relies on.
  if (frame > kLastEditingFrame && frame < kFirstFieldFrame) frame = kFirstFieldFrame;
  if (frame <= 51) {
    drivePlanEditingChapter(app, frame);
  } else if (frame <= kLastEditingFrame) {
    driveReceptionInspectionChapter(app, frame);
  } else if (!waiting(app, frame)) {
    if (frame <= 440)
      driveLiveFieldChapter(app, frame);
    else
      driveFieldMeasurementChapter(app, frame);
  }
  endInputStep(app);
}

void plainRunAfterFrame(App& app, const StartupOptions&, int32_t frame) {
  if (frame == kLastEditingFrame)
    printSummaryLine("PASS: editing flow and reception inspection: wall chain and room area, "
                     "door, router drag with Ctrl+Z/Ctrl+Y, opening delete and undo, shared "
                     "corner, receiver, reflections, path inspector, pulse clock, emitters, point "
                     "inspection, arrival jump and route limits.\n");
  if (frame == kLiveScreenshotFrame)
    app.renderer.captureScreenshot(validationPath("field-live-ui.bmp"));
  if (frame == kLastBuiltFrame)
    endTopicEarly(app, fmt::format(
        "PASS: plain interface run, frames 0 to {} and {} to {}: snapping, editing flow, "
        "reception inspection, live 2D field, clock, experiments, probes, electromagnetic mode, "
        "layer presets, quality switch, energy, grid comparison, physical frequency, 2D "
        "scattering, calibrated line, rotated tensor and coherent radio, on the {} engine. The "
        "chapters of frames {} to 1150 are not built yet.",
        kLastEditingFrame, kFirstFieldFrame, kLastBuiltFrame,
        computeEngineName(app.renderer.field.engine), kLastBuiltFrame + 1));
}

}  // namespace pelk
