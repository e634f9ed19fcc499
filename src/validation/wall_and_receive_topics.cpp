// "--ui-test-junction-priority", frames 1340 to 1350: the wall editor's "Junction priority"
// input edits the selected wall through typed keys, with undo, redo and a file round trip.
// "--ui-test-elliptical", frames 1360 to 1374: the receive panel's "Circular +" preset,
// elliptical incoming waves in a receiving measurement, the frozen incident field, the
// receiving CSV, the receive preview and the local movie.
#include <complex>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_undo.hpp"
#include "app/app_volume_receive.hpp"
#include "app/edit_commands.hpp"
#include "app/local_volume_state.hpp"
#include "field2d/convergence_study.hpp"
#include "files/project_file.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/failure_capture.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"
#include "validation/volume_topic_fixtures.hpp"

namespace pelk {
namespace {

constexpr const char* kJunctionPriority = "Junction priority";

// Wall 0 is read without a size test, so this is for use only after frame 1340 has added the
// walls. It is also the wall that frame selects, which makes it the one the typed value must
// reach.
int32_t firstWallPriority(App& app) {
  return app.document.project.walls[0].assemblyPriority;
}

Wall assemblyWall(std::string id, PlanPoint a, PlanPoint b, float thickness, int32_t material) {
  Wall wall = fixtureWall(std::move(id), a, b, thickness, 2.7f, material);
  wall.continuousAssembly = true;
  return wall;
}

glm::vec2 junctionAnchor;

// Each user action gets its own frame because a press and its release must be seen by the
// interface in separate frames. The results are read one frame after the key that causes them.
void junctionFrame(App& app, std::int32_t frame) {
  Project& p = app.document.project;
  switch (frame) {
    case 1340:
      useDefaultProject(app);
      p.primarySource.enabled = false;
      // The two walls cross at the origin: the host runs from (-1, 0) to (1, 0), the branch from
      // (0, -1) to (0, 1). Thickness and material differ, so the walls are not interchangeable at
      // the crossing.
      p.walls.push_back(assemblyWall("junction-host", {-1.0f, 0.0f}, {1.0f, 0.0f}, 0.18f, 0));
      p.walls.push_back(assemblyWall("junction-branch", {0.0f, -1.0f}, {0.0f, 1.0f}, 0.12f, 1));
      app.selection.selectedWall = 0;
      app.selection.selectedOpening = -1;
      app.waveField.fieldPlaying = false;
      // Asked for two frames ahead of the click, so that the input has been drawn and its position
      // recorded by the time frame 1342 looks it up.
      app.selection.revealJunctionPriority = true;
      changed(app);
      break;
    case 1342:
      junctionAnchor = recordedControlCentre(app, frame, kJunctionPriority);
      pressMouseAt(app, junctionAnchor);
      break;
    case 1343:
      releaseMouse(app);
      // Selecting the whole field makes the next digit replace the old value. Without it the 7
      // would join the existing 1, giving 17 or 71, and the check at 1346 would fail.
      sendCtrlKey(app, kScancodeA, true);
      break;
    case 1344:
      sendCtrlKey(app, kScancodeA, false);
      app.input.text += "7";
      break;
    case 1345: setKey(app.input, kScancodeReturn, true); break;
    case 1346:
      setKey(app.input, kScancodeReturn, false);
      dumpUiFailure(app, frame, firstWallPriority(app) == 7,
                    "Junction priority input did not update wall");
      captureScreenshot(app.renderer, validationPath("junction-priority-ui.bmp"));
      // One undo call has to take the value from 7 to the initial 1. The redo in the next frame
      // depends on no other edit being recorded in between.
      undo(app);
      dumpUiFailure(app, frame, firstWallPriority(app) == 1, "Junction priority undo failed");
      break;
    case 1347: {
      redo(app);
      dumpUiFailure(app, frame, firstWallPriority(app) == 7, "Junction priority redo failed");
      const std::filesystem::path file = validationPath("junction-priority-ui.pelk");
      // The reference p names the live project, so the file receives the value that redo has just
      // put back. The check then reads a separately loaded Project, which means that a 7 there can
      // only have come through the file.
      saveProjectFile(p, file, std::string());
      const Project loaded = loadProjectFile(file);
      dumpUiFailure(app, frame, !loaded.walls.empty() && loaded.walls[0].assemblyPriority == 7,
                    "Junction priority UI save failed");
      break;
    }
    default: break;
  }
}

// Shared by the waits at 1366 and 1371, which never overlap.
FrameHold receiveHold;
bool movieStarted = false;

ReceivingState& receiving(App& app) { return app.localVolume.receiving; }

// The magnitude of component c of a frozen wave's polarization.
double polarizationMagnitude(const VolumeIllumination& wave, int c) {
  return std::abs(wave.polarization[std::size_t(c)]);
}

// A case that waits returns before its own checks and is entered again with the same frame number.
// Whatever stands above a holdFrame call therefore runs repeatedly, and whatever stands below it
// runs once the work has ended.
void ellipticalFrame(App& app, std::int32_t& frame) {
  LocalVolumeState& v = app.localVolume;
  ReceivingState& r = receiving(app);
  switch (frame) {
    case 1360:
      useDefaultProject(app);
      placeEmitter(app, {0.0f, 0.0f}, 1.0f, 2.4f);
      writeStudySettings(app, 64, 0.315f, 0.01f, true);
      app.local3DOpen = true;
      // The wave starts with zero ellipticity, so the 45 degrees found at frame 1365 must come
      // from the click on the preset and not from an earlier setting.
      r.incidentWave.polarizationDeg = 0.0f;
      r.incidentWave.ellipticityDeg = 0.0f;
      r.incidentWave.phaseDeg = 25.0f;
      r.extraWaves.clear();
      changed(app);
      buildVolumeNow(app);
      dumpUiFailure(app, frame, v.ready, "Elliptical fixture scene failed");
      v.playing = false;
      // Opening and scrolling are requested three frames before the click, because the button's
      // anchor is useful only once the panel has been drawn with the button in view.
      r.openRequest = r.scrollRequest = true;
      break;
    case 1363: pressMouseAt(app, {r.circularButtonAnchor[0], r.circularButtonAnchor[1]}); break;
    case 1364: releaseMouse(app); break;
    case 1365:
      dumpUiFailure(app, frame, r.incidentWave.ellipticityDeg == 45.0f,
                    "Circular preset input failed");
      // The second wave has to be in place before beginVolumeReceive, since the run works from its
      // own frozen copy of the waves. Its ellipticity has the opposite sign to the preset's.
      r.extraWaves = {IncidentWaveSettings{.azimuthDeg = 90.0f,
                                           .elevationDeg = 0.0f,
                                           .polarizationDeg = 90.0f,
                                           .strength = 0.3f,
                                           .phaseDeg = -65.0f,
                                           .ellipticityDeg = -22.5f}};
      beginVolumeReceive(app);
      break;
    case 1366:
      if (holdFrame(receiveHold, frame, volumeReceiveRunning(app.localVolume),
                    kDefaultHoldLimitSeconds, "The receiving measurement did not finish"))
        return;
      dumpUiFailure(app, frame, r.receive.complete && r.receive.settled,
                    "Elliptical receiving did not settle");
      captureScreenshot(app.renderer, validationPath("elliptical-controls-ui.bmp"));
      // A circular wave of unit amplitude splits evenly over two axes, about 0.71 on each, so a
      // limit of 0.5 leaves room for rounding while still catching a missing component.
      dumpUiFailure(app, frame, polarizationMagnitude(r.receiveGrid.illumination, 2) > 0.5,
                    "Circular quadrature missing from frozen field");
      dumpUiFailure(app, frame,
                    !r.receiveGrid.compositeWaves.empty() &&
                        polarizationMagnitude(r.receiveGrid.compositeWaves[0], 0) > 0.05,
                    "Additional ellipse quadrature missing");
      saveReceiveCsv(app.localVolume, validationPath("elliptical-receive.csv"));
      // The live control goes back to linear while the frozen wave is read a second time. If the
      // measurement still looked at the control, component 2 would no longer pass the same limit.
      r.incidentWave.ellipticityDeg = 0.0f;
      dumpUiFailure(app, frame, polarizationMagnitude(r.receiveGrid.illumination, 2) > 0.5,
                    "Control edit changed frozen wave");
      // Rewinding first makes the test at 1370 meaningful: a time above zero then shows that the
      // preview moved during the frames in between.
      r.receive.resetPreview();
      v.playing = true;
      v.scrollToTop = true;
      break;
    case 1370:
      dumpUiFailure(app, frame, r.receive.time() > 0.0, "Elliptical preview did not advance");
      captureScreenshot(app.renderer, validationPath("elliptical-field-ui.bmp"));
      movieStarted = beginLocalMovie(app, "elliptical-export.mp4", 1, 2.4f);
      break;
    case 1371:
      // With no movie started there is nothing to wait for, so both the wait and the check of the
      // result are passed over.
      if (!movieStarted) break;
      if (holdFrame(receiveHold, frame, localMovieRunning(app), kDefaultHoldLimitSeconds,
                    "The elliptical movie did not finish"))
        return;
      // No longer running is not the same as finished, which is why the end state is asked for
      // separately after the wait.
      dumpUiFailure(app, frame, localMovieDone(app), "Elliptical export failed");
      break;
    default: break;
  }
}

}  // namespace

void junctionPriorityStep(App& app, const StartupOptions&, std::int32_t& frame) {
  beginInputStep(app);
  junctionFrame(app, frame);
  endInputStep(app);
}

void junctionPriorityAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  if (frame == 1350)
    printSummaryLine("PASS: junction priority typed, undone, redone, saved and reloaded.\n");
}

// An early return inside ellipticalFrame leaves only that function, so endInputStep still closes
// the input step on frames that are being held.
void ellipticalStep(App& app, const StartupOptions&, std::int32_t& frame) {
  beginInputStep(app);
  ellipticalFrame(app, frame);
  endInputStep(app);
}

void ellipticalAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  if (frame == 1374)
    printSummaryLine("PASS: circular preset, elliptical receiving, frozen incident field, "
                     "receiving CSV and preview.\n");
}

}  // namespace pelk
