// "--ui-test-scattering-preview", frames 1500 to 1516: the "Capture from plan transmitter" button
// captures a dielectric specimen lit by a remote transmitter; the frozen preview, its angular
// refinement without a new solve, the polarization controls, the transmitter link in vacuum and
// through walls, the receiver with its far- and near-field guards, a plan edit that makes the
// bound response stale, a rebuild that drops the capture, the studies a running capture
// excludes, and closing the window that cancels it.
// "--ui-test-scattering-network", frames 1540 to 1555: two objects 32 m apart, the first with
// two incidences kept across a rebuild around the second, captured under the first's
// illumination; their coupled network with repeated scattering and coherent absorption, with
// and without exterior walls, refusing a missing incidence and a changed captured body.
#include <fmt/format.h>

#include <exception>
#include <string>
#include <utility>

#include "app/app.hpp"
#include "app/app_convergence.hpp"
#include "app/app_edit.hpp"
#include "app/app_export.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_scattering.hpp"
#include "app/app_volume_radiation.hpp"
#include "app/app_volume_scattering.hpp"
#include "app/app_volume_scattering_evaluations.hpp"
#include "app/edit_commands.hpp"
#include "app/local_volume_state.hpp"
#include "app/video_export_window_state.hpp"
#include "files/project_file.hpp"
#include "model/project.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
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

// Two scripted UI runs, each a switch on the frame number that sets up a plan, drives the
// scattering panel and checks what it shows. A case that must wait for a build, a capture or the
// layout returns early with the frame held, so it runs again from its top on the next pass. Both
// runs share the hold and the batch report below, and read their results from the study state
// inside the local volume. The cases dereference optional results right after checking them, so
// they rely on the failure helper not returning when a check fails.
constexpr float kSpecimenEpsilon = 3.0f;

FrameHold scatteringHold;

ScatteringStudyState& panel(App& app) { return app.localVolume.scatteringStudy; }

// A 3 m wall of one isotropic layer, as the link and network fixtures place them.
Wall exteriorWall(std::string id, PlanPoint a, PlanPoint b, float thickness, float epsilon,
                  float sigma) {
  // The thickness goes in twice, for the wall and for its single layer, so the two agree.
  return fixtureWall(std::move(id), a, b, thickness, 3.0f, 0,
                     {plainLayer(thickness, epsilon, sigma)});
}

// Puts one object into the default project with the primary emitter near it. Later steps address
// that object as furniture[0], so nothing may be inserted before it.
void scatteringFixture(App& app, const char* name, float emitterHeight, FurnitureObject object) {
  useDefaultProject(app);
  Project& p = app.document.project;
  p.name = name;
  placeEmitter(app, {0.0f, 0.0f}, emitterHeight, 2.4f);
  p.furniture.push_back(std::move(object));
  // Set before the second transmitter exists: a topic has to call addRemoteCopy before anything
  // uses this index.
  panel(app).transmitterIndex = 1;
}

// What the batches of the captures did, as the run checked them.
std::string captureBatches;

// The capture steps in batches off the frame while it runs: the frame holds until it ends, then
// checks that the batches stepped it.
bool holdWhileCapturing(App& app, std::int32_t& frame) {
  // Returns true while the capture runs, and the caller must then leave its case at once. The
  // first call after the capture ends appends one line to the report and returns false, so a topic
  // should get past this point once per capture; the network topic collects three lines.
  if (volumeScatteringRunning(app.localVolume)) {
    paceStudyFrame(app);
    return holdWhileSolving(scatteringHold, frame, true, "The scattering capture");
  }
  captureBatches += checkStudyBatches(app, frame, "The scattering capture") + "\n";
  return false;
}

// The response holds the captured architecture it was solved for.
bool captureBound(const ScatteringStudyState& p) {
  // A response alone is not enough: it must carry a geometry state and at least one wall or piece
  // of furniture.
  return p.response && !p.response->region.geometryState.empty() &&
         !(p.response->region.walls.empty() && p.response->region.furniture.empty());
}

// Tells whether an export got going in spite of the running capture. A normal return from
// beginExport counts as started. After an exception the running flag decides, so a throw that
// leaves an export running still counts as started.
bool startsGlobalExport(App& app) {
  try {
    beginExport(app, validationPath("forbidden-overlap.mp4"));
  } catch (const std::exception&) {
    return app.video.exportRunning;
  }
  return true;
}

void previewFrame(App& app, std::int32_t& frame) {
  LocalVolumeState& v = app.localVolume;
  ScatteringStudyState& p = v.scatteringStudy;
  Project& project = app.document.project;
  // Stands outside the switch because it gets the current frame and the click's first frame, 1502,
  // and so has to be called on every pass. This click starts the capture that frame 1504 waits
  // for.
  clickAt(app, frame, 1502, p.transmitterAnchor);
  switch (frame) {
    case 1500:
      // The footprint runs from -0.03 to 0.03 on both axes, so the specimen is centred on the plan
      // origin, which later steps use as a point inside it.
      scatteringFixture(app, "Scattering preview architectural specimen", 0.1f,
                        lossySpecimen("scattering-specimen", "Dielectric specimen",
                                      {-0.03f, -0.03f}, 0.06f, 0.1f));
      addRemoteCopy(app, "remote-transmitter", "Remote transmitter", {-90.0f, 0.0f});
      writeCoupledSettings(app, 129, 0.48f, false);
      stop2DField(app);
      // The project is complete before it is reported as changed and the local volume is built
      // from it; anything added later would be missing from the captured architecture.
      changed(app);
      beginVolumeStudy(app);
      v.playing = false;
      // Opens the section and scrolls to the capture controls, so the button is in view when its
      // anchor is clicked.
      p.openSection = p.scrollToCapture = true;
      p.azimuth = 0.0f;
      p.elevation = 89.0f;
      break;
    case 1501:
      if (holdForReadyScene(app, scatteringHold, frame, "Scattering scene failed: ")) return;
      saveProjectFile(project, validationPath("scattering-preview.pelk"), std::string());
      break;
    case 1504:
      // Evaluated again on each held pass, so it accepts both states: running while the capture
      // steps, complete once it has ended.
      dumpUiFailure(app, frame, volumeScatteringRunning(v) || v.scattering->complete,
                    "Capture button failed: " + v.scatteringStudy.status);
      if (holdWhileCapturing(app, frame)) return;
      dumpUiFailure(app, frame, p.previewResult.has_value(),
                    "Preview capture failed: " + v.scatteringStudy.status);
      dumpUiFailure(app, frame, p.previewResult->resolved, "Architectural preview sampling unresolved");
      p.scrollToResults = true;
      // This receiver is 25 m from the specimen, since 20 and 15 are the legs of a right triangle
      // with hypotenuse 25. The later far-field checks come back to this place.
      moveReceiverTo(app, {20.0f, 15.0f});
      break;
    case 1505:
      // Frame 1504 asked for a scroll to the results, which moves the receiver button, so the
      // press waits until the anchor can reflect the new layout.
      if (threePassWait(frame)) return;
      pressMouseAt(app, {p.receiverAnchor[0], p.receiverAnchor[1]});
      break;
    case 1506:
      // The release ends the click begun in 1505; its result is checked in 1507.
      releaseMouse(app);
      captureScreenshot(app.renderer, validationPath("scattering-preview-3d.bmp"));
      break;
    case 1507: {
      dumpUiFailure(app, frame, p.receiverResult.has_value(),
                    "Receiver button failed: " + p.receiverStatus);
      p.shell = false;
      p.mix = 45.0f;
      p.relativePhase = 90.0f;
      // The new mix and phase are applied before the error is read, so the errors before and after
      // refinement belong to the same polarization.
      updateScatteringPreview(app.localVolume);
      const double before = p.previewResult ? p.previewResult->angularError : 0.0;
      refineVolumeScatteringAngles(app);
      dumpUiFailure(app, frame, p.angularOrder == 96 && p.previewResult.has_value(),
                    "Angular refinement did not complete");
      // The refined error must be below 40 percent of the old one: from 0.010 it has to fall under
      // 0.004. The comparison is strict, so the 0.0 used when there is no preview makes the check
      // fail instead of passing by default.
      dumpUiFailure(app, frame, 0.4 * before > p.previewResult->angularError,
                    "Angular refinement did not improve the preview");
      dumpUiFailure(app, frame, !volumeScatteringRunning(v),
                    "Angular refinement restarted time stepping");
      // Evaluated here so that the screenshot at the start of frame 1508 can show the link; that
      // frame evaluates it again and checks it.
      evaluateScatteringLink(app.localVolume, app.document);
      break;
    }
    case 1508:
      captureScreenshot(app.renderer, validationPath("scattering-preview-2d.bmp"));
      dumpUiFailure(app, frame, !volumeScatteringRunning(v), "Polarization edit restarted the solver");
      dumpUiFailure(app, frame, captureBound(p), "Captured architecture was not bound to response");
      evaluateScatteringLink(app.localVolume, app.document);
      dumpUiFailure(app, frame, p.linkResult.has_value(), "Transmitter link failed: " + p.linkStatus);
      dumpUiFailure(app, frame, p.linkResult->incidence.planar,
                    "Transmitter wavefront mismatch was ignored");
      // One wall crosses the x axis at -2, between the transmitter at -90 and the specimen, the
      // other at 10, on the far side of the specimen.
      project.walls.push_back(exteriorWall("link-incoming", {-2, -3}, {-2, 3}, 0.08f, 4, 0.003f));
      project.walls.push_back(exteriorWall("link-outgoing", {10, -3}, {10, 3}, 0.06f, 2.5f, 0.002f));
      // The receiver moves onto the x axis so that its path meets the second wall. Towards (20,
      // 15) the path would pass x = 10 at y = 7.5, beyond the wall's end at y = 3.
      moveReceiverTo(app, {20.0f, 0.0f});
      evaluateScatteringLink(app.localVolume, app.document);
      // A link result existed just before, so a refusal must also clear the old value and not
      // merely skip the new one.
      dumpUiFailure(app, frame, !p.linkResult, "Vacuum mode accepted exterior walls");
      p.linkThroughWalls = true;
      evaluateScatteringLink(app.localVolume, app.document);
      dumpUiFailure(app, frame, p.linkResult.has_value(), "Wall link failed: " + p.linkStatus);
      dumpUiFailure(app, frame, p.linkResult->background == ScatteringBackground::projectWalls,
                    "UI did not select wall transmission");
      dumpUiFailure(app, frame, p.linkResult->incidence.planar, "Wall illumination unresolved");
      break;
    case 1510:
      captureScreenshot(app.renderer, validationPath("scattering-wall-link.bmp"));
      // The walls go and the link returns to vacuum mode, so the receiver checks below depend on
      // distance alone.
      project.walls.clear();
      p.linkThroughWalls = false;
      moveReceiverTo(app, {20.0f, 15.0f});
      evaluateScatteringReceiver(app.localVolume, app.document);
      dumpUiFailure(app, frame, p.receiverResult.has_value(),
                    "World receiver failed: " + p.receiverStatus);
      // The origin lies inside the specimen, so the far-field mode has to refuse it and drop the
      // result from the line above.
      moveReceiverTo(app, {0.0f, 0.0f});
      evaluateScatteringReceiver(app.localVolume, app.document);
      dumpUiFailure(app, frame, !p.receiverResult, "Near-field receiver bypassed far-field guard");
      p.fullField = true;
      // 0.3 m from the centre is 0.27 m outside the specimen's face at x = 0.03: too close for a
      // far-field answer, but outside the body, so the full-field mode must answer from the
      // exterior fields.
      moveReceiverTo(app, {0.3f, 0.0f}, 0.1f);
      evaluateScatteringReceiver(app.localVolume, app.document);
      dumpUiFailure(app, frame, p.receiverResult.has_value(),
                    "Near receiver failed: " + p.receiverStatus);
      dumpUiFailure(app, frame, p.receiverResult->resolved && p.receiverResult->fromExteriorFields,
                    "Near receiver unresolved");
      p.scrollToResults = true;
      break;
    case 1512:
      captureScreenshot(app.renderer, validationPath("scattering-exterior-ui.bmp"));
      // Full-field mode widens the permitted range down to the body but not into it; the origin is
      // inside the specimen.
      moveReceiverTo(app, {0.0f, 0.0f});
      evaluateScatteringReceiver(app.localVolume, app.document);
      dumpUiFailure(app, frame, !p.receiverResult, "Interior receiver accepted by full-field mode");
      // Back to far-field mode at 25 m, a combination accepted in frame 1510, so the refusal below
      // can come only from the plan edit.
      p.fullField = false;
      moveReceiverTo(app, {20.0f, 15.0f});
      dumpUiFailure(app, frame, !project.primarySource.radiationPattern,
                    "Scattering preview replaced original transmitter");
      // The edit splits two kinds of result. The preview belongs to the frozen capture and must
      // stay, while the receiver ties the response to the live plan and must refuse it as stale.
      project.furniture[0].epsilon = 4.0f;
      changed(app);
      dumpUiFailure(app, frame, p.previewResult.has_value(),
                    "Frozen preview unexpectedly changed with live plan");
      evaluateScatteringReceiver(app.localVolume, app.document);
      dumpUiFailure(app, frame, !p.receiverResult && contains(p.receiverStatus, "stale"),
                    "Changed local geometry reused bound receiver response");
      beginVolumeStudy(app);
      // Checked in the same frame, before the new volume is ready: starting the rebuild must
      // itself drop the old data. A response object may remain as long as it has no exterior
      // modes.
      dumpUiFailure(app, frame,
                    !(p.response && p.response->exteriorModes) && !p.previewResult &&
                        !v.scattering->complete,
                    "Rebuild retained stale scattering response");
      break;
    case 1513:
      if (holdWhileBuilding(app, scatteringHold, frame)) return;
      dumpUiFailure(app, frame, v.ready, "Scattering rebuild failed: " + v.status);
      v.playing = false;
      // Started directly, not through the button, and never waited for: this capture has to be
      // still running for the exclusion checks below and for the window closing in 1514.
      beginVolumeScattering(app, false, -1);
      dumpUiFailure(app, frame, volumeScatteringRunning(v), "Restart capture failed");
      // The four rival studies are tried within one frame, so the capture is not stepped by a
      // later pass between the attempts.
      beginVolumeRadiation(app);
      dumpUiFailure(app, frame, !volumeRadiationRunning(app.localVolume),
                    "Concurrent radiation measurement started");
      beginConvergence(app);
      dumpUiFailure(app, frame, !app.waveField.convergence.running,
                    "Concurrent convergence job started");
      beginScattering(app, false, false);
      dumpUiFailure(app, frame, !app.waveField.fieldScattering.running,
                    "Concurrent 2D scattering job started");
      dumpUiFailure(app, frame, !startsGlobalExport(app), "Concurrent global export started");
      break;
    // The closing is checked one frame later, which gives the app a pass to notice the closed
    // window and cancel the capture.
    case 1514: app.local3DOpen = false; break;
    case 1515:
      dumpUiFailure(app, frame, !volumeScatteringRunning(v),
                    "Closing volume did not cancel scattering capture");
      writeResultFile("scattering-preview-ui.txt",
                      "Capture button, architectural snapshot, coherent polarization, 2D/3D "
                      "preview, rebuild invalidation, GPU exclusion and close cancellation "
                      "passed.\n" +
                          std::exchange(captureBatches, {}));
      break;
    default: break;
  }
}

// Holds while the capture runs, then checks it bound its architecture, refines and keeps it.
bool keepCapture(App& app, std::int32_t& frame) {
  // True means still held, and the caller returns; the steps after it must not run on a
  // half-finished capture.
  if (holdWhileCapturing(app, frame)) return true;
  LocalVolumeState& v = app.localVolume;
  dumpUiFailure(app, frame, captureBound(v.scatteringStudy), v.scatteringStudy.status);
  // Refinement comes before keeping, so the object is stored with the refined angles.
  refineVolumeScatteringAngles(app);
  keepScatteringCapture(app.localVolume, app.document);
  return false;
}

void networkFrame(App& app, std::int32_t& frame) {
  LocalVolumeState& v = app.localVolume;
  ScatteringStudyState& p = v.scatteringStudy;
  Project& project = app.document.project;
  switch (frame) {
    case 1540:
      // Everything lies on the x axis: the transmitter at -64, the left object centred on 0, the
      // right one on 32 (31.96875 plus half of 0.0625) and the receiver at 64. The walls added in
      // 1547 can therefore each cut one section of the path.
      scatteringFixture(app, "Coupled architectural objects", 0.125f,
                        lossySpecimen("left", "Left", {-0.03125f, -0.03125f}, 0.0625f, 0.125f));
      project.furniture.push_back(
          lossySpecimen("right", "Right", {31.96875f, -0.03125f}, 0.0625f, 0.125f));
      addRemoteCopy(app, "remote", "Remote transmitter", {-64.0f, 0.0f});
      moveReceiverTo(app, {64.0f, 0.0f}, 0.125f);
      writeCoupledSettings(app, 129, 0.5f, false);
      stop2DField(app);
      changed(app);
      beginVolumeStudy(app);
      break;
    case 1541:
      if (holdWhileBuilding(app, scatteringHold, frame)) return;
      dumpUiFailure(app, frame, v.ready, "Coupled UI local volume failed");
      v.playing = false;
      p.openSection = true;
      beginVolumeScattering(app, true, -1);
      break;
    case 1542:
      if (keepCapture(app, frame)) return;
      dumpUiFailure(app, frame, p.objects.size() == 1, "First object capture not retained");
      // The opposite direction to the first capture. The right object scatters back towards the
      // left one, so the network needs the left object's response to a wave from that side too.
      p.azimuth = 180.0f;
      p.elevation = 0.0f;
      beginVolumeScattering(app, false, -1);
      break;
    case 1543:
      // The second capture must join the same object as another response, not appear as a second
      // object.
      if (keepCapture(app, frame)) return;
      dumpUiFailure(app, frame, p.objects.size() == 1 && p.objects[0].responses.size() == 2,
                    "Reverse incidence not retained");
      // Moves the primary emitter to the right object's centre, so the rebuilt local volume
      // surrounds that object instead of the left one.
      project.primarySource.pos = {32.0f, 0.0f};
      changed(app);
      beginVolumeStudy(app);
      break;
    case 1544:
      if (holdWhileBuilding(app, scatteringHold, frame)) return;
      // Kept objects outlive a rebuild, unlike the live response, which frame 1512 of the preview
      // topic expects to be dropped.
      dumpUiFailure(app, frame, v.ready && p.objects.size() == 1,
                    "Changing local crop lost saved object");
      v.playing = false;
      // The last argument is 0 here and -1 in the earlier captures: this one is lit through the
      // kept object at index 0.
      beginVolumeScattering(app, false, 0);
      break;
    case 1545: {
      if (keepCapture(app, frame)) return;
      dumpUiFailure(app, frame, p.objects.size() == 2, "Second object capture not retained");
      evaluateScatteringNetwork(app.localVolume, app.document);
      dumpUiFailure(app, frame, p.networkResult.has_value(), p.networkStatus);
      const ScatteringNetworkResult& n = *p.networkResult;
      // A single iteration would leave out the waves the two objects send back to each other.
      dumpUiFailure(app, frame, n.iterations > 1, "UI omitted repeated scattering");
      dumpUiFailure(app, frame, n.coherentLoss.has_value(), "UI omitted coherent absorption");
      p.openObjects = true;
      // Seventeen significant digits are enough to read a double back exactly, so reports can be
      // compared without rounding.
      writeResultFile("scattering-network-ui.txt",
                      fmt::format("objects=2 iterations={} solve_bound={:.17g} "
                                  "sampled_mismatch={:.17g}\n{}",
                                  n.iterations, n.errorBound, n.planarity,
                                  std::exchange(captureBatches, {})));
      break;
    }
    case 1546: captureScreenshot(app.renderer, validationPath("scattering-network-ui.bmp")); break;
    case 1547:
      // The walls at -16, 16 and 48 cut the path before the left object, between the two objects,
      // and between the right object and the receiver.
      project.walls = {
          exteriorWall("network-incoming", {-16, -3}, {-16, 3}, 0.08f, 4, 0.003f),
          exteriorWall("network-between", {16, -3}, {16, 3}, 0.06f, 2.5f, 0.002f),
          exteriorWall("network-outgoing", {48, -3}, {48, 3}, 0.08f, 3, 0.003f)};
      // The walls alone must make the vacuum network refuse and clear its earlier result; the same
      // plan is accepted once the wall option is set.
      evaluateScatteringNetwork(app.localVolume, app.document);
      dumpUiFailure(app, frame, !p.networkResult, "Vacuum network accepted exterior walls");
      p.exteriorWalls = true;
      evaluateScatteringNetwork(app.localVolume, app.document);
      dumpUiFailure(app, frame, p.networkResult.has_value(), p.networkStatus);
      dumpUiFailure(app, frame, p.networkResult->background == ScatteringBackground::projectWalls,
                    "UI lost network wall selection");
      // One audit for each of the two objects, and each must pass.
      dumpUiFailure(app, frame, p.networkResult->audits.size() == 2,
                    "Wall network omitted local audits");
      for (const ScatteringObjectAudit& audit : p.networkResult->audits)
        dumpUiFailure(app, frame, audit.passed, "Wall network local audit unresolved");
      break;
    case 1549:
      captureScreenshot(app.renderer, validationPath("scattering-network-walls-ui.bmp"));
      break;
    case 1550: {
      // Returns to the vacuum set-up that worked in 1545, so the two refusals below have one cause
      // each.
      project.walls.clear();
      p.exteriorWalls = false;
      ScatteringObject& first = p.objects[0];
      // Takes out the reverse incidence, the last one kept. Responses and captures are parallel
      // lists, so both lose their last entry together and both get it back.
      ScatteringResponse response = std::move(first.responses.back());
      ScatteringCapture capture = std::move(first.captures.back());
      first.responses.pop_back();
      first.captures.pop_back();
      evaluateScatteringNetwork(app.localVolume, app.document);
      dumpUiFailure(app, frame, !p.networkResult, "Missing direction accepted in UI");
      first.responses.push_back(std::move(response));
      first.captures.push_back(std::move(capture));
      // The object is whole again, so this refusal can come only from the body, whose permittivity
      // goes to 4 while the kept capture still describes the old one.
      project.furniture[0].epsilon = kSpecimenEpsilon + 1.0f;
      evaluateScatteringNetwork(app.localVolume, app.document);
      dumpUiFailure(app, frame, !p.networkResult, "Changed captured body reused in network UI");
      app.local3DOpen = false;
      break;
    }
    default: break;
  }
}

}  // namespace

// A held case returns from previewFrame and not from this function, so the input step that was
// begun is still ended on each pass. The frame is passed by reference so that a hold can keep it
// from advancing.
void scatteringPreviewStep(App& app, const StartupOptions&, std::int32_t& frame) {
  beginInputStep(app);
  previewFrame(app, frame);
  endInputStep(app);
}
void scatteringPreviewAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  // Frame 1516 has no step of its own; it comes after the last check in 1515.
  if (frame == 1516)
    printSummaryLine("PASS: scattering preview: capture button, resolved frozen preview, angular "
                     "refinement without a new solve, polarization, link in vacuum and through "
                     "walls, receiver guards, stale response, rebuild, exclusion and close "
                     "cancellation.\n");
}

void scatteringNetworkStep(App& app, const StartupOptions&, std::int32_t& frame) {
  beginInputStep(app);
  networkFrame(app, frame);
  endInputStep(app);
}
void scatteringNetworkAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  // The last step is in 1550, so the app runs a few frames with the volume window closed before
  // the summary is printed.
  if (frame == 1555)
    printSummaryLine("PASS: scattering network: two objects kept across a rebuild, coupled "
                     "network with repeated scattering and coherent absorption, exterior walls "
                     "with local audits, missing incidence and changed body refused.\n");
}

}  // namespace pelk
