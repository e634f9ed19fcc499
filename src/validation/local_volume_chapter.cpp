// Frames 1026 to 1070 of the plain interface run: the local 3D field built around the emitter,
// played and exported as a movie; a perfectly conducting floor, a dispersive wall and its refused
// radiation boundary; the radiation measurement with its cuts, full sphere and pattern transfer
// kept by the project file; a rotated tensor wall; the current-mode matrix, the refusal of an
// overlapping measurement and the loaded modes; planar interface averaging.
#include <fmt/format.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_live_field.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_volume_export.hpp"
#include "app/app_volume_ports.hpp"
#include "app/app_volume_radiation.hpp"
#include "app/app_workspace.hpp"
#include "app/edit_commands.hpp"
#include "app/local_volume_state.hpp"
#include "app/volume_movie_job.hpp"
#include "files/project_file.hpp"
#include "model/project.hpp"
#include "render/compute_engine.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/failure_capture.hpp"
#include "validation/field_validation.hpp"
#include "validation/plain_run.hpp"
#include "validation/validation_run.hpp"
#include "validation/volume_chapter_steps.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

// Limits only the wait for a build inside one frame. Movies and measurements are waited for over
// many frames, with the limit from the validation settings.
constexpr double kBuildLimitSeconds = 120.0;
// Named because two switches must agree on it: localVolumeChapterWaits holds this frame for the
// last movie, and interfaceFrames checks that movie and prints the summary.
constexpr int32_t kLastFrame = 1070;

// Keeps the state of a wait between calls. One object is enough because the waiting frames come
// one after another.
FrameHold hold;

void check(App& app, int32_t frame, bool condition, std::string_view message) {
  dumpUiFailure(app, frame, condition, message);
}

void capture(App& app, std::string_view name) {
  captureScreenshot(app.renderer, validationPath(name));
}

// The default project with the primary emitter at the plan's origin.
Project defaultFixture(float height, float azimuth = 0.0f, float elevation = 90.0f) {
  Project p;
  p.primarySource.pos = {0.0f, 0.0f};
  p.primarySource.height = height;
  p.primarySource.antennaAzimuth = azimuth;
  p.primarySource.antennaElevation = elevation;
  return p;
}

// A 0.7 m high, 0.03 m thick wall across the volume at x, of one layer.
Wall volumeWall(std::string id, float x, WallLayer layer) {
  // The wall runs from y = -0.1 to 0.1, which is the 0.2 m span of baseSettings, so it crosses the
  // whole volume. A wider span would leave open ends.
  Wall w = fieldWall(std::move(id), {x, -0.1f}, {x, 0.1f}, 0.03f, {layer});
  // A 0.2 m volume around an emitter at 0.5 m reaches up to 0.6 m, so the wall's top edge stays
  // outside it.
  w.height = 0.7f;
  w.material = 0;
  return w;
}

// The 0.03 matches the thickness that volumeWall gives its wall, so change both together. A step
// of 0, as in the planar case, sets a relaxation time but adds no dispersion.
WallLayer debyeLayer(float debyeStep) {
  WallLayer layer = fieldLayer(0.03f, 2.0f, 0.0f);
  layer.debyeDelta = debyeStep;
  layer.debyeTauNs = 0.05f;
  return layer;
}

// The turn matters only because the two permittivities differ. At 31 degrees the coupling between
// x and y has the size (4 - 2) * sin 31 * cos 31, about 0.88; with equal values it would be zero.
WallLayer rotatedLayer(float debyeStep) {
  WallLayer layer = debyeLayer(debyeStep);
  layer.epsilonX = 2.0f;
  layer.epsilonY = 4.0f;
  layer.tensorAngle = 31.0f;
  return layer;
}

// Returns a copy for the caller to adjust. Span over resolution is 0.2 / 64 = 0.003125 and the
// radius is 1.6 times that; the floor case doubles span and radius together, which keeps this
// ratio.
VolumeStudySettings baseSettings(bool cpml = false) {
  VolumeStudySettings s;
  s.resolution = 64;
  s.span = 0.2f;
  s.radius = 0.005f;
  s.currentMoment = 1e-6f;
  s.cpml = cpml;
  return s;
}

void install(App& app, Project fixture) {
  // Replaces the project as a whole, so walls, surfaces and sources of the case before do not
  // carry over.
  resetProject(app, std::move(fixture), false);
  app.local3DOpen = true;  // the window steps the live field
}

// Writes the settings and builds the volume, waiting for the build task (bounded) and taking its
// scene in as the frame's poll would.
void build(App& app, const VolumeStudySettings& settings) {
  // The settings and the edit notice come before the start, so that the study begins from the new
  // values.
  app.volumeSettings = settings;
  changed(app);
  beginVolumeStudy(app);
  LocalVolumeState& v = app.localVolume;
  // No task under way means there is nothing to wait for. The caller's check of `ready` then tells
  // whether a volume exists.
  if (!v.constructing) return;
  waitForVolumeInstall(app, kBuildLimitSeconds, "The local volume build");
}

void liveSteps(App& app, uint32_t steps) {
  // A failed build is passed over here without a step, so it is reported by the check that
  // follows, with the build's own status.
  if (!app.localVolume.ready) return;
  // The live field is settled before the stepper is driven directly, outside the window's own
  // playback.
  settleLiveField(app.localVolume);
  app.localVolume.liveStepper.step(steps);
}

// No case sets `playing` between the build and this check, and the export or floor case before may
// have cleared it, so this also proves that a finished build starts the field by itself.
bool builtAndPlaying(App& app) {
  const LocalVolumeState& v = app.localVolume;
  return v.ready && v.playing;
}

std::string status(App& app) { return app.localVolume.status; }

// A 1 s movie of 4 ns from the playing field.
void exportMovie(App& app, std::string_view file) {
  LocalVolumeState& v = app.localVolume;
  v.playing = false;
  v.movieSeconds = 1;
  v.movieEndNs = 4.0f;
  // Only starts the job. The result belongs to a later frame that localVolumeChapterWaits holds
  // until `exporting` is false.
  beginVolumeExport(app, validationPath(file));
}

// Needs a movie job from an earlier exportMovie and an ended export. Done is the one state
// accepted, so an export that stopped for another reason fails.
void checkMovie(App& app, int32_t frame, std::string_view message) {
  check(app, frame, app.localVolume.movie->video.status().state == VideoExportState::Done,
        message);
}

// Frame 1048 once the radiation measurement has ended.
void radiationResults(App& app, int32_t frame) {
  LocalVolumeState& v = app.localVolume;
  const RadiationMeasurement* m = v.radiationStudy.measurement.get();
  // The pointer is null without a measurement, so it is tested first. The two comparisons are
  // written so that NaN fails them as well.
  check(app, frame, m && m->complete && m->outwardPower > 0.0 && m->surfaceChange < 0.03,
        "Radiation measurement did not settle: " + v.radiationStudy.status);
  check(app, frame, v.radiationStudy.cutXY.size() == 181 && v.radiationStudy.cutXZ.size() == 181,
        "3D radiation angular cuts missing");
  saveRadiationCutsCsv(app.localVolume, validationPath("volume-radiation-pattern.csv"));
  saveFarFieldCsv(app, validationPath("volume-farfield-cuts.csv"));
  saveFullSphereCsv(app, validationPath("volume-full-sphere.csv"));
  // Throws instead of using check, so the transfer below is never reached without a pattern or
  // with one outside the limits. An angular error of 0.02 still passes, 0.021 does not.
  if (!v.radiationStudy.pattern || v.radiationStudy.pattern->angularError > 0.02 ||
      v.radiationStudy.pattern->fluxError > 0.1)
    throw std::runtime_error("Full-sphere radiation capture did not converge");
  applyRadiationPattern(app);
  Project& project = app.document.project;
  check(app, frame, project.primarySource.radiationPattern != nullptr,
        "Local pattern RF transfer failed");
  // Puts the receiver about 3.16 m from the emitter in plan, far outside the 0.1 m half span of
  // the volume, so the transferred pattern is used well beyond the field it came from.
  project.currentReceiver.position = {3.0f, 1.0f, 0.5f};
  changed(app);
  const std::filesystem::path file = validationPath("volume-pattern-rf.pelk");
  // The file is read back into a separate project that is only inspected, so the open one stays as
  // it is. The test is that a pattern is present, not that its values match.
  saveProjectFile(app.document.project, file, std::string());
  check(app, frame, loadProjectFile(file).primarySource.radiationPattern != nullptr,
        "Local pattern did not persist");
}

void fieldFrames(App& app, int32_t frame) {
  LocalVolumeState& v = app.localVolume;
  Project& project = app.document.project;
  switch (frame) {
    case 1026:
      install(app, defaultFixture(0.5f));
      build(app, baseSettings());
      check(app, frame, builtAndPlaying(app), "Local 3D field study did not initialize");
      break;
    case 1036:
      capture(app, "volume-ui.bmp");
      // Frame 1026 makes no direct steps, so a count above zero shows that the window itself
      // advanced the field.
      check(app, frame, v.liveStepper.stepCount > 0 && v.playing,
            "Volumetric GPU field or renderer failed");
      exportMovie(app, "volume-export.mp4");
      break;
    case 1037:
      checkMovie(app, frame, "Volumetric MP4 export failed");
      break;
    case 1038: {
      // Edits the project of frame 1026 in place instead of installing a new one.
      project.primarySource.height = 0.1f;
      project.horizontalSurfaces = true;
      project.surfaceMin = {-1.0f, -1.0f};
      project.surfaceMax = {1.0f, 1.0f};
      project.floorMaterial = 5;  // the perfectly conducting floor
      changed(app);
      VolumeStudySettings s = baseSettings(true);
      // With the emitter 0.1 m above the floor, a half span of 0.2 m takes the floor well into the
      // volume. The base span, with a half of 0.1 m, would only just touch it.
      s.span = 0.4f;
      s.radius = 0.01f;
      build(app, s);
      liveSteps(app, 256);
      check(app, frame, builtAndPlaying(app), "Local PEC-floor study failed");
      break;
    }
    case 1039:
      capture(app, "volume-floor-ui.bmp");
      check(app, frame, v.playing, "PEC-floor renderer failed");
      v.playing = false;
      break;
    case 1040: {
      Project p = defaultFixture(0.5f);
      // Centred at 0.07 and 0.03 thick, the wall fills x from 0.055 to 0.085: clear of the emitter
      // at 0 and inside the half span of 0.1.
      p.walls = {volumeWall("dispersive-volume", 0.07f, debyeLayer(1.0f))};
      install(app, std::move(p));
      build(app, baseSettings());
      liveSteps(app, 512);
      // One relaxation time, and the live stepper runs the update that carries it.
      check(app, frame, builtAndPlaying(app) && v.scene.grid.poles == 1 && v.liveStepper.grid.poles == 1,
            "Dispersive volume study failed: " + status(app));
      break;
    }
    case 1041:
      // A refusal is the wanted outcome, because the wall runs out to the sides of the volume. The
      // status must mention the air shell, so a refusal for some other reason fails the check.
      beginVolumeRadiation(app);
      // Playback is set again after the refused start, since frame 1045 expects a playing field.
      v.playing = true;
      check(app, frame,
            !volumeRadiationRunning(app.localVolume) &&
                v.radiationStudy.status.find("air shell") != std::string::npos,
            "Invalid exterior material boundary was accepted");
      break;
    case 1045:
      capture(app, "volume-debye-ui.bmp");
      check(app, frame, v.playing, "Dispersive volume renderer failed");
      exportMovie(app, "volume-debye-export.mp4");
      break;
    case 1046:
      checkMovie(app, frame, "Dispersive volume export failed");
      break;
  }
}

void radiationAndTensorFrames(App& app, int32_t frame) {
  LocalVolumeState& v = app.localVolume;
  switch (frame) {
    case 1047:
      install(app, defaultFixture(0.5f));
      build(app, baseSettings(true));
      // Started in the frame of the build, on a volume with cpml on. Frame 1048 is held until the
      // measurement ends and then reads it.
      beginVolumeRadiation(app);
      check(app, frame, volumeRadiationRunning(app.localVolume),
            "Radiation measurement failed: " + v.radiationStudy.status);
      break;
    case 1048:
      radiationResults(app, frame);
      break;
    case 1050:
      capture(app, "volume-radiation-ui.bmp");
      break;
    case 1051: {
      // Tilting the antenna to 30 degrees gives its current a horizontal part, cos 30 or about
      // 0.87 of the whole, in the plane where the wall's permittivity depends on direction. The
      // fixture's usual 90 degrees has none.
      Project p = defaultFixture(0.5f, 20.0f, 30.0f);
      p.walls = {volumeWall("rotated-volume", 0.07f, rotatedLayer(1.0f))};
      install(app, std::move(p));
      build(app, baseSettings());
      liveSteps(app, 128);
      // A non-empty tensor list shows that the rotated material reached the grid and was not
      // reduced to a single value.
      check(app, frame, builtAndPlaying(app) && !v.scene.grid.tensors.empty(),
            "Rotated volume study failed: " + status(app));
      break;
    }
    case 1054:
      capture(app, "volume-tensor-ui.bmp");
      check(app, frame, v.playing, "Rotated volume renderer failed");
      exportMovie(app, "volume-tensor-export.mp4");
      break;
    case 1055:
      checkMovie(app, frame, "Rotated volume export failed");
      break;
  }
}

void modeFrames(App& app, int32_t frame) {
  LocalVolumeState& v = app.localVolume;
  SourceCouplingState& c = v.coupling;
  const CurrentModeMeasurement& m = c.currentModes;
  switch (frame) {
    case 1056: {
      Project p = defaultFixture(0.5f);
      // Copied from the primary emitter and moved 0.035 m, which keeps both inside the half span
      // of 0.1. The different elevation makes the two antennas non-parallel.
      Source second = p.primarySource;
      second.id = "second-mode";
      second.name = "Source 2";
      second.pos = {0.035f, 0.0f};
      second.antennaElevation = 60.0f;
      p.extraSources = {second};
      install(app, std::move(p));
      build(app, baseSettings(true));
      // Two starts in a row on purpose: the first must run and the second must be refused while it
      // does. Swapping them would turn both checks around.
      beginVolumePorts(app);
      beginVolumeRadiation(app);
      check(app, frame, volumePortsRunning(app.localVolume),
            "Current-mode measurement failed: " + c.currentModeStatus);
      check(app, frame, !volumeRadiationRunning(app.localVolume),
            "Overlapping local measurements started");
      break;
    }
    case 1057:
      checkStudyBatches(app, frame, "The current-mode measurement");
      // Two sources give a 2 by 2 matrix, hence four entries.
      check(app, frame, m.complete && m.allSettled && m.impedance.size() == 4,
            "Current modes did not settle: " + c.currentModeStatus);
      // In a reciprocal medium the two off-diagonal entries are equal, so their difference
      // measures the numerical error.
      check(app, frame, m.reciprocityError() < 0.001, "UI current-mode reciprocity failed");
      saveCurrentModesCsv(app.localVolume, validationPath("volume-current-modes-ui.csv"));
      break;
    case 1060:
      capture(app, "volume-current-modes-ui.bmp");
      break;
    case 1061: {
      c.sourceVoltage = 0.1f;
      c.seriesLoad = {50.0f, 10.0f};
      // Works from the current modes that frame 1057 found complete; the volume is not rebuilt in
      // between. The field must therefore still count as up to date afterwards.
      applyCoupledCurrents(app);
      liveSteps(app, 256);
      check(app, frame, c.appliedCurrents && v.playing && !localFieldOutOfDate(app),
            "Loaded local mode preview did not start");
      // The second source is driven by nothing but its neighbour's field.
      check(app, frame, c.appliedCurrents->currents.size() == 2 &&
                            std::abs(c.appliedCurrents->currents[1]) > 1e-8,
            "Passive receiving mode has no induced current");
      // The solved current must also arrive in the grid. Index 1 is the telling one, since that
      // source has no drive of its own.
      check(app, frame, v.scene.grid.sources.size() == 2 && v.scene.grid.sources[1].amplitude > 0.0f,
            "Loaded current was not transferred to the FDTD source");
      break;
    }
    case 1064:
      capture(app, "volume-loaded-modes-ui.bmp");
      check(app, frame, v.playing, "Loaded current-mode rendering failed");
      exportMovie(app, "volume-loaded-modes-export.mp4");
      break;
    case 1065:
      checkMovie(app, frame, "Loaded mode MP4 export failed");
      break;
  }
}

void interfaceFrames(App& app, int32_t frame) {
  LocalVolumeState& v = app.localVolume;
  switch (frame) {
    case 1066: {
      Project p = defaultFixture(0.5f, 20.0f, 30.0f);
      // The wall spans x from 0.052 to 0.082. In units of 0.2 / 64 that is 16.64 to 26.24, so both
      // faces cut through cells and the averaging has something to do.
      p.walls = {volumeWall("planar-volume", 0.067f, rotatedLayer(0.0f))};
      install(app, std::move(p));
      VolumeStudySettings s = baseSettings(true);
      s.smoothInterfaces = true;
      build(app, s);
      liveSteps(app, 128);
      check(app, frame, v.ready && v.scene.planarInterfaceCells > 0,
            "Planar volume averaging failed: " + status(app));
      break;
    }
    case 1069:
      capture(app, "volume-interface-ui.bmp");
      check(app, frame, v.playing, "Planar averaged volume renderer failed");
      exportMovie(app, "volume-interface-export.mp4");
      break;
    case kLastFrame:
      checkMovie(app, frame, "Planar volume MP4 export failed");
      printSummaryLine(fmt::format(
          "PASS: local 3D field on the {} engine: build, live field and MP4 export, PEC floor, "
          "Debye wall and refused air shell, radiation cuts, full sphere and pattern transfer, "
          "rotated tensor wall, current modes with reciprocity and loads, planar averaging.\n",
          computeEngineName(app.renderer.computeEngine)));
      break;
  }
}

}  // namespace

// Returns true while the frame has to be repeated. The frames listed are those whose case reads
// the result of a job started earlier, so a new movie or measurement check needs an entry here
// too, or it would read an unfinished job.
bool localVolumeChapterWaits(App& app, int32_t& frame) {
  const LocalVolumeState& v = app.localVolume;
  const double limit = validationSettings().holdLimitSeconds;
  switch (frame) {
    case 1037:
    case 1046:
    case 1055:
    case 1065:
    case kLastFrame:
      return holdFrame(hold, frame, v.exporting, limit, "The local volume movie did not finish");
    case 1048:
    case 1057: {
      const bool running = frame == 1048 ? volumeRadiationRunning(app.localVolume)
                                         : volumePortsRunning(app.localVolume);
      if (!holdFrame(hold, frame, running, limit,
                     frame == 1048 ? "The radiation measurement did not finish"
                                   : "The current-mode measurement did not finish"))
        return false;
      // Reached only while a measurement is still running; the waits for movies return without it.
      paceStudyFrame(app);
      return true;
    }
    default:
      return false;
  }
}

// Each limit falls just after a movie check, so a movie is started and checked within the same
// function.
void driveLocalVolumeChapter(App& app, int32_t frame) {
  if (frame <= 1046)
    fieldFrames(app, frame);
  else if (frame <= 1055)
    radiationAndTensorFrames(app, frame);
  else if (frame <= 1065)
    modeFrames(app, frame);
  else
    interfaceFrames(app, frame);
}

}  // namespace pelk
