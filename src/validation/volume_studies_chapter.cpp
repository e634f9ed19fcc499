// Frames 1073 to 1131 of the plain run: a radiation pattern captured around a nearby dielectric
// block and handed to the radio model without counting the block twice, the extended absorber,
// the resolution and boundary comparisons, a captured emitter group and the edits that keep or
// drop it, the impedance and receiving measurements under an incident wave with their displays,
// and the receive state dropped on cancel and rebuild.
#include <cmath>
#include <complex>
#include <string>

#include "app/app.hpp"
#include "app/app_element_edit.hpp"
#include "app/app_study_csv.hpp"
#include "app/app_undo.hpp"
#include "app/app_volume_accuracy.hpp"
#include "app/app_volume_ports.hpp"
#include "app/app_volume_radiation.hpp"
#include "app/app_volume_receive.hpp"
#include "app/edit_commands.hpp"
#include "app/local_volume_state.hpp"
#include "files/project_file.hpp"
#include "model/physical_constants.hpp"
#include "model/project.hpp"
#include "radio/ray_paths.hpp"
#include "studies/project_validation.hpp"
#include "validation/failure_capture.hpp"
#include "validation/fixture_project.hpp"
#include "validation/multi_selection_run.hpp"
#include "validation/plain_run.hpp"
#include "validation/volume_chapter_steps.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

// Shared by each wait in this chapter, which works because the waits follow one another and never
// overlap.
FrameHold hold;
bool movieStarted = false;

// Lies beyond the wall at x = 3, on the emitter's own height, so the radio path to it passes
// through that wall.
const PlanPoint kPatternReceiver{5.0f, 0.0f};
constexpr float kPatternReceiverHeight = 0.1f;

bool radiationRunning(App& app) { return volumeRadiationRunning(app.localVolume); }
// Tests for a missing measurement first, then requires that it has stopped and is complete;
// stopping alone could also follow a cancel.
bool radiationDone(App& app) {
  const auto& m = app.localVolume.radiationStudy.measurement;
  return m && !volumeRadiationRunning(app.localVolume) && m->complete;
}

// Sets up a block a few centimetres from the emitter and a wall 3 m away. The 0.4 m volume takes
// in the block but not the wall, so after the transfer the block is part of the captured pattern
// while the wall is left to the radio model.
void materialPatternStart(App& app, std::int32_t frame) {
  installVolumeFixture(app, 0.1f);
  Project& p = app.document.project;
  FurnitureObject block;
  block.id = "near-object";
  block.name = "Dielectric block";
  block.pos = {0.04f, -0.025f};
  block.size = {0.05f, 0.05f};
  block.height = 0.1f;
  block.epsilon = 2.0f;
  block.sigma = 0.003f;
  block.fieldEnabled = true;
  p.furniture.push_back(block);
  Wall wall = fixtureWall("distant-wall", {3.0f, -2.0f}, {3.0f, 2.0f}, 0.18f, 2.7f);
  wall.material = 1;
  p.walls.push_back(wall);
  p.currentReceiver.position = {kPatternReceiver.x, kPatternReceiver.y, kPatternReceiverHeight};
  p.rfClutter = true;
  // The movie settings of every export of the local chapters.
  app.localVolume.movieSeconds = 1;
  app.localVolume.movieEndNs = 4.0f;
  app.volumeSettings = volumeSettings(64, 0.4f, 0.01f, true);
  buildLocalVolume(app);
  // The measurement needs the built volume. It is only started here; the next frame of the chapter
  // waits for it and uses its result.
  beginVolumeRadiation(app);
  dumpUiFailure(app, frame, radiationRunning(app),
                "Material pattern measurement failed: " + app.localVolume.radiationStudy.status);
}

// Turns the finished measurement into a pattern, applies it to the primary emitter, and then
// checks power, local region and received level in that order. A later check relies on the earlier
// ones, which is why the pattern pointer is tested before its power is read.
void materialPatternTransfer(App& app, std::int32_t frame) {
  LocalVolumeState& v = app.localVolume;
  dumpUiFailure(app, frame,
                radiationDone(app) && !v.radiationStudy.measurement->surfaceFields.empty(),
                "Material pattern did not settle");
  buildRadiationPattern(app);
  dumpUiFailure(app, frame, v.radiationStudy.pattern.has_value(),
                "Material pattern did not settle");
  // Must be set before the pattern is applied, because the checks below expect the emitter to take
  // over the captured power.
  v.radiationStudy.useCapturedPower = true;
  applyRadiationPattern(app);
  // The pattern goes over at the power the router radiates (the volume's test current is scaled
  // to it), and the router's power is that of the pattern it now carries.
  const Source& primary = app.document.project.primarySource;
  dumpUiFailure(app, frame, primary.radiationPattern != nullptr,
                "Captured radiated power was not transferred");
  // The pattern's power is in watts, so dividing by 0.001 gives milliwatts: 0.1 W is 100 mW, or 20
  // dBm.
  const double captured = dbmOfMilliwatts(primary.radiationPattern->power / 0.001);
  dumpUiFailure(app, frame, std::fabs(double(primary.power) - captured) < 1e-3,
                "Captured radiated power was not transferred");
  // Exactly one piece of furniture is expected, the block; the region is what tells the radio
  // model to leave it out.
  dumpUiFailure(app, frame, primary.localRegion && primary.localRegion->furniture.size() == 1,
                "Local material exclusion missing");
  saveFullSphereCsv(app, validationPath("volume-material-pattern.csv"));
  saveProjectFile(app.document.project, validationPath("volume-material-pattern-rf.pelk"),
                  std::string());
  // The comparison project is a copy without the block and the local region, but it keeps the
  // captured pattern and the distant wall. If the radio model still counted the block, the level
  // with it would differ from the level without it.
  Project bare = app.document.project;
  bare.primarySource.localRegion.reset();
  bare.furniture.clear();
  const float with = receivedPower(app.document.project, kPatternReceiver, kPatternReceiverHeight);
  const float without = receivedPower(bare, kPatternReceiver, kPatternReceiverHeight);
  // Both calls follow the same path with the same pattern, so just a rounding margin is allowed.
  dumpUiFailure(app, frame, std::fabs(double(with) - double(without)) <= 1e-6,
                "Local material counted again after field-to-RF transfer");
}

void extendedAbsorberStart(App& app, std::int32_t frame) {
  installVolumeFixture(app, 1.0f);
  app.volumeSettings = volumeSettings(96, 0.4f, 0.01f, true);
  app.volumeSettings.extendedAbsorber = true;
  buildLocalVolume(app);
  const LocalVolumeState& v = app.localVolume;
  // Besides a ready volume this wants an absorber 24 cells deep, and a running preview, since the
  // field is inspected three frames later.
  dumpUiFailure(app, frame, v.ready && v.playing && v.scene.grid.pmlCells == 24,
                "Extended absorber study failed");
}

void extendedAbsorberField(App& app, std::int32_t frame) {
  LocalVolumeState& v = app.localVolume;
  const double largest = checkFiniteField(app, frame, v.liveStepper,
                                          "Extended absorber field diverged");
  // Captured before the amplitude is tested, so an image of the window exists even when the field
  // turns out too weak.
  captureValidationImage(app, "volume-extended-ui.bmp");
  v.playing = false;
  // A field of zeros passes the finite test, so this second test shows that the source has really
  // emitted.
  dumpUiFailure(app, frame, largest > 1e-9, "Extended absorber failed to emit a field");
}

// Serves the grid and the boundary comparison alike: both report through gridComparison, and the
// flag given to beginVolumeAccuracy chooses between them.
bool comparisonRunning(App& app) {
  return app.localVolume.accuracy.gridComparison.running;
}

void groupStart(App& app, std::int32_t frame) {
  installVolumeFixture(app, 1.0f);
  Project& p = app.document.project;
  // Copied from the primary so that both members agree in everything not set below. The new id
  // keeps them apart, and the 3 cm offset keeps the second inside the same volume.
  Source second = p.primarySource;
  second.id = "group-secondary";
  second.pos.x = 0.03f;
  second.fieldPhase = 40.0f;
  second.antennaElevation = 55.0f;
  p.extraSources.push_back(second);
  buildLocalVolume(app);
  beginVolumeRadiation(app);
  dumpUiFailure(app, frame, radiationRunning(app), "Group measurement did not start");
}

// The pattern handed to the primary already contains both emitters. The second must therefore
// remain in the project but be disabled, or it would radiate twice, and the region must name both
// members.
void groupTransfer(App& app, std::int32_t frame) {
  buildRadiationPattern(app);
  applyRadiationPattern(app);
  saveProjectFile(app.document.project, validationPath("volume-group-rf.pelk"), std::string());
  const Project& p = app.document.project;
  const auto& region = p.primarySource.localRegion;
  dumpUiFailure(app, frame,
                p.extraSources.size() == 1 && !p.extraSources[0].enabled && region &&
                    region->sourceMembers.size() == 2,
                "Group transfer failed");
}

// Walks the emitter count through 2, 3, 2, 1 and 2, checking after each edit whether the captured
// group should survive. It starts from the project that groupTransfer left, and the reference
// follows the live project, so each check sees the edit just made.
void groupEdits(App& app, std::int32_t frame) {
  const Project& p = app.document.project;
  addEmitter(app);
  dumpUiFailure(app, frame, p.emitterCount() == 3 && !p.selectedEmitter().radiationPattern,
                "New emitter inherited a captured group");
  // Removes the emitter just added, which is still the selected one. It was never part of the
  // capture, so the pattern stays and the second member remains disabled.
  removeEmitter(app);
  dumpUiFailure(app, frame,
                p.emitterCount() == 2 && p.primarySource.radiationPattern &&
                    !p.extraSources[0].enabled,
                "Removing unrelated emitter changed group");
  // Index 0 is the primary, so 1 selects the first extra emitter, a member of the captured group.
  // Without it the pattern describes a group that no longer exists and has to go.
  app.document.project.activeEmitter = 1;
  removeEmitter(app);
  dumpUiFailure(app, frame, p.emitterCount() == 1 && !p.primarySource.radiationPattern,
                "Deleting group member left stale pattern");
  // A single undo has to bring back the member, the pattern and the member's disabled state
  // together; restoring the emitter alone would leave the group inconsistent.
  undo(app);
  dumpUiFailure(app, frame,
                p.emitterCount() == 2 && p.primarySource.radiationPattern &&
                    !p.extraSources[0].enabled,
                "Undo did not restore group membership");
  validateProject(app.document.project);
}

void receivingStart(App& app, std::int32_t frame) {
  installVolumeFixture(app, 1.0f);
  app.volumeSettings = volumeSettings(64, 0.315f, 0.01f, true);
  buildLocalVolume(app);
  // The impedance is measured first because the receiving step that follows checks for it.
  beginVolumePorts(app);
  dumpUiFailure(app, frame, volumePortsRunning(app.localVolume),
                "Receiving fixture impedance did not start");
}

void receivingBegin(App& app, std::int32_t frame) {
  LocalVolumeState& v = app.localVolume;
  const CurrentModeMeasurement& modes = v.coupling.currentModes;
  // Kept as a marker: cancelAndRebuild expects the same 400 after the receiving displays and a
  // rebuild.
  v.contrast = 400.0f;
  IncidentWaveSettings& wave = v.receiving.incidentWave;
  wave.azimuthDeg = 31.0f;
  wave.elevationDeg = 17.0f;
  wave.polarizationDeg = 90.0f;
  beginVolumeReceive(app);
  // Tested ahead of the receiving state, so a missing impedance is reported under its own message
  // and not as a receiving failure.
  dumpUiFailure(app, frame, modes.complete && !modes.impedance.empty(),
                "Receiving fixture impedance did not settle");
  dumpUiFailure(app, frame, volumeReceiveRunning(app.localVolume),
                "Receiving UI failed: " + v.receiving.receiveStatus);
}

// Uses the finished receiving measurement. The test for non-empty voltages comes first because the
// first voltage is read further down.
void receivingLoads(App& app, std::int32_t frame) {
  ReceivingState& r = app.localVolume.receiving;
  dumpUiFailure(app, frame, r.receive.complete && !r.receive.voltages.empty(),
                "Receiving measurement failed: " + r.receiveStatus);
  applyReceiveLoads(app);
  saveReceiveCsv(app.localVolume, validationPath("volume-receive-ui.csv"));
  // Advances the incident-wave field by 512 steps after the loads are applied, ahead of the
  // captures that show it.
  r.receiveStepper.step(512);
  // The voltage is complex, so its magnitude is compared; the phase does not matter here.
  dumpUiFailure(app, frame, std::abs(r.receive.voltages[0]) > 0.001,
                "Receiving UI has no induced voltage");
  // Tests that the loads exist before reading their power, and wants more than zero so that an
  // empty result does not pass.
  dumpUiFailure(app, frame, r.receiveLoads && r.receiveLoads->loadPower > 0.0,
                "Receiving loads were not applied");
}

void cancelAndRebuild(App& app, std::int32_t frame) {
  LocalVolumeState& v = app.localVolume;
  ReceivingState& r = v.receiving;
  // Starts a second measurement over a finished one, then cancels it at once. Neither the earlier
  // completion nor the earlier loads may show through afterwards.
  beginVolumeReceive(app);
  r.receive.cancel();
  dumpUiFailure(app, frame, !r.receive.complete && !r.receiveLoads,
                "Cancelled receive reused old result");
  buildLocalVolume(app);
  // The incoming-wave view was switched on for the captures, so finding it off shows that the
  // rebuild has reset it.
  dumpUiFailure(app, frame, !v.receiving.incomingWaveView && !v.receiving.receive.complete,
                "Rebuilt volume reused receive state");
  dumpUiFailure(app, frame, v.contrast == 400.0f,
                "Receiving display changed the transmitting contrast");
  // The rebuild has to empty the receiving grid, the voltages, the impedance and the surface
  // fields. The radiation measurement may be absent altogether, so it is tested before its fields
  // are read.
  dumpUiFailure(
      app, frame,
      v.receiving.receiveGrid.cells.empty() && v.receiving.receive.voltages.empty() &&
          v.coupling.currentModes.impedance.empty() &&
          (!v.radiationStudy.measurement || v.radiationStudy.measurement->surfaceFields.empty()),
      "Rebuild retained invalidated measurement allocations");
}

}  // namespace

// Runs the action of one frame; numbers without a case do nothing and leave the window time to
// draw. A measurement is started on one frame and awaited on the next, where a true holdWhile
// returns early and the same case runs again. The cases build on one another through the app's
// state, so their order matters.
void driveVolumeStudiesChapter(App& app, std::int32_t& frame) {
  LocalVolumeState& v = app.localVolume;
  VolumeAccuracyState& a = v.accuracy;
  switch (frame) {
    case 1073: materialPatternStart(app, frame); break;
    case 1074:
      if (holdWhile(hold, frame, radiationRunning(app), "The material pattern measurement")) return;
      materialPatternTransfer(app, frame);
      break;
    case 1077: captureValidationImage(app, "volume-material-pattern-ui.bmp"); break;
    case 1081: extendedAbsorberStart(app, frame); break;
    case 1084: extendedAbsorberField(app, frame); break;
    case 1091:
      // Goes back to 64 cells without the extended absorber, so the grid comparison does not
      // inherit the settings of frame 1081.
      app.volumeSettings = volumeSettings(64, 0.4f, 0.01f, true);
      buildLocalVolume(app);
      break;
    case 1094:
      beginVolumeAccuracy(app, false);
      dumpUiFailure(app, frame, comparisonRunning(app), "Grid comparison failed: " + a.accuracyStatus);
      break;
    case 1095:
      if (holdWhile(hold, frame, comparisonRunning(app), "The grid comparison")) return;
      dumpUiFailure(app, frame, a.gridComparison.complete,
                    "Grid comparison did not finish: " + a.accuracyStatus);
      // Saved before the difference is judged, so the figures are on disk when the limit of 0.05
      // is exceeded.
      saveGridComparisonCsv(app.localVolume, validationPath("volume-accuracy.csv"));
      dumpUiFailure(app, frame, a.gridComparison.interiorDifference < 0.05,
                    "Grid comparison differs excessively in air");
      break;
    case 1098: captureValidationImage(app, "volume-accuracy-ui.bmp"); break;
    case 1105: groupStart(app, frame); break;
    case 1106:
      if (holdWhile(hold, frame, radiationRunning(app), "The group measurement")) return;
      groupTransfer(app, frame);
      break;
    case 1110: captureValidationImage(app, "volume-group-ui.bmp"); break;
    case 1112:
      // No fixture is installed after the group's, so this comparison runs on the group project.
      // It has to complete, but unlike the grid comparison it has no limit on the difference.
      beginVolumeAccuracy(app, true);
      dumpUiFailure(app, frame, comparisonRunning(app), "Boundary comparison did not start");
      break;
    case 1113:
      if (holdWhile(hold, frame, comparisonRunning(app), "The boundary comparison")) return;
      dumpUiFailure(app, frame, a.gridComparison.complete,
                    "Boundary comparison failed: " + a.accuracyStatus);
      saveGridComparisonCsv(app.localVolume, validationPath("volume-boundary-accuracy.csv"));
      break;
    case 1117: captureValidationImage(app, "volume-boundary-accuracy-ui.bmp"); break;
    case 1118: groupEdits(app, frame); break;
    case 1121: receivingStart(app, frame); break;
    case 1122:
      if (holdWhile(hold, frame, volumePortsRunning(app.localVolume), "The impedance measurement"))
        return;
      receivingBegin(app, frame);
      break;
    case 1123:
      if (holdWhile(hold, frame, volumeReceiveRunning(app.localVolume), "The receiving measurement"))
        return;
      receivingLoads(app, frame);
      break;
    case 1126:
      captureValidationImage(app, "volume-receive-ui.bmp");
      // Switched after the capture, so the new view appears in the image of frame 1128 and not in
      // this one.
      v.receiving.incomingWaveView = true;
      v.receiving.incomingRepresentation = VolumeFieldView::total;
      break;
    case 1128:
      captureValidationImage(app, "volume-receive-total-ui.bmp");
      // Takes effect in the next frame's capture, which is the scattered image.
      v.receiving.incomingRepresentation = VolumeFieldView::scattered;
      break;
    case 1129:
      captureValidationImage(app, "volume-receive-scattered-ui.bmp");
      // The preview is stopped before the movie starts. Its length is set again here, while the
      // end time set on the chapter's first frame is not repeated.
      v.playing = false;
      v.movieSeconds = 1;
      movieStarted = startLocalMovie(app, "volume-receive-export.mp4");
      break;
    case 1130:
      if (waitForLocalMovie(app, hold, frame, movieStarted, "Receiving MP4 export failed")) return;
      break;
    case 1131: cancelAndRebuild(app, frame); break;
    default: break;
  }
}

}  // namespace pelk
