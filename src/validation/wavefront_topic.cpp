// "--ui-test-wavefront", frames 1580 to 1593 ("--ui-test-wavefront-close" puts the remote dipole
// 0.5 m from the specimen instead of 2 m): the "Capture curved illumination" button captures a
// lossy specimen lit by a remote short dipole while the other studies refuse to start; the
// fitted wavefront has 8 plane-wave directions (32 close up); the receiver button reads a
// resolved value; interior receivers, a changed source power and a changed material are refused
// and a restored source accepted; a rebuild drops the snapshot and closing the window
// invalidates a running recapture.
#include <sstream>
#include <string>

#include "app/app.hpp"
#include "app/app_convergence.hpp"
#include "app/app_edit.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_scattering.hpp"
#include "app/app_volume_scattering.hpp"
#include "app/app_volume_wavefront.hpp"
#include "app/command_line.hpp"
#include "app/edit_commands.hpp"
#include "app/local_volume_state.hpp"
#include "field2d/convergence_study.hpp"
#include "files/project_file.hpp"
#include "model/project.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "studies/curved_illumination.hpp"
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


FrameHold wavefrontHold;
// What the capture's batches did, as the run checked them.
std::string curvedBatches;

// Sets up the remote dipole and the specimen, and leaves the 2D field stopped. The close variant
// changes only the dipole's distance.
void wavefrontFixture(App& app, bool close) {
  useDefaultProject(app);
  Project& project = app.document.project;
  project.name = "Curved illumination specimen";
  placeEmitter(app, {0.0f, 0.0f}, 0.1f, 2.4f);
  addRemoteCopy(app, "curved-remote", "Remote short dipole", {close ? -0.5f : -2.0f, 0.0f});
  // Selects the remote copy, which frame 1588 reaches as extraSources[0]: transmitter numbers run
  // one higher than indices into that list.
  app.localVolume.curvedStudy.panel.curvedTransmitter = 1;
  // A corner at -0.03125 with a size of 0.0625 centres the specimen on the plan origin. The
  // receiver positions used later depend on this: (0, 0) lies inside it and (0.3, 0) well outside.
  project.furniture.push_back(
      lossySpecimen("curved-body", "Lossy specimen", {-0.03125f, -0.03125f}, 0.0625f, 0.125f));
  writeCoupledSettings(app, 129, 0.5f, true);
  stop2DField(app);
}

// Evaluates again on every call, so the answer reflects the receiver, source and material as they
// are now. Reading the panel's flag alone would give the result of the previous evaluation.
bool receiverValue(App& app) {
  evaluateWavefrontReceiver(app.localVolume, app.document);
  return app.localVolume.curvedStudy.panel.curvedReceiverValid;
}

// While the capture runs the shared studies refuse to start, and the frame steps it and holds.
bool holdWhileCurved(App& app, std::int32_t& frame) {
  LocalVolumeState& v = app.localVolume;
  // Once the capture has ended, the caller goes on to its checks in the same frame.
  if (!volumeWavefrontRunning(v)) return false;
  // Each start below is expected to be refused, and its running flag is tested at once. The
  // attempts are repeated on every held frame, so the exclusion is tested for as long as the
  // capture runs.
  beginConvergence(app);
  dumpUiFailure(app, frame, !app.waveField.convergence.running,
                "Concurrent convergence during curved capture");
  beginScattering(app, false, false);
  dumpUiFailure(app, frame, !app.waveField.fieldScattering.running,
                "Concurrent scattering during curved capture");
  beginVolumeScattering(app, false, -1);
  dumpUiFailure(app, frame, !volumeScatteringRunning(v),
                "Concurrent volume scattering during curved capture");
  paceStudyFrame(app);
  return holdWhileSolving(wavefrontHold, frame, true, "The curved capture");
}

void wavefrontFrame(App& app, std::int32_t& frame, bool close) {
  LocalVolumeState& v = app.localVolume;
  CurvedPanelState& p = v.curvedStudy.panel;
  Project& project = app.document.project;
  // Both calls run on every frame, ahead of the switch. Frames 1582 and 1586 have no case of their
  // own, and the effects of the clicks are examined two frames later, at 1584 and 1588.
  clickAt(app, frame, 1582, p.curvedCaptureAnchor);
  clickAt(app, frame, 1586, p.curvedEvaluateAnchor);
  switch (frame) {
    case 1580:
      wavefrontFixture(app, close);
      changed(app);
      beginVolumeStudy(app);
      v.playing = false;
      // The capture button must be on screen before its anchor can be clicked at 1582, so the
      // panel is opened and scrolled two frames earlier.
      p.curvedOpenRequest = p.curvedScrollRequest = true;
      break;
    case 1581:
      if (holdForReadyScene(app, wavefrontHold, frame, "Curved scene failed: ")) return;
      saveProjectFile(project, validationPath("wavefront-ui.pelk"), std::string());
      break;
    case 1584: {
      // Either state is accepted, because a quick capture may already be complete by this frame.
      // The test is also repeated on each held frame and has to hold on the last one, when the
      // capture is no longer running.
      dumpUiFailure(app, frame, volumeWavefrontRunning(v) || v.curvedStudy.study->complete,
                    "Curved capture button failed: " + v.curvedStudy.status);
      if (holdWhileCurved(app, frame)) return;
      // Collected when the capture has ended and kept until frame 1588 writes it to the result
      // file.
      curvedBatches = checkStudyBatches(app, frame, "The curved capture");
      dumpUiFailure(app, frame, v.curvedStudy.study->resolved,
                    "Curved capture unresolved: " + v.curvedStudy.status);
      const std::size_t directions = close ? 32 : 8;
      // The fit is tested for presence before its components are counted, so a capture without a
      // fit is reported as a failure and not dereferenced.
      dumpUiFailure(app, frame,
                    v.curvedStudy.fit && v.curvedStudy.fit->components.size() == directions,
                    "Unexpected source basis size");
      // The receiver goes outside the specimen before the evaluate button is clicked at 1586, and
      // the second scroll request brings that button into view.
      moveReceiverTo(app, {0.3f, 0.0f}, 0.1f);
      p.curvedScrollRequest = true;
      break;
    }
    case 1588: {
      // The flag is read directly here, not through receiverValue, because the click itself must
      // have produced the value. An evaluation at this point would hide a button that does
      // nothing.
      dumpUiFailure(app, frame, p.curvedReceiverValid,
                    "Curved receiver button failed: " + v.curvedStudy.status);
      captureScreenshot(app.renderer, validationPath("wavefront-ui.bmp"));
      std::ostringstream text;
      text << "Resolved curved source capture and receiver; closure "
           << v.curvedStudy.study->energy.energyResidual << '\n'
           << curvedBatches << '\n';
      writeResultFile("wavefront-ui.txt", text.str());
      moveReceiverTo(app, {0.0f, 0.0f});
      dumpUiFailure(app, frame, !receiverValue(app), "Interior curved receiver accepted");
      // Moved back outside first, so that the refusal that follows can be due only to the changed
      // power.
      moveReceiverTo(app, {0.3f, 0.0f});
      Source& remote = project.extraSources[0];
      // No changed(app) call accompanies this edit or its reversal, so the capture stays in place
      // and only the comparison with the source decides. With the power restored the same snapshot
      // must be accepted again, which shows that a refusal does not discard it.
      remote.power -= 3.0f;
      dumpUiFailure(app, frame, !receiverValue(app), "Changed source power reused curved capture");
      remote.power += 3.0f;
      dumpUiFailure(app, frame, receiverValue(app), "Restored source could not use capture");
      break;
    }
    case 1589:
      project.furniture[0].epsilon = 4.0f;
      changed(app);
      dumpUiFailure(app, frame, !receiverValue(app), "Changed material reused curved capture");
      // The value is put back before the rebuild, so the recapture does not run on the altered
      // material.
      project.furniture[0].epsilon = 3.0f;
      changed(app);
      beginVolumeStudy(app);
      // Tested as soon as the rebuild is requested. The old snapshot has to go when the build
      // starts, not when it finishes; frame 1590 does the waiting.
      dumpUiFailure(app, frame, !v.curvedStudy.study->complete && !p.curvedReceiverValid,
                    "Rebuild kept curved snapshot");
      break;
    case 1590:
      if (holdWhileBuilding(app, wavefrontHold, frame)) return;
      dumpUiFailure(app, frame, v.ready, "Curved rebuild failed: " + v.status);
      v.playing = false;
      // Started directly, without a click, since only a running capture is needed for the closing
      // test in the next frames.
      beginVolumeWavefront(app);
      dumpUiFailure(app, frame, volumeWavefrontRunning(v), "Curved recapture did not start");
      break;
    case 1591: app.local3DOpen = false; break;
    case 1592:
      // Checked one frame after the window flag is cleared, to let the application react. Both
      // conditions count: a capture that simply ran to a resolved end would not pass.
      dumpUiFailure(app, frame, !volumeWavefrontRunning(v) && !v.curvedStudy.study->resolved,
                    "Closing did not invalidate curved capture");
      break;
    default: break;
  }
}

}  // namespace

// Waiting cases return from wavefrontFrame only, so the input step is closed on held frames too.
void wavefrontStep(App& app, const StartupOptions& options, std::int32_t& frame) {
  beginInputStep(app);
  wavefrontFrame(app, frame, options.has("--ui-test-wavefront-close"));
  endInputStep(app);
}

void wavefrontAfterFrame(App&, const StartupOptions& options, std::int32_t frame) {
  if (frame == 1593)
    printSummaryLine(options.has("--ui-test-wavefront-close")
                         ? "PASS: wavefront close: capture button with studies excluded, 32 "
                           "directions, resolved receiver, interior receiver, source and material "
                           "changes refused, rebuild and close invalidation.\n"
                         : "PASS: wavefront: capture button with studies excluded, 8 directions, "
                           "resolved receiver, interior receiver, source and material changes "
                           "refused, rebuild and close invalidation.\n");
}

}  // namespace pelk
