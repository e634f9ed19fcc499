// "--ui-test-guided" and "--ui-test-guided-complete", frames 1900 to 1914: a square study area
// drawn with the mouse on two small objects, the guide's refusals of an interior transmitter, an
// adjacent wall and a half-wave dipole, then the run: kept going with the guide closed, shown
// again and cancelled, or (with "-complete") solved to convergence and opened as a quick preview
// in split view.
#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_edit.hpp"
#include "app/app_guided_field.hpp"
#include "app/command_line.hpp"
#include "app/edit_commands.hpp"
#include "app/guided_field_commands.hpp"
#include "app/guided_field_state.hpp"
#include "app/local_volume_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "studies/exchange_jobs.hpp"
#include "studies/full_field_exchange.hpp"
#include "validation/coupled_study_steps.hpp"
#include "validation/failure_capture.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Both endings of the run put this text before their own, so it has to match what
// checkDrawnAreaAndRefusals tests at frame 1906, which both of them pass through.
constexpr const char* kIntro =
    "Drawn study area; no geometry edits; two automatic material regions; unsupported antenna, "
    "adjacent wall, interior source rejected; ";

// Lives outside guidedStep because the wait at frame 1910 spans many calls of it.
FrameHold runHold;

// Limits the held loop to about ten frames a second while a worker is busy.
constexpr std::chrono::milliseconds kWorkerPollInterval{100};

Project twoObjectFixture() {
  Project p;
  p.name = "Guided two-object study";
  Source& tx = p.primarySource;
  // The source stands at x = -2, outside the square drawn later from -0.3 to 1.3, so the unchanged
  // fixture is one the guide can accept.
  tx.pos = {-2.0f, 0.0f};
  tx.height = 0.1f;
  tx.frequency = 2.4f;
  tx.antennaAzimuth = 90.0f;
  tx.antennaElevation = 0.0f;
  tx.halfWaveDipole = false;
  // The offset of -0.03125 is half the size of 0.0625, which centres the two objects on (0, 0) and
  // (1, 0). Both fit inside the drawn square.
  for (int i = 0; i < 2; ++i)
    p.furniture.push_back(lossySpecimen("guide-" + std::to_string(i), "Small dielectric object",
                                        {float(i) - 0.03125f, -0.03125f}, 0.0625f, 0.125f));
  return p;
}

// True when the preflight refused the set-up as it stands.
bool preflightRefuses(App& app) {
  // The settings are thrown away, as only the exception matters here. Any std::exception counts as
  // a refusal, whatever its reason, so a caller must start from a set-up that has passed the
  // preflight and change one thing at a time.
  std::vector<VolumeStudySettings> settings;
  try {
    guidedFieldPreflight(app, settings);
  } catch (const std::exception&) {
    return true;
  }
  return false;
}

// First proves that the drawn set-up is accepted, then makes three single changes that must be
// refused. Each change is undone before the next one, because a leftover would make the later
// refusals pass for the wrong reason and would also reach the run started at frame 1908.
void checkDrawnAreaAndRefusals(App& app, std::int32_t frame) {
  const GuidedFieldState& g = app.guidedField;
  Project& p = app.document.project;
  // The drag goes from -0.3 to 1.3, so the expected width is 1.6; the margin of 0.01 allows for
  // the trip through screen coordinates.
  dumpUiFailure(app, frame, g.hasArea && !g.drawing && std::fabs(g.high.x - g.low.x - 1.6f) < 0.01f,
                "Guide did not draw the square study area");
  dumpUiFailure(app, frame, p.furniture.size() == 2 && p.walls.empty(),
                "Guide drawing edited architecture");
  std::vector<VolumeStudySettings> settings;
  std::vector<HybridRegion> regions;
  try {
    regions = guidedFieldPreflight(app, settings);
  } catch (const std::exception& refusal) {
    // Reports the preflight's own message, which says why the guide refused, before the count
    // check below could give a vaguer one.
    dumpUiFailure(app, frame, false, refusal.what());
  }
  dumpUiFailure(app, frame, regions.size() == 2 && settings.size() == 2,
                "Automatic guide did not plan two objects");

  // p is the live document, so the position has to be kept and put back by hand; these edits go
  // through no undo step.
  const PlanPoint kept = p.primarySource.pos;
  // The origin is the centre of the first object.
  p.primarySource.pos = {0.0f, 0.0f};
  dumpUiFailure(app, frame, preflightRefuses(app),
                "Guide accepted a transmitter inside a material region");
  p.primarySource.pos = kept;

  Wall wall;
  wall.id = "excluded-wall";
  // The wall runs along x = 0 from y = -1 to 1, while the square begins at y = -0.3. Part of it
  // lies inside the area and part outside, so the guide has to refuse instead of cutting it at the
  // edge.
  wall.a = {0.0f, -1.0f};
  wall.b = {0.0f, 1.0f};
  wall.thickness = 0.08f;
  wall.height = 2.0f;
  wall.material = 0;
  wall.continuousAssembly = wall.rfOpaqueScreen = false;
  wall.assemblyPriority = 1;
  p.walls.push_back(wall);
  dumpUiFailure(app, frame, preflightRefuses(app), "Guide silently cropped an adjacent wall");
  // Clearing the list restores the fixture, which has no walls, as checked above.
  p.walls.clear();

  p.primarySource.halfWaveDipole = true;
  dumpUiFailure(app, frame, preflightRefuses(app),
                "Guide silently changed unsupported antenna physics");
  p.primarySource.halfWaveDipole = false;
}

// Runs once the held run has ended. The slice is checked first because the later checks read its
// wavelength, side and layers, and the guide's status is the failure text since it can tell why no
// slice came out.
void checkCompletedResult(App& app, std::int32_t frame) {
  const LocalVolumeState& v = app.localVolume;
  const GuidedFieldState& g = app.guidedField;
  dumpUiFailure(app, frame, v.slice.has_value(), g.status);
  dumpUiFailure(app, frame,
                v.exchangeStudy.exchange->converged && app.mainWindow.viewMode == ViewMode::split &&
                    !g.open && !app.waveField.combinedFieldOpen,
                "Guide did not open the completed result");
  // A quick preview is one plane, its samples as close together as the waves need.
  const GuidedSampling sampling = guidedSampling(g, v.slice->wavelength);
  dumpUiFailure(app, frame,
                sampling.waves && v.slice->side == sampling.side && v.slice->layers == 1 &&
                    v.slice->phaseResolved(),
                "Quick preview settings not applied");
  // The expected component goes with the orientation given to the source in twoObjectFixture, so
  // the two have to be changed together.
  dumpUiFailure(app, frame, v.sliceSettings.component == FieldComponent::ey,
                "Guide did not choose the transmitter's dominant electric component");
}

}  // namespace

// Tells whether the current stage is waiting for background work. A pending task counts until its
// result is collected, even if it has finished. In the solving stage the answer is false between
// tasks, so holdGuidedRun does not sleep while there are solver steps to run.
bool guidedWorkerBusy(App& app) {
  const GuidedFieldState& g = app.guidedField;
  const LocalVolumeState& v = app.localVolume;
  const FullFieldExchange& x = *v.exchangeStudy.exchange;
  switch (g.stage) {
    case GuideStage::preparingObjects:
      return g.build.valid();
    case GuideStage::solving:
      return x.pendingStart.valid() || x.pendingFit.valid() || x.pendingRegion.valid();
    case GuideStage::sampling:
      return v.sliceJob->active();
    case GuideStage::idle:
      break;
  }
  return false;
}

// Returns true while the guided run is still active; the caller must then leave its step without
// reading results. The time limit comes from the validation settings, and the message is the one
// for a run that exceeds it.
bool holdGuidedRun(App& app, FrameHold& hold, std::int32_t& frame, std::string_view message) {
  GuidedFieldState& g = app.guidedField;
  FullFieldExchange& exchange = *app.localVolume.exchangeStudy.exchange;
  // The guide's own driver runs inside the frame; the run adds solver steps between frames.
  if (g.stage == GuideStage::solving && exchange.active()) exchange.tick(113);
  const bool held = holdFrame(hold, frame, guidedFieldActive(app),
                              validationSettings().holdLimitSeconds, message);
  // While a worker builds or solves, the held frames only poll it: drawn at the display's rate
  // on a software device they would take most of the cores from the solve.
  if (held && guidedWorkerBusy(app))
    std::this_thread::sleep_for(kWorkerPollInterval);
  return held;
}

// The frame number is the script: input goes in on one frame and its effect is checked on a later
// one, after the interface has handled it. The cases leave with break, never with return, so that
// endInputStep closes what beginInputStep opened.
void guidedStep(App& app, const StartupOptions& options, std::int32_t& frame) {
  const bool complete = options.has("--ui-test-guided-complete");
  GuidedFieldState& g = app.guidedField;
  beginInputStep(app);
  switch (frame) {
    case 1900:
      app.document.project = twoObjectFixture();
      changed(app);
      app.waveField.fieldPlaying = false;
      app.viewSettings.field = false;
      openGuide(app);
      // A pending fit request would replace the zoom and pan set below.
      app.plan.fitPlanRequested = false;
      app.plan.planZoom = 260.0f;
      app.plan.planPan = {400.0f, 130.0f};
      g.quality = GuideDetail::quickPreview;
      g.base = 0.1f;
      g.resultView = ViewMode::split;
      break;
    case 1902:
      pressMouseAt(app, g.drawButtonPoint);
      break;
    case 1903:
      releaseMouse(app);
      break;
    case 1904:
      dumpUiFailure(app, frame, g.drawing, "Guide draw-area button failed");
      pressMouseAt(app, planToScreen(app, {-0.3f, -0.3f}));
      break;
    case 1905:
      // The cursor moves to the far corner and the button is released in the same step, which ends
      // the area drag begun on frame 1904.
      simulatedCursor = planToScreen(app, {1.3f, 1.3f});
      releaseMouse(app);
      break;
    case 1906:
      checkDrawnAreaAndRefusals(app, frame);
      break;
    case 1908:
      // Starts one frame after guidedAfterFrame has taken the set-up picture at 1907, so that
      // picture shows the guide before the run.
      startGuidedField(app);
      dumpUiFailure(app, frame, guidedFieldActive(app), g.status);
      break;
    case 1910:
      if (complete) {
        // While the run is held this case is entered again and again, and the result is checked
        // once, after the hold ends.
        if (holdGuidedRun(app, runHold, frame, "The guided study did not end")) break;
        checkCompletedResult(app, frame);
      } else {
        dumpUiFailure(app, frame, guidedFieldActive(app), g.status);
        g.open = false;
        // Drives the guide by hand with its window closed, proving within one frame that the run
        // does not depend on the window being open.
        tickGuidedField(app);
        dumpUiFailure(app, frame, guidedFieldActive(app), "Closing guide stopped its run");
        openGuide(app);
        dumpUiFailure(app, frame, g.open && guidedFieldActive(app), "Guide did not reopen on its run");
        cancelGuidedField(app);
        // The guide's own state is not enough: the exchange solver and the slice job must have
        // stopped as well.
        dumpUiFailure(
            app, frame,
            !guidedFieldActive(app) && !exchangeBusy(app) && !app.localVolume.sliceJob->active(),
            "Cancelling guide left work active");
      }
      break;
    case 1912: {
      const LocalVolumeState& v = app.localVolume;
      // The slice is read only in the complete branch, since a cancelled run need not have one.
      const std::string text =
          complete ? fmt::format(
                         "{}converged {} iterations; {}/{} samples; automatic split-view "
                         "result.\n",
                         kIntro, v.exchangeStudy.exchange->iteration, v.slice->resolved,
                         v.slice->fields.size())
                   : fmt::format("{}run kept with the guide closed, cancel passed.\n", kIntro);
      if (complete) {
        writeResultFile("guided-complete.txt", text);
        printSummaryLine("PASS: " + text);
      } else {
        writeSummaryFile("guided-ui.txt", text);
      }
      break;
    }
    default:
      break;
  }
  endInputStep(app);
}

// Pictures are taken after drawing, on frames without a script step: 1907 shows the accepted
// set-up, and 1911 follows the end of the step at 1910.
void guidedAfterFrame(App& app, const StartupOptions& options, std::int32_t frame) {
  if (frame == 1907) captureScreenshot(app.renderer, validationPath("guided-setup.bmp"));
  if (frame == 1911)
    captureScreenshot(app.renderer, validationPath(
        options.has("--ui-test-guided-complete") ? "guided-result.bmp" : "guided-cancelled.bmp"));
}

}  // namespace pelk
