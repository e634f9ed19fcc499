// "--ui-test-exchange", frames 1600 to 1620: two regions saved through the "Save local region"
// button (an overlapping second save and a stale region refused), the "Solve coupled regions"
// button that starts the exchange and excludes the other studies, closing the window that
// cancels it and a new start.
// "--ui-test-exchange-complete", frames 1600 to 1634: the same up to the solve, which then
// converges; the coupled receiver and the energy audit through their buttons; the combined-field
// slice with resolved and masked samples in 2D and 3D in its three displays; a changed
// transmitter that makes the snapshot and the slice stale; a restart cancelled on close.
#include <fmt/format.h>

#include <exception>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_convergence.hpp"
#include "app/app_coupled_regions.hpp"
#include "app/app_edit.hpp"
#include "app/app_exchange_slice.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_volume_exchange.hpp"
#include "app/app_volume_scattering.hpp"
#include "app/app_volume_wavefront.hpp"
#include "app/command_line.hpp"
#include "app/edit_commands.hpp"
#include "app/local_volume_state.hpp"
#include "app/view_commands.hpp"
#include "app/view_mode.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "studies/curved_illumination.hpp"
#include "studies/exchange_jobs.hpp"
#include "studies/full_field_exchange.hpp"
#include "studies/scattering_study.hpp"
#include "validation/coupled_field_topics.hpp"
#include "validation/coupled_study_steps.hpp"
#include "validation/failure_capture.hpp"
#include "validation/simulated_input.hpp"
#include "validation/validation_run.hpp"
#include "validation/volume_chapter_steps.hpp"
#include "validation/volume_topic_fixtures.hpp"

namespace pelk {
namespace {

constexpr uint32_t kExchangeSteps = 113;
// A side of 32 makes 32 * 32 = 1024 samples. The report written at frame 1623 spells out 1024 in
// its text, so a new side has to be changed there too.
constexpr int32_t kSliceSide = 32;
constexpr uint64_t kSliceSamples = kSliceSide * kSliceSide;

// One hold serves every wait of the topic in turn: the ready scene, the solve, the audit and the
// slice.
FrameHold exchangeHold;

// The buttons of the coupled-region section, in the order it records them.
enum ExchangeButton { kSave = 0, kSolve = 1, kEvaluate = 2, kAudit = 3 };

// Builds two specimens exactly 1 m apart in x, at -0.03125 and 0.96875. Frame 1604 moves the
// primary source to x = 1 for the second one, so that the two saved regions do not overlap.
void exchangeFixture(App& app) {
  useDefaultProject(app);
  Project& project = app.document.project;
  project.name = "Coupled regions lifecycle";
  placeEmitter(app, {0.0f, 0.0f}, 0.1f, 2.4f);
  addRemoteCopy(app, "exchange-source", "External dipole", {-2.0f, 0.0f});
  app.localVolume.curvedStudy.panel.curvedTransmitter = 1;
  for (int i = 0; i < 2; ++i)
    project.furniture.push_back(lossySpecimen(fmt::format("exchange-{}", i), "Lossy object",
                                              {float(i) - 0.03125f, -0.03125f}, 0.0625f, 0.125f));
  writeCoupledSettings(app, 129, 0.5f, true);
  stop2DField(app);
}

// Asked again ahead of the clicks, because they aim at the points the section records for its
// buttons.
void askForSection(LocalVolumeState& v) { v.exchangeStudy.scrollToControls = true; }

// Called on every frame of its stage, not just on the click's own; clickAt compares the current
// frame with the first frame of the click. The button's value is the index into buttonPoints.
void clickButton(App& app, std::int32_t frame, std::int32_t first, ExchangeButton button) {
  clickAt(app, frame, first, app.localVolume.exchangeStudy.buttonPoints[button]);
}

// The check reports a refusal by throwing, so an exception means true here. Its text is dropped,
// and any std::exception counts as a refusal.
bool regionsRefuseTransmitterEdit(App& app) {
  try {
    validateExchangeRegions(app.localVolume, app.document, true);
  } catch (const std::exception&) {
    return true;
  }
  return false;
}

// Frames 1600 to 1611: the regions saved and the solve started, as both variants share them.
bool regionFrames(App& app, std::int32_t& frame) {
  LocalVolumeState& v = app.localVolume;
  Project& project = app.document.project;
  // The clicks are offered before the switch so that they also run on frames without a case. Each
  // result is checked two frames after its click starts: 1602 at 1604, 1606 at 1608 and 1610 at
  // 1612.
  clickButton(app, frame, 1602, kSave);
  clickButton(app, frame, 1606, kSave);
  clickButton(app, frame, 1610, kSolve);
  switch (frame) {
    case 1600:
      exchangeFixture(app);
      changed(app);
      beginVolumeStudy(app);
      v.exchangeStudy.revealControls = true;
      askForSection(v);
      return true;
    case 1601:
    // Waits for the scene before the save click that starts on the next frame.
    case 1605: holdForReadyScene(app, exchangeHold, frame, ""); return true;
    case 1604:
      dumpUiFailure(app, frame, v.exchangeStudy.regions.size() == 1, v.exchangeStudy.status);
      // Saves the same volume again by a direct call; the count must stay at 1, which shows that
      // the overlap was refused.
      keepExchangeRegion(app);
      dumpUiFailure(app, frame, v.exchangeStudy.regions.size() == 1, "Overlapping volume accepted");
      // Moves on to the second specimen and restarts the volume study there, so that the next save
      // covers new ground.
      project.primarySource.pos = {1.0f, 0.0f};
      changed(app);
      beginVolumeStudy(app);
      askForSection(v);
      return true;
    case 1608:
      dumpUiFailure(app, frame, v.exchangeStudy.regions.size() == 2, v.exchangeStudy.status);
      // Edits the first object after its region was saved, so the exchange must not start. The
      // value is put back to 3 before the solve click, which needs both regions to match the
      // project again.
      project.furniture[0].epsilon = 4.0f;
      beginVolumeExchange(app);
      dumpUiFailure(app, frame, !v.exchangeStudy.exchange->active(), "Stale region accepted");
      project.furniture[0].epsilon = 3.0f;
      askForSection(v);
      return true;
    // True means that the frame belongs to this stage. Frames up to 1611 without a case only carry
    // clicks; from 1612 on, exchangeStep chooses the next stage.
    default: return frame < 1612;
  }
}

// The solve's frame: while it runs the shared studies refuse; the complete variant steps it.
void solveFrame(App& app, std::int32_t& frame, bool complete) {
  LocalVolumeState& v = app.localVolume;
  // The complete variant enters this frame again after each batch of steps. Completion is tested
  // first, because the checks below expect an exchange that is still active; this last pass
  // returns without a hold and so lets the frame advance.
  if (complete && v.exchangeStudy.exchange->complete) {
    dumpUiFailure(app, frame, v.exchangeStudy.exchange->converged, v.exchangeStudy.status);
    // Places the receiver before the evaluate click of frame 1615 asks for the field there.
    moveReceiverTo(app, {0.3f, 0.3f}, 0.1f);
    askForSection(v);
    return;
  }
  dumpUiFailure(app, frame, v.exchangeStudy.exchange->active(), v.exchangeStudy.status);
  // Each of the three other studies is started while the exchange runs and must stay idle. In the
  // complete variant this is repeated on every held pass.
  beginVolumeWavefront(app);
  dumpUiFailure(app, frame, !v.curvedStudy.study->running, "Concurrent curved study accepted");
  beginVolumeScattering(app, false, -1);
  dumpUiFailure(app, frame, !v.scattering->active(), "Concurrent scattering accepted");
  beginConvergence(app);
  dumpUiFailure(app, frame, !app.waveField.convergence.running, "Concurrent convergence accepted");
  askForSection(v);
  // The plain variant leaves the exchange active, so that closing the window at frame 1615 has
  // something to cancel.
  if (!complete) return;
  // Advances the solve by one batch, then holds the frame for the next pass.
  v.exchangeStudy.exchange->tick(kExchangeSteps);
  paceStudyFrame(app);
  holdWhileSolving(exchangeHold, frame, true, "The coupled-region solve");
}

void plainFrame(App& app, std::int32_t frame) {
  LocalVolumeState& v = app.localVolume;
  // Closes the window two frames before the check, which gives the program time to cancel the
  // exchange.
  if (frame == 1615) app.local3DOpen = false;
  if (frame != 1617) return;
  // Both halves are needed: nothing may still be running, and no finished result may be left from
  // the cancelled solve.
  dumpUiFailure(app, frame, !exchangeBusy(app) && !v.exchangeStudy.exchange->complete,
                "Closing retained coupled work");
  app.local3DOpen = true;
  beginVolumeExchange(app);
  dumpUiFailure(app, frame, v.exchangeStudy.exchange->active(),
                "Restart after cancellation failed");
  // Drops the restarted exchange, which was needed only to show that it starts.
  v.exchangeStudy.exchange->reset();
  writeResultFile("exchange-ui.txt",
                  "Saved two regions through UI; overlap/stale geometry refused; solve button, "
                  "shared-job exclusion, close cancellation and restart passed.\n");
}

void screenshot(App& app, const char* name) {
  captureScreenshot(app.renderer, validationPath(name));
}

void completeFrame(App& app, std::int32_t& frame) {
  LocalVolumeState& v = app.localVolume;
  ExchangeSliceSettings& s = v.sliceSettings;
  // As in regionFrames, each click is checked two frames after it starts: the receiver field at
  // 1617 and the audit at 1621.
  clickButton(app, frame, 1615, kEvaluate);
  clickButton(app, frame, 1619, kAudit);
  switch (frame) {
    case 1617:
      dumpUiFailure(app, frame, v.exchangeStudy.receiverField.has_value(), v.exchangeStudy.status);
      askForSection(v);
      break;
    case 1621: {
      // Returns while the audit runs, so the result is not read until the job has ended.
      if (holdWhile(exchangeHold, frame, v.exchangeStudy.audit->active(),
                    "The coupled energy audit"))
        return;
      dumpUiFailure(app, frame, v.exchangeStudy.energy.has_value(), v.exchangeStudy.status);
      const GlobalEnergyResult& e = *v.exchangeStudy.energy;
      // Written before the verdict is checked, so the figures are on file even when the audit does
      // not pass.
      writeResultFile(
          "exchange-complete-ui.txt",
          fmt::format("iterations {} residual {:.17g} closure {:.17g} quadrature "
                      "{:.17g} placement {:.17g}\n",
                      v.exchangeStudy.exchange->iteration, v.exchangeStudy.exchange->fieldUpdate,
                      e.balance, e.quadratureSpread, e.placementSpread));
      dumpUiFailure(app, frame, e.passed, v.exchangeStudy.status);
      askForSection(v);
      break;
    }
    case 1622:
      s.center = {0.25f, 0.25f};
      s.width = 0.4f;
      s.height = 0.1f;
      // Has to be kSliceSide, because the next frame compares the resolved count with
      // kSliceSamples.
      s.side = kSliceSide;
      beginExchangeSlice(app);
      dumpUiFailure(app, frame, v.sliceJob->active(), s.status);
      break;
    case 1623:
      if (holdWhile(exchangeHold, frame, v.sliceJob->active(), "The combined-field slice")) return;
      dumpUiFailure(app, frame, v.slice.has_value(), s.status);
      // The count must lie strictly between 0 and 1024. A slice that is wholly resolved or wholly
      // masked would not exercise the mask.
      dumpUiFailure(app, frame, v.slice->resolved > 0 && v.slice->resolved < kSliceSamples,
                    "Slice must contain both resolved and masked receivers");
      // Switches to the plan with the window closed. From here on a case captures the display
      // chosen by an earlier case and then chooses the next one.
      app.plan.fitPlanRequested = true;
      app.mainWindow.viewMode = ViewMode::plan;
      app.local3DOpen = false;
      screenshot(app, "exchange-complete-ui.bmp");
      writeResultFile("exchange-slice-ui.txt",
                      fmt::format("Resolved {}/1024; mixed masks and cached field integration "
                                  "passed\n",
                                  v.slice->resolved));
      break;
    case 1624:
      screenshot(app, "exchange-slice-2d.bmp");
      // The wave display depends on phase, so the sampling is checked before the mode is switched.
      dumpUiFailure(app, frame, v.slice->phaseResolved(), "Harmonic fixture is undersampled");
      s.mode = SliceMode::waveOscillation;
      s.component = FieldComponent::ey;
      break;
    case 1625:
      screenshot(app, "exchange-slice-harmonic.bmp");
      s.mode = SliceMode::energyFlow;
      break;
    case 1626:
      screenshot(app, "exchange-slice-flow.bmp");
      // Goes to the 3D scene and back to signal strength, so that the three displays are captured
      // again in the same order as in the plan.
      app.mainWindow.viewMode = ViewMode::scene;
      focusCombinedField(app);
      s.mode = SliceMode::signalStrength;
      break;
    case 1627:
      // Every resolved sample has to reach the 3D scene and no masked one may, hence equality and
      // not a lower bound.
      dumpUiFailure(app, frame,
                    uint64_t(app.renderer.sceneStatistics.availableSliceSamples) == v.slice->resolved,
                    "Coupled 3D particle count differs from the solved cache");
      screenshot(app, "exchange-slice-3d-magnitude.bmp");
      // The wave and flow displays each get two frames in 3D before their capture: 1627 to 1629,
      // then 1629 to 1631.
      s.mode = SliceMode::waveOscillation;
      break;
    case 1629:
      screenshot(app, "exchange-slice-3d-harmonic.bmp");
      s.mode = SliceMode::energyFlow;
      break;
    case 1631:
      dumpUiFailure(app, frame, app.renderer.sceneStatistics.energyFlowArrows >= 1,
                    "Coupled 3D energy arrows are missing");
      screenshot(app, "exchange-slice-3d-flow.bmp");
      break;
    case 1632: {
      app.local3DOpen = true;
      Source& remote = app.document.project.extraSources[0];
      // A direct change of 3 to the remote source, with no edit step, stands in for a user's
      // change. The region check and the slice tick must both run before it is taken back.
      remote.power -= 3.0f;
      dumpUiFailure(app, frame, regionsRefuseTransmitterEdit(app),
                    "Changed transmitter reused coupled snapshot");
      tickExchangeSlice(app);
      dumpUiFailure(app, frame, !v.slice && !s.visible, "Stale slice survived source edit");
      // The saved regions have to match the project again, otherwise the restart below would be
      // refused as stale.
      remote.power += 3.0f;
      beginVolumeExchange(app);
      dumpUiFailure(app, frame, v.exchangeStudy.exchange->active(),
                    "Completed study could not restart");
      // Closes the window in the same step as the restart, so that frame 1633 can check the
      // cancellation.
      app.local3DOpen = false;
      break;
    }
    case 1633:
      dumpUiFailure(app, frame, !exchangeBusy(app) && !v.exchangeStudy.exchange->complete,
                    "Close retained restarted coupled job");
      break;
    default: break;
  }
}

}  // namespace

// Runs one frame between the begin and end of simulated input, so that the clicks made inside fall
// in the same step. regionFrames has first claim on the frame; 1612 and 1614 are common to both
// variants, and the rest go to completeFrame or plainFrame. The frame is passed by reference
// because the holds change it.
void exchangeStep(App& app, const StartupOptions& options, std::int32_t& frame) {
  const bool complete = options.has("--ui-test-exchange-complete");
  beginInputStep(app);
  if (!regionFrames(app, frame)) {
    if (frame == 1612)
      solveFrame(app, frame, complete);
    else if (frame == 1614)
      screenshot(app, "exchange-ui.bmp");
    else if (complete)
      completeFrame(app, frame);
    else
      plainFrame(app, frame);
  }
  endInputStep(app);
}

// Prints the summary on the variant's last frame, 1634 or 1620, when the checks of the earlier
// frames are behind it.
void exchangeAfterFrame(App&, const StartupOptions& options, std::int32_t frame) {
  if (options.has("--ui-test-exchange-complete")) {
    if (frame == 1634)
      printSummaryLine("PASS: coupled regions complete: two regions saved, overlap and stale "
                       "region refused, converged exchange, coupled receiver, energy audit, "
                       "combined-field slice in 2D and 3D, stale snapshot, restart cancelled on "
                       "close.\n");
  } else if (frame == 1620) {
    printSummaryLine("PASS: coupled regions: two regions saved, overlap and stale region "
                     "refused, solve button with shared-job exclusion, close cancellation and "
                     "restart.\n");
  }
}

}  // namespace pelk
