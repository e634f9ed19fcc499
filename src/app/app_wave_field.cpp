// The App around the main 2D wave field: the frame's field step with its failure handling, the
// probe trace, the diagnostics history, and the commands that switch the field and refine it.
#include "app/app_wave_field.hpp"

#include <algorithm>
#include <exception>
#include <source_location>

#include "app/app.hpp"
#include "app/document_state.hpp"
#include "app/error_report.hpp"
#include "app/field_step_callback.hpp"
#include "app/wave_field_state.hpp"
#include "field2d/field_stepping.hpp"
#include "model/physical_constants.hpp"
#include "profiling/profile_counters.hpp"

namespace pelk {
namespace {

constexpr double kStepBudgetMs = 8.0;
constexpr int32_t kLastViewTool = 5;  // tools above this one (probes A and B among them) end

double simulatedTime(const FieldStepper& field) {
  return double(field.stepCount) * double(field.study.dt);
}

// The bounds are stored as low x, low y, high x, high y; the field is configured over this same
// rectangle.
glm::vec2 planMin(const Renderer& r) { return {r.coverageBounds[0], r.coverageBounds[1]}; }
glm::vec2 planMax(const Renderer& r) { return {r.coverageBounds[2], r.coverageBounds[3]}; }

}  // namespace

// Runs one frame of the field: settle the settings, configure, renew the traces, advance. A
// failure in the second half switches the field off instead of leaving the App.
void App::fieldStep() {
  if (!viewSettings.field) return;
  FieldSettings& settings = viewSettings.fieldSettings;
  // Dispersive walls and the calibrated line source exist only in the electromagnetic solver.
  const auto requireElectromagnetic = [&] {
    if (document.project.hasDispersiveLayers() || settings.calibratedLine)
      settings.electromagnetic = true;
  };
  requireElectromagnetic();
  // The absorber's share is only ever raised. With the extended absorber, resolution 100 asks for
  // 24 / 100 = 0.24 and resolution 200 for 0.12; from 300 on the floor of 0.08 holds. The inner
  // maximum avoids a division by zero.
  if (settings.electromagnetic) {
    float thinnest = 0.08f;
    if (settings.convolutionPml && settings.extendedCpml)
      thinnest = std::max(24.0f / float(std::max(settings.resolution, 1)), 0.08f);
    settings.pmlFraction = std::max(settings.pmlFraction, thinnest);
  }
  // Without a graphics device (an App driven headless) the field waits for one.
  if (video.exportRunning || !renderer.context) return;
  FieldStepper& field = renderer.field;
  try {
    requireElectromagnetic();
    bool changed = false;
    {
      ProfileScope scope(kProfileFieldConfigure);
      // True means that the stepper started over, so the time and the traces below must start over
      // with it.
      changed = field.configure(document.project, planMin(renderer), planMax(renderer), settings);
    }
    if (changed) {
      waveField.fieldTime = 0.0f;
      mainWindow.status = "Field restarted for changed geometry, sources, solver or wavelength.";
    }
    // Checked every frame, so playback started by the user stops again while the grid is too
    // coarse. Only one message is shown, and the bandwidth goes first.
    if (!field.study.bandwidthResolved) {
      waveField.fieldPlaying = false;
      mainWindow.status =
          "The 2D grid is too coarse to simulate these waves. Increase the field resolution "
          "or reduce Study width / m.";
    } else if (!field.study.thinResolved) {
      waveField.fieldPlaying = false;
      mainWindow.status =
          "Some walls or openings are too thin for this grid. Use Refine thin structures, or "
          "reduce Study width / m.";
    }
    const bool moved = viewSettings.probePoints != waveField.probeTracePoints ||
                       viewSettings.secondProbe != waveField.probeTraceSecond;
    // A last sample later than the stepper's present time, say 12 ns against 0, shows that the
    // field went back without `changed` being set, so the old curve no longer belongs to it. The
    // empty test must stand before the `back()` call.
    if (changed || moved || waveField.probeTrace.empty() ||
        waveField.probeTrace.back().timeNs > simulatedTime(field)) {
      recordProbeTrace(waveField, viewSettings, field, video.exportRunning, true);
    }
    // Emptied each frame while the probes are off, so that switching them on starts a trace at the
    // present time.
    if (!viewSettings.probes) waveField.probeTrace.clear();
    if (changed || !waveField.energyDiagnosticsOpen || !settings.electromagnetic)
      recordEnergyHistory(waveField, viewSettings, field, true);
    const int32_t steps = field.stepsPerFrame(kStepBudgetMs);
    field.advance(waveField.fieldTime, settings, steps,
                  fieldStepCallback(waveField, viewSettings, field, video.exportRunning));
  } catch (const std::exception& failure) {
    // The views go on with the radio paths.
    viewSettings.field = false;
    waveField.fieldPlaying = false;
    mainWindow.status =
        "2D field stopped: " + reportError(failure.what(), std::source_location::current()) +
        " Showing radio paths instead.";
    // The failed stepper is replaced and attached again, so switching the field back on starts
    // from a new one, not from half-finished state.
    renderer.field = FieldStepper{};
    renderer.field.attach(renderer.context, renderer.computeEngine);
  }
}

void setContinuousField(App& app, bool enabled) {
  if (enabled) {
    app.viewSettings.architecturalVolume = false;
    app.viewSettings.radioMap = false;
    // The coverage is marked for recomputation only if the height slice was really on; otherwise
    // it still fits the view.
    if (app.viewSettings.heightSlice) {
      app.viewSettings.heightSlice = false;
      app.coverage.fieldDirty = true;
    }
  }
  commitEdit(app.document);
  app.viewSettings.field = enabled;
  app.waveField.fieldTime = 0.0f;
  app.waveField.fieldPlaying = enabled;
  app.coverage.receiverPathsOpen = false;
  // Tool 5 is kept, while tool 6 falls back to 0.
  if (app.plan.tool > kLastViewTool) app.plan.tool = 0;
  if (enabled) app.renderer.field.reset();
}

void refine2DFieldStructures(App& app) {
  try {
    // The settings are replaced only when the refinement returns; if it throws, they stay as they
    // were and only the status changes.
    app.viewSettings.fieldSettings =
        refineFieldResolution(app.document.project, planMin(app.renderer), planMax(app.renderer),
                              app.viewSettings.fieldSettings);
    workspaceChanged(app.document);
    app.waveField.fieldPlaying = false;
    app.waveField.fieldTime = 0.0f;
    app.mainWindow.status =
        "Thin-structure refinement applied; physical dimensions and the current wavelength "
        "are preserved.";
  } catch (const std::exception& failure) {
    app.mainWindow.status = reportError(failure.what(), std::source_location::current());
  }
}

}  // namespace pelk
