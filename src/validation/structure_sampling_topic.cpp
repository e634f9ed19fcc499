// "--ui-test-structure-sampling", frames 1260 to 1265: wall layers thinner than the 3D grid
// resolves are refused with an explanation when resolved structures are required, refined to a
// grid that resolves them, refused beyond the 512-cell limit without a change, and run as an
// exploratory preview without the requirement.
// "--ui-test-field-structure", frames 1270 to 1279: the same rule for the 2D wave field, which
// pauses without its source, refuses a video, is refined without a change of its experiment,
// exports 2D and 3D videos, and pauses and clears again after a thinner layer.
#include <cmath>
#include <exception>
#include <filesystem>
#include <string>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_export.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_wave_field.hpp"
#include "app/edit_commands.hpp"
#include "app/local_volume_state.hpp"
#include "app/video_export_window_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "export/video_exporter.hpp"
#include "model/project.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/failure_capture.hpp"
#include "validation/plain_run.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"
#include "validation/volume_topic_fixtures.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

// The study settings of the 3D chapter, written whole.
void writeStructureSettings(App& app, bool requireResolved) {
  // A span of 0.2 over 32 cells gives 0.00625 per cell, so a 0.01 layer covers 1.6 cells, too few
  // to count as resolved.
  writeStudySettings(app, 32, 0.2f, 0.01f, true);
  app.volumeSettings.requireResolvedStructures = requireResolved;
}

void structureFixture(App& app) {
  useDefaultProject(app);
  placeEmitter(app, {0.0f, 0.0f}, 1.0f, 0.7f);
  // The layers add up to the wall thickness, 0.01 + 0.04 + 0.01 = 0.06; the outer two are the ones
  // the coarse grid misses.
  app.document.project.walls.push_back(
      fixtureWall("thin-stack", {0.06f, -1.0f}, {0.06f, 1.0f}, 0.06f, 2.7f, 0,
                  {plainLayer(0.01f, 2.0f), plainLayer(0.04f, 1.0f), plainLayer(0.01f, 2.0f)}));
  writeStructureSettings(app, true);
}

uint64_t unresolvedCount(App& app) {
  return app.localVolume.scene.thinStructures.unresolvedCount;
}

void structureSamplingFrame(App& app, std::int32_t frame) {
  LocalVolumeState& v = app.localVolume;
  VolumeStudySettings& s = app.volumeSettings;
  switch (frame) {
    case 1260:
      structureFixture(app);
      changed(app);
      buildVolumeNow(app);
      dumpUiFailure(app, frame, !v.ready && contains(v.status, "Some walls or openings are too thin"),
                    "Strict thin-layer UI failed to reject coarse grid");
      break;
    case 1261:
      refineVolumeStudyStructures(app);
      // The refinement can leave a construction under way; finishing it here lets the checks below
      // read the built scene in this frame.
      if (v.constructing) buildVolumeNow(app);
      // At 61 cells the spacing is 0.2 / 61 = 0.0033, about three cells per 0.01 layer. The span
      // must stay 0.2, since shrinking it would resolve the layers by changing the study.
      dumpUiFailure(app, frame,
                    v.ready && s.resolution == 61 && s.span == 0.2f && unresolvedCount(app) == 0,
                    "Thin-layer refinement failed: " + v.status);
      stepLiveField(app, 128);
      // Stopped after the 128 steps so that the next frame checks and captures the same field.
      v.playing = false;
      break;
    case 1262:
      dumpUiFailure(app, frame, liveFieldFinite(app), "Refined thin-layer GPU field diverged");
      captureScreenshot(app.renderer, validationPath("structure-sampling-ui.bmp"));
      // At ten times the span even the largest grid is too coarse: 2.0 / 512 = 0.0039 leaves 2.6
      // cells in a 0.01 layer. The refusal must keep resolution 61 and not settle for 512.
      s.span = 2.0f;
      refineVolumeStudyStructures(app);
      dumpUiFailure(app, frame,
                    s.resolution == 61 && s.span == 2.0f &&
                        contains(v.status, "maximum Grid resolution of 512"),
                    "Unsupported thin-layer refinement changed settings or lost explanation");
      break;
    case 1263:
      // Writing the settings whole also brings back the coarse grid and replaces the 2.0 span left
      // by the frame before. The layers are too thin again, but now the build must succeed and
      // still count them.
      writeStructureSettings(app, false);
      buildVolumeNow(app);
      dumpUiFailure(app, frame, v.ready && unresolvedCount(app) != 0,
                    "Exploratory thin-layer preview unavailable");
      v.playing = false;
      break;
    case 1264:
      captureScreenshot(app.renderer, validationPath("structure-sampling-warning.bmp"));
      break;
    default: break;
  }
}

void fieldStructureFixture(App& app) {
  useDefaultProject(app);
  Project& p = app.document.project;
  placeEmitter(app, {5.0f, 4.0f}, 0.3f, p.primarySource.frequency);
  p.currentReceiver.position = {4.9f, 4.0f, 0.3f};
  p.walls.push_back(
      fixtureWall("thin-2d", {5.06f, 3.85f}, {5.06f, 4.15f}, 0.1f, 0.6f, 0,
                  {plainLayer(0.01f, 2.0f), plainLayer(0.08f, 1.0f), plainLayer(0.01f, 2.0f)}));
  FieldSettings& f = app.viewSettings.fieldSettings;
  // Starts from the defaults so that no earlier value survives in the members not assigned below.
  f = FieldSettings{};
  f.resolution = 64;
  f.wavelength = 0.1f;
  f.sourceRadius = 0.02f;
  f.localStudy = true;
  f.physicalSpan = 0.4f;
  f.requireResolvedStructures = true;
  f.contrast = 300.0f;
  app.renderer.camera.distance = 0.8f;
  app.mainWindow.viewMode = ViewMode::scene;
  app.viewSettings.field = true;
  // Playback is requested on purpose: frame 1271 expects the strict rule to have switched it off.
  app.waveField.fieldPlaying = true;
  app.waveField.fieldTime = 0.0f;
}

const FieldStudy& mainStudy(App& app) { return app.renderer.field.study; }

// The refused export must throw with the thin-structure sentence and leave no file behind.
void checkBlockedExport(App& app, std::int32_t frame) {
  const std::filesystem::path blocked = validationPath("field-structure-blocked.mp4");
  // A file left by an earlier run would make the existence check below fail.
  std::filesystem::remove(blocked);
  std::string refusal;
  // If beginExport does not throw, refusal stays without text, the sentence is not found and the
  // check fails.
  try {
    beginExport(app, blocked);
  } catch (const std::exception& failure) {
    refusal = failure.what();
  }
  dumpUiFailure(app, frame,
                contains(refusal, "Thin 2D structures unresolved:") &&
                    !app.video.exportRunning && !std::filesystem::exists(blocked),
                "Underresolved export started encoding");
}

// Takes what differs between the two movies. Duration and time range are set in frame 1273 and
// carry over to the 3D movie.
void beginStructureExport(App& app, ViewMode view, ExportResolution resolution,
                          ExportFrameRate frameRate, const char* name) {
  VideoExportWindowState& e = app.video;
  e.exportView = view;
  e.exportResolution = resolution;
  e.exportFrameRate = frameRate;
  beginExport(app, validationPath(name));
}

// An export that has stopped may also have failed, so the callers first wait for exportRunning to
// end and then ask for Done.
bool exportDone(App& app) {
  return app.video.videoExporter->status().state == VideoExportState::Done;
}

FrameHold fieldHold;
// Taken from the paused study and compared after the refinement and after the exports, since a
// finer grid must not alter the experiment.
float rememberedWavelength = 0.0f;

// While holdFrame returns true the case returns early, so the work below a wait starts once its
// condition has ended.
void fieldStructureFrame(App& app, std::int32_t& frame) {
  FieldSettings& f = app.viewSettings.fieldSettings;
  switch (frame) {
    case 1270:
      fieldStructureFixture(app);
      changed(app);
      break;
    case 1271:
      // Empty sources and time 0 show that the field was held back before a wave entered it, not
      // paused later.
      dumpUiFailure(app, frame,
                    app.viewSettings.field && !app.waveField.fieldPlaying &&
                        !mainStudy(app).thinResolved && mainStudy(app).sources.empty() &&
                        liveFieldTime(app) == 0.0,
                    "Strict 2D field did not pause without injection");
      rememberedWavelength = mainStudy(app).wavelength;
      checkBlockedExport(app, frame);
      refine2DFieldStructures(app);
      break;
    case 1272:
      // 0.4 / 140 = 0.00286 per cell, so a 0.01 layer now covers 3.5 cells instead of 1.6.
      dumpUiFailure(app, frame,
                    mainStudy(app).thinResolved && mainStudy(app).cells == 140 &&
                        mainStudy(app).wavelength == rememberedWavelength && f.physicalSpan == 0.4f,
                    "2D refinement changed experiment or failed sampling");
      // The time is set as a target with playback off; frame 1273 waits until the live field has
      // reached it.
      app.waveField.fieldTime = 5.0f;
      app.waveField.fieldPlaying = false;
      break;
    case 1273: {
      if (holdFrame(fieldHold, frame, liveFieldTime(app) < 4.98, kDefaultHoldLimitSeconds,
                    "The refined 2D field did not reach 5 ns"))
        return;
      captureScreenshot(app.renderer, validationPath("field-structure-ui.bmp"));
      VideoExportWindowState& e = app.video;
      e.exportSeconds = 1;
      e.exportStartNs = 0.0f;
      e.exportEndNs = 5.0f;
      e.exportFitPlan = false;
      e.exportPlanViewSize = {600.0f, 600.0f};
      // With fitting off, zoom and pan frame the movie. The emitter at (5, 4) lands at 5000 - 4700
      // = 300 and 4000 - 3700 = 300, the middle of the 600 by 600 view, and the 0.4 span takes 400
      // pixels.
      app.plan.planZoom = 1000.0f;
      app.plan.planPan = {-4700.0f, -3700.0f};
      beginStructureExport(app, ViewMode::plan, ExportResolution::hd, ExportFrameRate::fps30,
                           "field-structure-2d.mp4");
      break;
    }
    case 1274:
      if (holdFrame(fieldHold, frame, app.video.exportRunning, kDefaultHoldLimitSeconds,
                    "The refined 2D movie did not finish"))
        return;
      dumpUiFailure(app, frame, exportDone(app), "Refined 2D movie failed");
      beginStructureExport(app, ViewMode::scene, ExportResolution::fullHd, ExportFrameRate::fps60,
                           "field-structure-3d.mp4");
      break;
    case 1275:
      if (holdFrame(fieldHold, frame, app.video.exportRunning, kDefaultHoldLimitSeconds,
                    "The refined 3D movie did not finish"))
        return;
      dumpUiFailure(app, frame, exportDone(app), "Refined 3D movie failed");
      break;
    case 1276:
      dumpUiFailure(app, frame, mainStudy(app).wavelength == rememberedWavelength,
                    "Export changed live experiment");
      // The wall keeps its thickness, 0.005 + 0.09 + 0.005 = 0.1, but at 140 cells a 0.005 layer
      // covers 1.75 cells, so the grid that was fine enough for the movies no longer is.
      app.document.project.walls[0].layers = {plainLayer(0.005f, 2.0f), plainLayer(0.09f, 1.0f),
                                            plainLayer(0.005f, 2.0f)};
      changed(app);
      app.waveField.fieldTime = 5.0f;
      app.waveField.fieldPlaying = true;
      break;
    case 1277:
      dumpUiFailure(
          app, frame,
          !mainStudy(app).thinResolved && !app.waveField.fieldPlaying && liveFieldTime(app) == 0.0,
          "Thin-layer edit did not invalidate and pause a running field");
      // Time 0 alone would not show that the old waves are gone, so the field contents are checked
      // as well.
      dumpUiFailure(app, frame, fieldScalarStateCleared(app),
                    "Paused unresolved study retained stale waves");
      f.requireResolvedStructures = false;
      break;
    case 1278:
      // No step refines the grid after the layers became thinner, yet thinResolved must be true:
      // without the requirement it tells that the study may run, not how well the layers are
      // sampled.
      dumpUiFailure(app, frame, mainStudy(app).thinResolved && !mainStudy(app).sources.empty(),
                    "Explicit exploratory preview did not resume after removing the requirement");
      break;
    default: break;
  }
}

}  // namespace

void structureSamplingStep(App& app, const StartupOptions&, std::int32_t& frame) {
  structureSamplingFrame(app, frame);
}

void structureSamplingAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  if (frame == 1265)
    printSummaryLine("PASS: thin-layer 3D sampling: strict refusal, refinement to 61 cells, "
                     "512-cell refusal, exploratory preview.\n");
}

void fieldStructureStep(App& app, const StartupOptions&, std::int32_t& frame) {
  fieldStructureFrame(app, frame);
}

// The waits for the field and the movies come before frame 1279, so the line is printed after both
// exports have ended.
void fieldStructureAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  if (frame == 1279)
    printSummaryLine("PASS: thin-layer 2D field: paused without source, refused export, "
                     "refinement to 140 cells, 2D and 3D movies, pause after a thinner layer.\n");
}

}  // namespace pelk
