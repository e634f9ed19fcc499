// Frames 441 to 1025 of the plain interface run: the 2D field at the physical carrier frequency
// and its under-resolution guard, the 2D scattering measurement of one wall and of coherent
// two-source scenes with its refusals and angular projection, the calibrated line source, the
// rotated tensor update and the coherent radio experiment.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/app.hpp"
#include "app/app_convergence.hpp"
#include "app/app_edit.hpp"
#include "app/app_lessons.hpp"
#include "app/app_scattering.hpp"
#include "app/app_selection.hpp"
#include "app/app_workspace.hpp"
#include "app/edit_commands.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "app/wave_field_state.hpp"
#include "field2d/scattering_pattern.hpp"
#include "files/project_file.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/failure_capture.hpp"
#include "validation/field_validation.hpp"
#include "validation/plain_run.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

float primaryFrequency = 2.4f;  // frame 441 puts it back after the refused comparison

// The condition states what must hold; the message names the failure to report when it does not.
void check(App& app, int32_t frame, bool condition, std::string_view message) {
  dumpUiFailure(app, frame, condition, message);
}

// A reference into the renderer's field, not a snapshot, so a check reads the study as it is
// configured at that frame.
const FieldStudy& liveStudy(App& app) { return app.renderer.field.study; }

void capture(App& app, std::string_view name) {
  captureScreenshot(app.renderer, validationPath(name));
}

// The wall's one layer has epsilon 1 and sigma 0, which is air, so the first measurement on it is
// a control. The source stands 4 in front of the wall and level with its middle: y = 4, between
// the ends at 1 and 7.
Project measurementWallProject() {
  Project p;
  p.primarySource.pos = {2.0f, 4.0f};
  p.walls = {
      fieldWall("measurement", {6.0f, 1.0f}, {6.0f, 7.0f}, 0.2f, {fieldLayer(0.2f, 1.0f, 0.0f)})};
  return p;
}

// The second source is a copy of the primary, so that its frequency matches; only id, position and
// phase differ. The two stand at x = 2 and x = 10, each 4 away from the wall at x = 6.
Project coherentWallProject() {
  Project p;
  p.primarySource.pos = {2.0f, 4.0f};
  Source opposite = p.primarySource;
  opposite.id = "opposite";
  opposite.pos = {10.0f, 4.0f};
  opposite.fieldPhase = 63.0f;
  p.extraSources = {opposite};
  p.walls = {fieldWall("coherent-wall", {6.0f, 1.0f}, {6.0f, 7.0f}, 0.317f,
                       {fieldLayer(0.317f, 1.0f, 0.0f)})};
  return p;
}

// Keeps the air layer of the coherent fixture in walls[0]; the conductivity comes from the tensor
// layer and the box, 0.005 each. heterogeneousResult() counts two walls, one opening and one piece
// of furniture, so a part added here must be counted there too.
Project heterogeneousProject() {
  Project p = coherentWallProject();
  WallLayer tensor = fieldLayer(0.2f, 3.0f, 0.005f);
  tensor.epsilonX = 4.0f;
  tensor.epsilonY = 9.0f;
  tensor.tensorAngle = 31.0f;
  // Starts at (6, 7), where the first wall ends, so that the two walls meet in a corner.
  p.walls.push_back(fieldWall("return-wall", {6.0f, 7.0f}, {7.3f, 7.0f}, 0.2f, {tensor}));
  p.openings = {fieldDoor("aperture", p.walls[0].id, 0.3f, 0.8f, 2.1f)};
  FurnitureObject box;
  box.id = "dielectric-box";
  box.name = "Test specimen";
  box.pos = {6.5f, 3.0f};
  box.size = {0.4f, 0.6f};
  box.height = 2.7f;
  box.epsilon = 2.0f;
  box.sigma = 0.005f;
  box.fieldEnabled = true;
  box.perfectConductor = false;
  p.furniture = {box};
  return p;
}

// The fixture replaces the project with wall 0 selected and the field settings at their defaults.
FieldSettings& install(App& app, Project fixture) {
  // The reset has to come first, because the selection takes its id from wall 0 of the new
  // project; a fixture therefore needs at least one wall. The returned reference is the app's own
  // settings object, which callers then edit in place.
  resetProject(app, std::move(fixture), true);
  select(app, ElementKind::wall, 0, app.document.project.walls[0].id);
  app.viewSettings.fieldSettings = FieldSettings{};
  return app.viewSettings.fieldSettings;
}

// A target can fall between two time steps, so the field counts as caught up when it is less than
// one dt away on either side.
bool caughtUpTo(App& app, double ns) {
  return std::abs(liveFieldTime(app) - ns) < double(liveStudy(app).dt);
}

// Entry 1 is the later of the two budgets; heterogeneousResult() compares it with entry 0 to see
// whether the measurement has settled.
const ClosedFluxBudget& budget(App& app) {
  return app.waveField.fieldScattering.budgets[1];
}

std::string budgetFields(App& app) {
  const ClosedFluxBudget& b = budget(app);
  const FieldScatteringState& s = app.waveField.fieldScattering;
  return fmt::format(
      " scattered={:g} absorption={:g} extinction={:g} reference={:g} residual={:g} "
      "field_drift={:g} unexplained_ac={:g}\n",
      b.scatteredFlux, b.absorptionChange, b.extinction, b.referenceFlux, b.budgetResidual,
      s.fieldDrift, s.unexplainedAc);
}

// Frames without a case do nothing here. They give the running loop time to bring the field to the
// state that the next case checks, so moving a case closer to the one before it shortens that
// time.
void physicalFrequencyFrames(App& app, int32_t frame) {
  WaveFieldState& w = app.waveField;
  Project& project = app.document.project;
  FieldSettings& s = app.viewSettings.fieldSettings;
  switch (frame) {
    case 441: {
      primaryFrequency = project.emitter(0).frequency;
      // A NaN frequency gives no usable study. beginConvergence() must then come back neither
      // running nor complete, with no first fit and no valid overall change.
      project.emitter(0).frequency = std::numeric_limits<float>::quiet_NaN();
      beginConvergence(app);
      const ConvergenceState& c = w.convergence;
      check(app, frame,
            !c.running && !c.complete && !c.overallChange.valid && c.fits[0] == std::nullopt,
            "Invalid convergence setup was not reported safely");
      project.emitter(0).frequency = primaryFrequency;
      w.convergence.windowOpen = false;
      loadExperiment(app, 0);
      // With playback stopped, the field time is the one that the later cases write to fieldTime.
      w.fieldPlaying = false;
      s.electromagnetic = true;
      s.physicalFrequency = true;
      s.physicalSpan = 0.2f;
      s.sourceRadius = 0.006f;
      // The reference still names the document's project after the load, so this changes the
      // emitter of the loaded experiment.
      project.emitter(0).frequency = 5.0f;
      changed(app);
      app.mainWindow.viewMode = ViewMode::plan;
      app.plan.fitPlanRequested = true;
      break;
    }
    case 443:
      // Light travels 0.299792458 m in one ns, so 5.0 GHz gives a wavelength of 0.299792458 / 5 =
      // 0.0599585 m. The margin of 1e-7 leaves room for float rounding.
      check(app, frame,
            liveStudy(app).bandwidthResolved &&
                std::abs(double(liveStudy(app).wavelength) - 0.059958495) < 1e-7,
            "Physical-frequency UI setup failed");
      // Set only after the study has been checked; frame 462 expects the field to have reached
      // this time.
      w.fieldTime = 1.0f;
      break;
    case 462:
      capture(app, "physical-study-ui.bmp");
      check(app, frame, caughtUpTo(app, 1.0), "Physical study catchup failed");
      // The span grows from 0.2 to 3.0, fifteen times as much, while the other settings stay. The
      // wavelength of about 0.06 is then no longer resolved.
      s.physicalSpan = 3.0f;
      break;
    case 464:
      // Clearing the flag is not enough: the study must also hold no sources, so that an
      // unresolved wave is not driven at all.
      check(app, frame, !liveStudy(app).bandwidthResolved && liveStudy(app).sources.empty(),
            "Physical under-resolution guard failed");
      break;
  }
}

// Works in three steps: start the air control, check it and start the dispersive wall, then check
// that one. The gaps between 466, 640 and 820 are the time each measurement has to finish.
void singleWallFrames(App& app, int32_t frame) {
  FieldScatteringState& m = app.waveField.fieldScattering;
  if (frame == 466) {
    FieldSettings& s = install(app, measurementWallProject());
    s.electromagnetic = true;
    s.resolution = 256;
    s.wavelength = 3.0f;
    app.viewSettings.field = false;
    // A radius of 2.0 around the source at (2, 4) reaches x = 4, too close to the wall for the
    // measuring surface. The refusal must mention "source radius" in its status, so a rewording
    // there has to keep these words.
    s.sourceRadius = 2.0f;
    beginScattering(app, false, false);
    check(app, frame, !m.running && m.status.find("source radius") != std::string::npos,
          "Single-source support crossing scattering surface accepted");
    s.sourceRadius = 0.12f;
    beginScattering(app, false, false);
    check(app, frame, m.running, "Scattering study failed to start");
  } else if (frame == 640) {
    const WallFluxRatios& late = m.wallRatios[1];
    // A positive reference flux shows that a result exists and that the ratios below have a usable
    // denominator.
    check(app, frame, !m.running && late.inwardReferenceFlux > 0.0,
          "Scattering air control did not finish");
    // Air scatters nothing, so the reflection has to vanish almost exactly. The absorbed share
    // comes from the power balance over the closed surface and is allowed 2 percent.
    check(app, frame, std::abs(late.reflected) < 1e-8, "Air control produced reflection");
    check(app, frame, std::abs(late.absorbed) < 0.02, "Air control lost closed-surface power");
    WallLayer& l = app.document.project.walls[0].layers[0];
    // The assignment replaces the whole layer, including the relaxation time that fieldLayer()
    // sets to 0.05, so the Debye values have to follow it. The thickness stays at 0.2 to match the
    // wall.
    l = fieldLayer(0.2f, 2.5f, 0.002f);
    l.debyeDelta = 2.0f;
    l.debyeTauNs = 0.5f;
    beginScattering(app, false, false);
    check(app, frame, m.running, "Dispersive scattering did not start");
  } else if (frame == 820) {
    const WallFluxRatios& early = m.wallRatios[0];
    const WallFluxRatios& late = m.wallRatios[1];
    check(app, frame, !m.running && late.inwardReferenceFlux > 0.0,
          "Dispersive scattering did not finish");
    // A passive lossy wall takes some of the incoming power but cannot take all of it or give any
    // back.
    check(app, frame, late.absorbed > 0.0 && late.absorbed < 1.0,
          "Dispersive wall absorption invalid");
    // The two readings come from different times of the same run. Shares of 0.30 and 0.31 would
    // pass; 0.30 and 0.33 would mean that the field is still changing.
    check(app, frame, std::abs(late.absorbed - early.absorbed) < 0.02,
          "Scattering did not settle");
    capture(app, "scattering-ui.bmp");
    writeResultFile("scattering-ui.txt",
                    fmt::format("Air control and dispersive wall passed. R={:g} T={:g} A={:g} "
                                "lateral={:g} interference={:g}\n",
                                late.reflected, late.transmitted, late.absorbed, late.lateral,
                                late.entranceInterference));
  }
}

void lineAndTensorFrames(App& app, int32_t frame) {
  WaveFieldState& w = app.waveField;
  FieldSettings& s = app.viewSettings.fieldSettings;
  switch (frame) {
    case 821:
      w.fieldScattering.windowOpen = false;
      loadExperiment(app, 0);
      s.electromagnetic = true;
      s.transverseElectric = false;
      s.calibratedLine = true;
      s.contrast = 2.0f;
      s.convolutionPml = true;
      // Opened before the field advances, since frame 848 expects entries in the energy history.
      w.energyDiagnosticsOpen = true;
      w.fieldPlaying = false;
      app.mainWindow.viewMode = ViewMode::plan;
      break;
    case 823: w.fieldTime = 30.0f; break;
    case 848:
      capture(app, "calibrated-ui.bmp");
      // The target is 30 ns; a field up to 1 ns behind still passes, so this does not demand full
      // catch-up as caughtUpTo() does.
      check(app, frame, liveStudy(app).calibratedLine && liveFieldTime(app) > 29.0,
            "Calibrated UI field failed");
      check(app, frame, !w.energyHistory.empty(), "Calibrated energy diagnostics missing");
      break;
    case 849: {
      loadExperiment(app, 0);
      Wall& tensorWall = app.document.project.walls[0];
      WallLayer l = fieldLayer(0.6f, 2.0f, 0.02f);
      l.debyeDelta = 3.0f;
      l.epsilonX = 3.0f;
      l.epsilonY = 12.0f;
      // Turning the axes by 37 degrees gives the tensor an off-diagonal part of (12 - 3) / 2 *
      // sin(74 degrees), about 4.3 in size. That part couples the two in-plane components, which
      // is why frame 910 expects the coupled update.
      l.tensorAngle = 37.0f;
      // The wall's thickness is changed together with its layers, so that the single layer of 0.6
      // fills it.
      tensorWall.thickness = 0.6f;
      tensorWall.layers = {l};
      s.calibratedLine = false;
      s.electromagnetic = s.transverseElectric = s.convolutionPml = true;
      s.resolution = 128;
      s.contrast = 80.0f;
      s.bandWidth = 1.0f;
      w.energyDiagnosticsOpen = true;
      w.fieldPlaying = false;
      changed(app);
      app.mainWindow.viewMode = ViewMode::plan;
      break;
    }
    case 851: w.fieldTime = 40.0f; break;
    case 910:
      check(app, frame, liveStudy(app).tensorCoupling, "UI did not select rotated tensor update");
      check(app, frame, !w.energyHistory.empty(), "Tensor UI diagnostics missing");
      // Closed once its history has been checked, before the two screenshots.
      w.energyDiagnosticsOpen = false;
      break;
    case 912:
      capture(app, "tensor-ui-2d.bmp");
      // The scene view is captured six frames later, not in the frame that switches to it.
      app.mainWindow.viewMode = ViewMode::scene;
      break;
    case 918: capture(app, "tensor-ui-3d.bmp"); break;
  }
}

// Needs the measurement started at frame 981 to be finished. The order matters: the measured
// values are checked first, then the projection is refused and repeated, and the files are written
// last from the repeated one.
void heterogeneousResult(App& app, int32_t frame) {
  FieldScatteringState& m = app.waveField.fieldScattering;
  const ClosedFluxBudget& b = budget(app);
  check(app, frame, m.complete && !m.running, "Heterogeneous coherent scene incomplete");
  // The copy that the measurement worked on, not the open document; its counts show that the whole
  // scene was taken along and not just the selected wall.
  const Project& measured = m.structureProject;
  check(app, frame,
        measured.walls.size() == 2 && measured.openings.size() == 1 &&
            measured.furniture.size() == 1,
        "Scene scattering omitted geometry");
  check(app, frame, b.absorptionChange > 0.0 && b.scatteredFlux > 0.0,
        "Heterogeneous passive specimen budget invalid");
  const double previous = m.budgets[0].extinction;
  // Relative change between the two budgets: 0.0500 after 0.0495 gives 0.01 and passes. The floor
  // of 1e-12 keeps a zero extinction from dividing by zero.
  check(app, frame,
        std::abs(b.extinction - previous) / std::max(b.extinction, 1e-12) < 0.02,
        "Heterogeneous scattering has not settled");
  check(app, frame, m.settled, "Surface phase or unexplained AC did not settle");
  // The flag is cleared by hand to provoke the refusal, which must leave both pattern lists empty.
  // Setting it back to true below is justified by the check just made.
  m.settled = false;
  projectScatteringPattern(app.waveField);
  check(app, frame, m.pattern.empty() && m.patternDb.empty(),
        "Unsettled scattering was projected");
  m.settled = true;
  projectScatteringPattern(app.waveField);
  // patternDb has one entry more than pattern, so a loop over both has to stop at
  // kPatternDirections.
  check(app, frame,
        m.pattern.size() == size_t(kPatternDirections) &&
            m.patternDb.size() == size_t(kPatternDirections) + 1,
        "Scattered angular projection failed");
  // The scattered flux was checked to be positive above, so the division is defined. A far flux of
  // 2.2 against 2.0 is off by 0.10 and passes; 2.4 is off by 0.20 and fails.
  check(app, frame, std::abs(m.farCircleFlux / b.scatteredFlux - 1.0) < 0.15,
        "Projected field lost near/far flux consistency");
  // Saved after the second projection, which fills the pattern again that the refusal had emptied.
  saveScatteredFieldCsv(app.waveField, validationPath("scene-scattered-pattern.csv"));
  capture(app, "scene-scattering-ui.bmp");
  writeResultFile("scene-scattering-ui.txt",
                  "Two coherent sources, heterogeneous rotated TEz walls, aperture and "
                  "dielectric box:" + budgetFields(app));
}

// Each measurement is started in one frame and judged in a later one. Frame 919 first tries three
// invalid setups, changing one property of the second source at a time and putting it back before
// the next, so that each refusal has a single cause.
void coherentFrames(App& app, int32_t frame) {
  Project& project = app.document.project;
  FieldScatteringState& m = app.waveField.fieldScattering;
  const auto complete = [&] { return m.complete && !m.running; };
  if (frame == 919) {
    FieldSettings& s = install(app, coherentWallProject());
    s.electromagnetic = true;
    s.resolution = 128;
    s.wavelength = 3.0f;
    app.viewSettings.field = false;
    Source& second = project.emitter(1);
    second.frequency = 5.0f;
    beginScattering(app, true, false);
    check(app, frame, !m.running, "Mixed-frequency scattering was accepted");
    // Copied from the primary source instead of written as a number, so that the two agree
    // exactly.
    second.frequency = project.emitter(0).frequency;
    second.fieldPulseCycles = 2.0f;
    beginScattering(app, true, false);
    check(app, frame, !m.running, "Pulsed coherent scattering was accepted");
    second.fieldPulseCycles = 0.0f;
    // The point (6, 4) is the middle of the wall itself, so the source lies inside any box drawn
    // around the wall.
    second.pos = {6.0f, 4.0f};
    beginScattering(app, true, false);
    check(app, frame, !m.running, "Source inside measurement box accepted");
    second.pos = {10.0f, 4.0f};
    beginScattering(app, true, false);
    check(app, frame, m.running, "Coherent air control did not start");
  } else if (frame == 950) {
    check(app, frame, complete(), "Coherent air control incomplete");
    // With an air wall nothing may be scattered or absorbed, so both fluxes are held to rounding
    // level.
    check(app, frame,
          std::abs(budget(app).scatteredFlux) < 1e-12 &&
              std::abs(budget(app).absorptionChange) < 1e-12,
          "Coherent air control is not transparent");
    // Only the material changes; thickness, sources and grid stay those of the control that has
    // just passed.
    project.walls[0].layers[0] = fieldLayer(0.317f, 4.0f, 0.01f);
    beginScattering(app, true, false);
    check(app, frame, m.running, "Coherent lossy wall did not start");
  } else if (frame == 980) {
    check(app, frame, complete(), "Coherent lossy wall incomplete");
    check(app, frame, budget(app).absorptionChange > 0.0 && budget(app).scatteredFlux > 0.0,
          "Coherent passive specimen budget invalid");
    check(app, frame, std::abs(budget(app).budgetResidual) < 1e-10,
          "Coherent scattering budget failed");
    capture(app, "coherent-scattering-ui.bmp");
    writeResultFile("coherent-scattering-ui.txt",
                    "Two opposing sources with phase offset:" + budgetFields(app));
  } else if (frame == 981) {
    // install() puts the settings back to their defaults, so the wavelength of 3.0 from frame 919
    // does not carry over. The last argument of beginScattering() asks for the whole scene, which
    // the check confirms through wholeScene.
    FieldSettings& s = install(app, heterogeneousProject());
    s.transverseElectric = true;
    s.resolution = 128;
    beginScattering(app, true, true);
    check(app, frame, m.running && m.wholeScene, "Heterogeneous coherent scene did not start");
  } else if (frame == 1010) {
    heterogeneousResult(app, frame);
  } else if (frame == 1015) {
    capture(app, "projected-scattering-ui.bmp");
  }
}

void coherentRadioFrames(App& app, int32_t frame) {
  Project& project = app.document.project;
  if (frame == 1016) {
    app.waveField.fieldScattering.windowOpen = false;
    loadExperiment(app, 5);
    app.mainWindow.viewMode = ViewMode::split;
  } else if (frame == 1025) {
    capture(app, "coherent-rf-ui.bmp");
    saveProjectFile(project, validationPath("coherent-rf.pelk"), std::string());
    const Project& p = project;
    // The flags must have come from the loaded experiment, since this chapter does not set them
    // itself.
    check(app, frame,
          p.coherentPaths && p.polarizedAntennas && !p.rfClutter && !app.viewSettings.field,
          "Coherent RF experiment failed");
  }
}

}  // namespace

// Each limit is the last frame that its function handles, so a case moved past its limit would
// silently never run. Frame 820 still goes to the single wall, frame 821 to the line source.
void driveFieldMeasurementChapter(App& app, int32_t frame) {
  if (frame <= 464) return physicalFrequencyFrames(app, frame);
  if (frame <= 820) return singleWallFrames(app, frame);
  if (frame <= 918) return lineAndTensorFrames(app, frame);
  if (frame <= 1015) return coherentFrames(app, frame);
  coherentRadioFrames(app, frame);
}

}  // namespace pelk
