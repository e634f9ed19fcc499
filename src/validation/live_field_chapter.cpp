// Frames 114 to 440 of the plain interface run: the live 2D field's clock, the wave experiments,
// the probes and their trace, the electromagnetic mode, wall layer presets with undo and redo,
// the thin-layer warning, the quality switch, the energy window and the grid comparison.
#include <cmath>

#include "app/app.hpp"
#include "app/app_convergence.hpp"
#include "app/app_edit.hpp"
#include "app/app_lessons.hpp"
#include "app/app_selection.hpp"
#include "app/app_undo.hpp"
#include "app/app_wall_materials.hpp"
#include "app/app_wave_field.hpp"
#include "app/edit_commands.hpp"
#include "app/lessons_state.hpp"
#include "app/view_settings.hpp"
#include "app/wave_field_state.hpp"
#include "field2d/thin_structures.hpp"
#include "model/identifiers.hpp"
#include "model/project.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/camera_navigation.hpp"
#include "validation/failure_capture.hpp"
#include "validation/plain_run.hpp"
#include "validation/simulated_input.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Lives at file scope because the value has to survive from one frame's call to the next.
double probeMovedAt = 0.0;  // frame 197's simulated time, read by frame 198

// Gives a reference into the renderer, so a check reads the study as it stands at that moment. Ask
// again after a settings change instead of keeping a copy.
const FieldStudy& liveStudy(App& app) { return app.renderer.field.study; }

// Takes the condition that must hold, while the message describes its failure.
void check(App& app, int32_t frame, bool condition, std::string_view message) {
  dumpUiFailure(app, frame, condition, message);
}

// The solver's time need not land exactly on the requested one, so a distance under one time step
// of the current study counts as caught up, on either side. A NaN time fails the comparison.
bool caughtUpTo(App& app, double ns) {
  return std::abs(liveFieldTime(app) - ns) < double(liveStudy(app).dt);
}

// The walls, layers and objects the live study's grid cannot resolve.
int32_t unresolvedThinStructures(App& app) {
  // Measured against the grid now in force, not the resolution asked for in the settings, so the
  // count can change after a quality switch with the same walls.
  const FieldStudy& s = liveStudy(app);
  return countUnresolvedThinStructures(app.document.project,
                                       {s.cells, s.regionMin, s.regionMax, s.dx, s.dy});
}

bool waveExperiment(App& app) {
  return app.lessons.activeExperiment >= 0 && app.lessons.activeExperiment <= 3;
}

// Moves only the shown clock, which jumps at once. The time read by liveFieldTime is not touched
// here, so callers leave some frames and then test it with caughtUpTo. Playback goes off so that
// the target stays put meanwhile.
void stopClockAt(App& app, float ns) {
  app.waveField.fieldPlaying = false;
  app.waveField.fieldTime = ns;
}

void clockFrames(App& app, int32_t frame) {
  WaveFieldState& w = app.waveField;
  FieldSettings& s = app.viewSettings.fieldSettings;
  switch (frame) {
    case 114:
      // Switched one frame ahead of its check, which leaves a frame for the study to be set up.
      setContinuousField(app, true);
      break;
    case 115:
      check(app, frame, app.viewSettings.field && liveStudy(app).cells == 384,
            "Field mode did not initialize");
      stopClockAt(app, 20.0f);
      break;
    // The clock has stood at 20 ns since frame 115; the empty frames up to here are the solver's
    // time to cover that stretch.
    case 120: check(app, frame, caughtUpTo(app, 20.0), "Live field did not catch up"); break;
    case 121:
      // An exact comparison on purpose: a paused clock must not have moved at all, so being close
      // to 20 ns is not enough.
      check(app, frame, w.fieldTime == 20.0f && !w.fieldPlaying, "Field pause failed");
      break;
    // Press and release take a frame each and the result is read in a third. The step button at
    // 125 to 127 follows the same rhythm.
    case 122: pressMouseAt(app, app.mainWindow.barAnchors.restartButton); break;
    case 123: releaseMouse(app); break;
    case 124:
      // A restart has to clear both times, the shown clock and the solver's own.
      check(app, frame, w.fieldTime == 0.0f && liveFieldTime(app) == 0.0,
            "Field restart failed");
      break;
    case 125: pressMouseAt(app, app.mainWindow.barAnchors.stepButton); break;
    case 126: releaseMouse(app); break;
    case 127:
      // One step from 0 puts the clock at 1 ns and leaves playback off. The solver may still be
      // behind at this point, so it is only required not to have run past 1 ns.
      check(app, frame, w.fieldTime == 1.0f && !w.fieldPlaying && liveFieldTime(app) <= 1.0,
            "Field step failed");
      s.wavelength = 2.0f;
      break;
    case 128:
      // Frame 127 left the clock at 1 ns, so a zero here can only come from the restart that the
      // wavelength edit must cause.
      check(app, frame, w.fieldTime == 0.0f, "Wavelength edit did not restart field");
      // The contrast test needs a time other than zero: if that edit restarted the field, frame
      // 130 would read 0 instead of 2.
      w.fieldTime = 2.0f;
      break;
    case 129: s.contrast = 20.0f; break;
    case 130:
      check(app, frame, w.fieldTime == 2.0f, "Contrast edit restarted field");
      w.fieldTime = 30.0f;
      app.viewSettings.cutaway = true;
      break;
    case 139: check(app, frame, caughtUpTo(app, 30.0), "Field UI preview behind timeline"); break;
    case 141:
      setContinuousField(app, false);
      break;
    case 142:
      check(app, frame, !app.viewSettings.field && w.fieldTime == 0.0f,
            "Return to wavefront mode failed");
      break;
  }
}

// From 145 to 147 each case first checks the experiment loaded one frame earlier and then loads
// the next, in the order 0, 2, 1. Loading before checking would test the wrong scene.
void experimentFrames(App& app, int32_t frame) {
  WaveFieldState& w = app.waveField;
  Project& project = app.document.project;
  switch (frame) {
    case 144:
      loadExperiment(app, 0);
      break;
    case 145:
      check(app, frame,
            app.lessons.activeExperiment == 0 && app.viewSettings.field && waveExperiment(app) &&
                project.walls.size() == 1,
            "Wall experiment setup");
      loadExperiment(app, 2);
      break;
    case 146:
      check(app, frame, project.emitterCount() == 2 && w.playbackSpeed == 6.0f,
            "Two-source experiment setup");
      loadExperiment(app, 1);
      break;
    case 147:
      check(app, frame, project.openings.size() == 1 && project.openings[0].open,
            "Doorway experiment setup");
      stopClockAt(app, 40.0f);
      break;
    case 160:
      check(app, frame, caughtUpTo(app, 40.0), "Experiment field catchup");
      // The loop's end is put exactly where the clock stands, so the first advance of playback
      // already has to wrap.
      w.loopEnd = 40.0f;
      w.fieldTime = 40.0f;
      w.fieldPlaying = true;
      break;
    case 163:
      // Three frames after the wrap the clock must lie within the first nanosecond of the loop.
      // With a loop start of 0, a time of 0.4 passes, while 40 or more means that it ran on.
      check(app, frame, w.loopStart <= w.fieldTime && w.fieldTime < w.loopStart + 1.0f,
            "Live loop wrap failed");
      stopClockAt(app, 40.0f);
      break;
  }
}

void probeFrames(App& app, int32_t frame) {
  WaveFieldState& w = app.waveField;
  ViewSettings& view = app.viewSettings;
  switch (frame) {
    case 165:
      view.probes = view.secondProbe = true;
      view.probePoints = {glm::vec2{4.0f, 4.0f}, glm::vec2{7.0f, 4.0f}};
      w.fieldTime = 0.0f;
      // Clock and field go back together, so the trace starts with a fresh field and not with the
      // one left at 40 ns by the loop test.
      app.renderer.field.reset();
      w.fieldPlaying = true;
      w.playbackSpeed = 20.0f;
      break;
    case 195:
      captureScreenshot(app.renderer, validationPath("wave-probes.bmp"));
      // Thirty frames of fast playback must have left at least 11 samples.
      check(app, frame, w.probeTrace.size() > 10, "Probe history did not accumulate");
      w.fieldPlaying = false;
      break;
    case 196:
      check(app, frame, !w.probeTrace.empty() && std::isfinite(w.probeTrace.back().a),
            "Probe amplitude invalid");
      break;
    case 197:
      // The time is noted before the point moves, so a sample older than it belongs to the old
      // position.
      probeMovedAt = liveFieldTime(app);
      view.probePoints[0] = {3.0f, 4.0f};
      break;
    case 198:
      // With samples kept in time order, the oldest one speaks for the rest: if it is not older
      // than the move, nothing from the old position remains. The emptiness test comes first
      // because front() needs an element.
      check(app, frame,
            !w.probeTrace.empty() && w.probeTrace.front().timeNs >= probeMovedAt &&
                w.probeTracePoints[0] == view.probePoints[0],
            "Probe movement retained samples from the old position");
      w.fieldPlaying = true;
      break;
  }
}

void electromagneticFrames(App& app, int32_t frame) {
  WaveFieldState& w = app.waveField;
  ViewSettings& view = app.viewSettings;
  FieldSettings& s = view.fieldSettings;
  switch (frame) {
    case 201:
      s.electromagnetic = true;
      w.fieldPlaying = false;
      break;
    case 202:
      // Exactly one sample is expected with the field paused at 0: more would mean that the old
      // trace was kept, none that the new field was not sampled.
      check(app, frame, w.fieldTime == 0.0f && w.probeTrace.size() == 1,
            "EM mode switch did not reset");
      w.fieldTime = 40.0f;
      break;
    case 219:
      captureScreenshot(app.renderer, validationPath("em-live-ui.bmp"));
      check(app, frame, caughtUpTo(app, 40.0), "EM live catchup failed");
      check(app, frame, !w.probeTrace.empty() && std::isfinite(w.probeTrace.back().a),
            "EM probe invalid");
      break;
    case 220: s.electromagnetic = false; break;
    case 221: check(app, frame, w.fieldTime == 0.0f, "Return to scalar did not reset"); break;
  }
}

// An empty wall list leaves the selection as it was, since there is no first wall to take an id
// from.
void selectFirstWall(App& app) {
  const std::vector<Wall>& walls = app.document.project.walls;
  if (!walls.empty()) select(app, ElementKind::wall, 0, walls[0].id);
}

void layerFrames(App& app, int32_t frame) {
  WaveFieldState& w = app.waveField;
  Project& project = app.document.project;
  ViewSettings& view = app.viewSettings;
  FieldSettings& s = view.fieldSettings;
  switch (frame) {
    case 223:
      selectFirstWall(app);
      check(app, frame, !project.walls.empty(), "Assembly preset failed");
      applyAssemblyPreset(app, project.walls[0], 2);
      break;
    case 224: {
      // Counts afresh at each call, because undo and redo change the walls between the checks. The
      // wall has no layers before the preset and three after it.
      const auto layers = [&] { return project.walls[0].layers.size(); };
      check(app, frame,
            layers() == 3 && std::abs(project.walls[0].thickness - 0.25f) < 1e-6f,
            "Assembly preset failed");
      undo(app);
      check(app, frame, layers() == 0, "Assembly undo failed");
      redo(app);
      check(app, frame, layers() == 3, "Assembly redo failed");
      selectFirstWall(app);
      s.electromagnetic = true;
      view.probes = false;
      break;
    }
    // Set only now because the switch to the electromagnetic mode at 224 puts the clock back to
    // zero, as frame 202 checks.
    case 226: w.fieldTime = 40.0f; break;
    // The pointer is placed one frame before the wheel turns. Frame 245 scrolls the same amount
    // back at the same spot, so the two moves must stay equal and opposite.
    case 236: simulatedCursor = {140.0f, 600.0f}; break;
    case 237: wheelAt(app, simulatedCursor, -40.0f); break;
    case 244:
      captureScreenshot(app.renderer, validationPath("layered-ui.bmp"));
      check(app, frame, unresolvedThinStructures(app) > 0, "Thin layers not flagged");
      break;
    case 245:
      loadExperiment(app, 3);
      // Playback and resolution are written after the load, so that values set by the experiment
      // do not replace them.
      w.fieldPlaying = false;
      s.resolution = 768;
      wheelAt(app, simulatedCursor, 40.0f);
      break;
    case 247:
      check(app, frame,
            liveStudy(app).cells == 768 && view.secondProbe && app.lessons.activeExperiment == 3,
            "Layered high-quality experiment failed");
      w.fieldTime = 40.0f;
      break;
  }
}

void qualityFrames(App& app, int32_t frame) {
  WaveFieldState& w = app.waveField;
  Project& project = app.document.project;
  ViewSettings& view = app.viewSettings;
  switch (frame) {
    case 282:
      captureScreenshot(app.renderer, validationPath("quality-experiment-ui.bmp"));
      // The 768-cell grid is given 35 frames for its 40 ns, where frames 202 to 219 had 17.
      check(app, frame, caughtUpTo(app, 40.0), "High quality did not catch up");
      view.fieldSettings.resolution = 256;
      break;
    case 284:
      // The clock stood at 40 ns, so zero proves the reset, and the cell count proves that the
      // study was rebuilt and not just the setting changed.
      check(app, frame, w.fieldTime == 0.0f && liveStudy(app).cells == 256,
            "Quality switch failed to reset");
      selectFirstWall(app);
      if (!project.walls.empty()) applyAssemblyPreset(app, project.walls[0], 1);
      w.fieldTime = 0.0f;
      break;
    case 286: w.fieldTime = 40.0f; break;
    case 300:
      // The energy window is open before the clock leaves zero at 302, so the run that fills its
      // history happens while it is shown.
      w.energyDiagnosticsOpen = true;
      view.probes = false;
      w.fieldTime = 0.0f;
      break;
    case 302: w.fieldTime = 40.0f; break;
    case 308:
      captureScreenshot(app.renderer, validationPath("quality-warning-ui.bmp"));
      check(app, frame, unresolvedThinStructures(app) > 0, "Resolution overlay has no warning");
      check(app, frame, !w.energyHistory.empty(), "Energy diagnostics did not populate");
      break;
  }
}

// Asks for an ended and complete run with locations, a fit and a valid change for both carriers,
// and a finite overall change. The finite test also turns away NaN, which a flag alone would not
// show.
bool comparisonFinished(const ConvergenceState& c) {
  if (c.running || !c.complete || c.locations.empty() || c.carriers.size() != 2 ||
      c.carrierChanges.size() != 2 || !c.fits[comparisonSet(0, 1)] ||
      !c.fits[comparisonSet(1, 1)])
    return false;
  for (const ConvergenceComparison& carrier : c.carrierChanges)
    if (!carrier.valid) return false;
  return c.overallChange.valid && std::isfinite(c.overallChange.relativeL2);
}

void convergenceFrames(App& app, int32_t frame) {
  WaveFieldState& w = app.waveField;
  Project& project = app.document.project;
  FieldSettings& s = app.viewSettings.fieldSettings;
  if (frame == 310) {
    w.energyDiagnosticsOpen = false;
    // A copy of the first emitter, so whatever is not changed below stays equal. A frequency of
    // 2.4 becomes 3.0, which gives the comparison its second carrier; the new id keeps the two
    // sources apart.
    Source carrier = project.emitter(0);
    carrier.id = "convergence-carrier";
    carrier.name = "Independent carrier";
    carrier.frequency *= 1.25f;
    carrier.pos.x += 1.0f;
    carrier.power -= 3.0f;
    carrier.fieldPhase = 37.0f;
    project.extraSources.push_back(carrier);
    // The edit is announced and both field settings are written before the comparison begins, so
    // that it starts from the project with two carriers.
    changed(app);
    s.independentFrequencies = true;
    s.selectedOnly = false;
    beginConvergence(app);
    check(app, frame, w.convergence.running, "Convergence comparison did not start");
  } else if (frame == 440) {
    // Nothing holds the frame count for this job: it has the 130 frames since 310 and must have
    // ended by now.
    captureScreenshot(app.renderer, validationPath("convergence-ui.bmp"));
    check(app, frame, comparisonFinished(w.convergence),
          "Convergence comparison did not finish");
  }
}

}  // namespace

// The limits are tested in rising order, so a function sees only frames above the limit before it:
// 165 fails the test for 163 and reaches probeFrames. A new case has to go into the function whose
// range covers its number, or it is never reached. The chapters also build on each other's state,
// such as the loaded experiment and the probes, so they cannot run in another order.
void driveLiveFieldChapter(App& app, int32_t frame) {
  if (frame <= 142) return clockFrames(app, frame);
  if (frame <= 163) return experimentFrames(app, frame);
  if (frame <= 198) return probeFrames(app, frame);
  if (frame <= 221) return electromagneticFrames(app, frame);
  if (frame <= 247) return layerFrames(app, frame);
  if (frame <= 308) return qualityFrames(app, frame);
  convergenceFrames(app, frame);
}

}  // namespace pelk
