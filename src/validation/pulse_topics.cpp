// "--ui-test-pulse-sampling", frames 1280 to 1286: a pulsed emitter pauses and clears the 2D
// field until its resolution covers the pulse bandwidth; the 3D editor refuses an
// under-resolved pulse and accepts it at the resolution it asks for.
// "--ui-test-pulse-domain", frames 1290 to 1295: the pulse boundary comparison over domain sizes
// converges, can be cancelled and explains a refused short observation.
// "--ui-test-pulse-limits", frames 1300 to 1310: the absorber-thickness and observation-time
// comparisons converge, the report is written, the late window is not carried over, and a
// structure across the domain boundary is reported as cropped and refused by the domain size.
#include <cmath>
#include <filesystem>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_volume_accuracy.hpp"
#include "app/edit_commands.hpp"
#include "app/local_volume_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "field2d/convergence_study.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "solver/pulse_comparison_report.hpp"
#include "validation/failure_capture.hpp"
#include "validation/plain_run.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"
#include "validation/volume_topic_fixtures.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

// Shared by the domain and limits chapters: frames 1291, 1301, 1303 and 1306 wait on it through
// holdWhileComparing, because a comparison outlasts the frame that starts it.
FrameHold pulseHold;

const FieldStudy& mainStudy(App& app) { return app.renderer.field.study; }

PulseComparison& comparison(App& app) {
  return app.localVolume.accuracy.pulseComparison;
}
const std::string& pulseStatus(App& app) {
  return app.localVolume.accuracy.pulseStatus;
}

// The pulse chapters' study record: the whole record at 96 cells over 0.4 m, then the chapter's
// grid.
void writePulseSettings(App& app, int32_t resolution, float span, float radius, bool cpml) {
  writeStudySettings(app, 96, 0.4f, 0.01f, false);
  writeStudySettings(app, resolution, span, radius, cpml);
}

// Starts the comparison on its own: the status a refusal leaves is this call's.
void beginComparison(App& app) {
  app.localVolume.accuracy.pulseStatus.clear();
  beginVolumeTransient(app);
}

bool comparing(App& app) { return volumeTransientRunning(app.localVolume); }

// Neither running nor finished, the state expected after a cancel and after a refusal. A finished
// result left over from an earlier comparison would also fail this, so the checks prove that a new
// start drops the old result.
bool idle(App& app) { return !comparing(app) && !comparison(app).complete; }

// Strict, so that NaN fails as well.
bool converged(App& app) { return comparison(app).comparisons[1].aggregate < 0.01; }

// True while the comparison still runs. Callers must then return before their checks, which would
// otherwise read a half-finished result. A run that stopped with an error also ends the hold, so
// callers test complete afterwards.
bool holdWhileComparing(App& app, std::int32_t& frame) {
  return holdFrame(pulseHold, frame, comparing(app), kDefaultHoldLimitSeconds,
                   "The pulse comparison did not finish");
}

void pulseSamplingFixture(App& app) {
  useDefaultProject(app);
  placeEmitter(app, {5.0f, 4.0f}, 1.0f, 2.4f);
  // Zero cycles make the source continuous, so frame 1281 can demand a resolved field at 192
  // cells. The pulse set at 1282 is then the only change that can make the same grid too coarse.
  app.document.project.primarySource.fieldPulseCycles = 0.0f;
  app.viewSettings.field = true;
  FieldSettings& f = app.viewSettings.fieldSettings;
  // Back to the defaults first, so that settings left by earlier steps cannot influence the
  // resolution checks.
  f = FieldSettings{};
  f.physicalFrequency = true;
  f.physicalSpan = 0.1f;
  f.resolution = 192;
  app.mainWindow.viewMode = ViewMode::plan;
  app.waveField.fieldPlaying = false;
}

// A 2D edit is judged one case later, once the frame in between has acted on it. The 3D builds run
// at once through buildVolumeNow and are judged in the same case.
void pulseSamplingFrame(App& app, std::int32_t frame) {
  LocalVolumeState& v = app.localVolume;
  switch (frame) {
    case 1280:
      pulseSamplingFixture(app);
      changed(app);
      break;
    case 1281:
      dumpUiFailure(app, frame, mainStudy(app).bandwidthResolved, "CW fixture should resolve");
      app.waveField.fieldTime = 0.5f;
      app.waveField.fieldPlaying = true;
      break;
    case 1282:
      // The clock must have left zero here, otherwise the zero demanded at 1283 would not prove a
      // reset.
      dumpUiFailure(app, frame, liveFieldTime(app) > 0.0, "CW fixture did not advance");
      app.document.project.primarySource.fieldPulseCycles = 1.0f;
      changed(app);
      break;
    case 1283:
      // All four signs must appear together: playback stopped, bandwidth reported as unresolved,
      // no source left in the study and the clock back at zero.
      dumpUiFailure(app, frame,
                    !app.waveField.fieldPlaying && !mainStudy(app).bandwidthResolved &&
                        mainStudy(app).sources.empty() && liveFieldTime(app) == 0.0,
                    "Under-resolved pulse did not pause and clear source");
      dumpUiFailure(app, frame, fieldScalarStateCleared(app), "Pulse edit retained stale history");
      // Uses the cell count the study itself asks for instead of a fixed number, so that 1284
      // proves the advice is sufficient.
      app.viewSettings.fieldSettings.resolution = mainStudy(app).bandwidthCells;
      break;
    case 1284:
      dumpUiFailure(app, frame, mainStudy(app).bandwidthResolved && !mainStudy(app).sources.empty(),
                    "Pulse refinement did not restore source");
      // 32 cells over 0.2 m give 6.25 mm a cell, too coarse for the one-cycle pulse still set on
      // the emitter.
      writePulseSettings(app, 32, 0.2f, 0.01f, false);
      buildVolumeNow(app);
      // Asks for the unresolved flag as well as the missing build, so that a build failing for
      // another reason does not pass as the refusal.
      dumpUiFailure(app, frame, !v.ready && !v.scene.wavelengthResolved,
                    "3D editor accepted under-resolved pulse");
      app.volumeSettings.resolution = int32_t(v.scene.neededResolution);
      buildVolumeNow(app);
      // The pulsed flag rules out a build that succeeded by treating the source as continuous.
      dumpUiFailure(app, frame, v.ready && v.scene.pulsed, "3D editor failed pulse refinement");
      // The refined field has to run before 1285 can judge whether it stayed finite. Playback is
      // cleared after the steps so that it does not go on by itself.
      stepLiveField(app, 128);
      v.playing = false;
      break;
    case 1285:
      dumpUiFailure(app, frame, liveFieldFinite(app), "Refined pulse diverged");
      captureScreenshot(app.renderer, validationPath("pulse-sampling-ui.bmp"));
      break;
    default: break;
  }
}

// The domain and limits fixtures: a two-cycle pulse at 1 GHz at the origin, the 2D field
// stopped, a 64-cell study over 0.3 m with the convolutional absorber.
void pulseStudyFixture(App& app, float emitterHeight, PulseComparisonMode mode) {
  useDefaultProject(app);
  placeEmitter(app, {0.0f, 0.0f}, emitterHeight, 1.0f);
  app.document.project.primarySource.fieldPulseCycles = 2.0f;
  stop2DField(app);
  writePulseSettings(app, 64, 0.3f, 0.008f, true);
  // Long enough for the comparisons to start. Frame 1293 lowers it to 0.5 to provoke the refusal.
  app.localVolume.accuracy.pulseObservation = 4.0f;
  app.localVolume.accuracy.pulseKind = mode;
  // Announced last, when the emitter, the study record and the comparison kind are all in place.
  changed(app);
}

// Build, 128 steps of the live field, then the comparison, which must start.
void buildAndCompare(App& app, std::int32_t frame, const char* buildFailed) {
  buildVolumeNow(app);
  dumpUiFailure(app, frame, app.localVolume.ready, buildFailed);
  stepLiveField(app, 128);
  // Whether it started is left to the callers, which test comparing() straight afterwards with
  // their own message.
  beginComparison(app);
}

void pulseDomainFrame(App& app, std::int32_t& frame) {
  switch (frame) {
    case 1290:
      pulseStudyFixture(app, 1.0f, PulseComparisonMode::DomainSize);
      buildAndCompare(app, frame, "Pulse domain editor fixture failed");
      dumpUiFailure(app, frame, comparing(app),
                    "Pulse comparison did not start: " + pulseStatus(app));
      break;
    case 1291:
      if (holdWhileComparing(app, frame)) return;
      // The hold also ends when a run fails, so complete is tested before the aggregate, and the
      // status text is added to the message to give the cause.
      dumpUiFailure(app, frame, comparison(app).complete && converged(app),
                    "Pulse boundary workflow failed: " + pulseStatus(app));
      break;
    case 1292:
      captureScreenshot(app.renderer, validationPath("pulse-domain-ui.bmp"));
      // Started and cancelled within one frame, so the run has no chance to finish. The result of
      // 1291 must be gone as well for idle() to hold.
      beginComparison(app);
      comparison(app).cancel();
      dumpUiFailure(app, frame, idle(app), "Pulse comparison cancel failed");
      break;
    case 1293:
      // Only the observation changes, from 4 to 0.5, so the refusal can be put down to it.
      // beginComparison empties the status first, which means the text found here was written by
      // this attempt.
      app.localVolume.accuracy.pulseObservation = 0.5f;
      beginComparison(app);
      dumpUiFailure(app, frame, idle(app) && !pulseStatus(app).empty(),
                    "Short pulse observation did not explain refusal");
      break;
    default: break;
  }
}

// While the comparison runs, its batch's figures count the cropped structures.
bool oneCropped(App& app) {
  // Exactly one: the crossing wall must be counted, and nothing else with it. Frame 1305 takes the
  // first branch while the run is going, frame 1306 the second on the finished result.
  return (comparing(app) ? std::size_t(volumeTransientFigures(app.localVolume).first)
                         : comparison(app).clippedEntities.size()) == 1;
}

void pulseLimitsFrame(App& app, std::int32_t& frame) {
  // A reference to the live record, so checks made after beginComparison in the same case already
  // see the new run.
  PulseComparison& c = comparison(app);
  switch (frame) {
    case 1300:
      pulseStudyFixture(app, 0.1f, PulseComparisonMode::AbsorberThickness);
      buildAndCompare(app, frame, "Pulse limits editor fixture failed");
      dumpUiFailure(app, frame, comparing(app), "Thickness comparison did not start");
      break;
    case 1301: {
      if (holdWhileComparing(app, frame)) return;
      dumpUiFailure(app, frame,
                    c.complete && c.mode == PulseComparisonMode::AbsorberThickness && converged(app),
                    "Thickness comparison failed: " + pulseStatus(app));
      const std::filesystem::path report = validationPath("pulse-editor-report.json");
      reportJson(c, report);
      dumpUiFailure(app, frame, std::filesystem::exists(report), "Editor report missing");
      break;
    }
    case 1302:
      // The thickness comparison must leave a late window here, or the zero expected at 1304 would
      // prove nothing about clearing it.
      dumpUiFailure(app, frame, c.lateStart > 0.0 && std::isfinite(c.lateComparisons[1].aggregate),
                    "Missing late-window result");
      captureScreenshot(app.renderer, validationPath("pulse-thickness-ui.bmp"));
      app.localVolume.accuracy.pulseKind = PulseComparisonMode::ObservationTime;
      beginComparison(app);
      dumpUiFailure(app, frame, comparing(app), "Time comparison did not start");
      break;
    case 1303:
      if (holdWhileComparing(app, frame)) return;
      // The mode is checked too, so the finished thickness result from 1301 cannot be taken for
      // this one.
      dumpUiFailure(app, frame,
                    c.complete && c.mode == PulseComparisonMode::ObservationTime && converged(app),
                    "Time comparison failed: " + pulseStatus(app));
      break;
    case 1304:
      dumpUiFailure(app, frame, c.lateStart == 0.0,
                    "Time comparison retained stale late-window results");
      captureScreenshot(app.renderer, validationPath("pulse-time-ui.bmp"));
      beginComparison(app);
      c.cancel();
      dumpUiFailure(app, frame, idle(app), "Time comparison cancellation failed");
      break;
    case 1305:
      // The wall is 0.6 m long and the study spans 0.3 m, so it cannot fit inside the domain and
      // has to be cropped.
      app.document.project.walls.push_back(fixtureWall("crossing", {0.095f, -0.3f}, {0.095f, 0.3f},
                                                     0.03f, 0.4f, 0, {plainLayer(0.03f, 2.0f)}));
      changed(app);
      buildAndCompare(app, frame, "Cropped pulse preview failed");
      // Read while the comparison is still running: the cropping must be reported from the start
      // and not only with the result.
      dumpUiFailure(app, frame, comparing(app) && oneCropped(app), "Cropped time warning missing");
      break;
    case 1306:
      if (holdWhileComparing(app, frame)) return;
      dumpUiFailure(app, frame, c.complete && oneCropped(app),
                    "Cropped time comparison failed: " + pulseStatus(app));
      break;
    case 1307:
      captureScreenshot(app.renderer, validationPath("pulse-cropped-ui.bmp"));
      // The same wall that the time comparison merely reported must stop this kind. The text is
      // searched for the reason, since idle() alone would also accept a refusal on other grounds.
      app.localVolume.accuracy.pulseKind = PulseComparisonMode::DomainSize;
      beginComparison(app);
      dumpUiFailure(app, frame, idle(app) && contains(pulseStatus(app), "crosses"),
                    "Cropped domain guard missing");
      break;
    default: break;
  }
}

}  // namespace

// The frame goes on by value: this chapter waits for nothing and so never holds a frame back,
// unlike the other two.
void pulseSamplingStep(App& app, const StartupOptions&, std::int32_t& frame) {
  pulseSamplingFrame(app, frame);
}
void pulseSamplingAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  // The last case is 1285, so this frame has no work of its own and the line comes after all the
  // checks.
  if (frame == 1286)
    printSummaryLine("PASS: pulse sampling: 2D pause and refinement, 3D refusal and refinement.\n");
}

void pulseDomainStep(App& app, const StartupOptions&, std::int32_t& frame) {
  pulseDomainFrame(app, frame);
}
void pulseDomainAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  if (frame == 1295)
    printSummaryLine("PASS: pulse domain comparison: converged, cancelled, short observation "
                     "refused.\n");
}

void pulseLimitsStep(App& app, const StartupOptions&, std::int32_t& frame) {
  pulseLimitsFrame(app, frame);
}
void pulseLimitsAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  // The cases end at 1307; the frames up to this one do nothing.
  if (frame == 1310)
    printSummaryLine("PASS: pulse limits: absorber thickness and observation time converged, "
                     "report written, cropped structure reported and refused.\n");
}

}  // namespace pelk
