// "--ui-test-field-feedback", frames 1700 to 1714: an analytic combined field of two ideal dipoles,
// installed as a finished slice, in the 3D view: one particle per valid sample and a marker per
// unavailable one, the three displays, one phase step a frame, pause, a selected layer and both
// vertical sections, the guide's plan refit, and a source edit that clears the stale slice.
// "--ui-test-combined-export", frames 1800 to 1809: the same field's 2D, 3D and split exports
// freeze the slice, refuse the guide and a second export, render frames that later display edits
// do not change, keep an existing file when cancelled and refuse a stale field.
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_exchange_slice.hpp"
#include "app/app_export.hpp"
#include "app/app_guided_field.hpp"
#include "app/combined_field_state.hpp"
#include "app/edit_commands.hpp"
#include "app/guided_field_state.hpp"
#include "app/local_volume_state.hpp"
#include "app/video_export_window_state.hpp"
#include "app/view_commands.hpp"
#include "app/view_mode.hpp"
#include "export/video_exporter.hpp"
#include "field2d/convergence_study.hpp"
#include "model/elements.hpp"
#include "model/physical_constants.hpp"
#include "model/project.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "studies/exchange_regions.hpp"
#include "studies/exchange_slice.hpp"
#include "studies/ideal_dipole.hpp"
#include "ui/export_frame.hpp"
#include "validation/coupled_study_steps.hpp"
#include "validation/failure_capture.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"
#include "validation/volume_topic_fixtures.hpp"

namespace pelk {
namespace {

// Drives two frame-numbered runs over one computed field, so that display and export can be
// checked without a solver. Both start with installAnalyticField, which fills app.localVolume with
// a slice, its settings and a fingerprint of the source it belongs to. The feedback run changes a
// display setting on one frame and reads app.renderer.sceneStatistics on a later one; the export
// run starts exports through app.video and holds its frame until the exporter gets far enough.
// Both end by weakening the emitter, after which the field must be treated as stale, so that step
// has to come last.
constexpr int32_t kSide = 32;
constexpr int32_t kLayers = 16;
// 32 x 32 x 16 = 16384, the exact sample count, so the assign calls in analyticSlice fit the
// reserved room.
constexpr std::size_t kSampleRoom = 16384;
constexpr const char* kCancelBytes = "preserve-existing-file";

double savedPhase = 0.0;
// One hold serves the waits of frames 1803 to 1807, which come one after another.
FrameHold exportHold;

// Phasors may be added component by component when both fields have the same frequency. That holds
// here because the second source is a copy of the first with another position and power.
VolumePhasor sum(const VolumePhasor& a, const VolumePhasor& b) {
  VolumePhasor s;
  for (std::size_t c = 0; c < 3; ++c) {
    s.electric[c] = a.electric[c] + b.electric[c];
    s.magnetic[c] = a.magnetic[c] + b.magnetic[c];
  }
  return s;
}

// Two ideal dipoles over 32 x 32 x 16 samples; the 8 x 8 corner of every layer is unavailable.
ExchangeSlice analyticSlice(const Source& primary) {
  ExchangeSlice slice;
  slice.sourceId = "display-fixture";
  slice.low = {-0.2, -0.2, 0.26};
  slice.high = {0.2, 0.2, 0.44};
  slice.side = kSide;
  slice.layers = kLayers;
  slice.selectedLayer = 8;
  // 2.4 repeats the emitter frequency set in installAnalyticField; the two must agree.
  slice.wavelength = freeSpaceWavelengthM(2.4);
  slice.fields.reserve(kSampleRoom);
  slice.valid.reserve(kSampleRoom);
  slice.unavailableReasons.reserve(kSampleRoom);
  const std::size_t count = std::size_t(kSide * kSide * kLayers);
  slice.fields.assign(count, VolumePhasor{});
  slice.valid.assign(count, 0);
  slice.unavailableReasons.assign(count, std::string());
  slice.regions.push_back({{-0.3, -0.3, 0.0}, {-0.15, -0.15, 0.5}});
  Source second = primary;
  second.pos = {0.5f, 0.4f};
  second.power -= 4.0f;
  for (int32_t k = 0; k < kLayers; ++k)
    for (int32_t j = 0; j < kSide; ++j)
      for (int32_t i = 0; i < kSide; ++i) {
        // x runs fastest, then y, then the layer: i = 5, j = 2, k = 1 gives 32 * (32 * 1 + 2) + 5
        // = 1093.
        const std::size_t index = std::size_t(kSide * (kSide * k + j) + i);
        // Indices 0 to 7 both ways are 64 samples a layer, 1024 in all. They keep valid at 0, a
        // default phasor and a reason, and add nothing to peak or to resolved, which grows by
        // 15360.
        if (i <= 7 && j <= 7) {
          slice.unavailableReasons[index] = "Display fixture: receiver inside extraction surface";
          continue;
        }
        const glm::dvec3 p = samplingCellCenter(slice, i, j, k);
        const VolumePhasor field = sum(idealDipolePhasor(primary, p), idealDipolePhasor(second, p));
        slice.fields[index] = field;
        slice.valid[index] = 1;
        ++slice.resolved;
        slice.peak = std::max(slice.peak, exchangeFieldMagnitude(field));
      }
  return slice;
}

// Leaves the state of a finished study without running one: the project first, then the record of
// the source, the slice and its settings. focusCombinedField comes last, once all of it is in
// place.
void installAnalyticField(App& app) {
  useDefaultProject(app);
  Project& p = app.document.project;
  p.name = "Analytic field display fixture";
  Source& emitter = p.primarySource;
  emitter.id = "display-fixture";
  emitter.pos = {-0.6f, 0.0f};
  emitter.height = 0.35f;
  emitter.frequency = 2.4f;
  emitter.halfWaveDipole = false;
  emitter.antennaAzimuth = 90.0f;
  emitter.antennaElevation = 0.0f;
  p.currentReceiver.position = {0.1f, 0.1f, 0.35f};
  p.furniture.push_back(lossySpecimen("mask-object", "Saved object", {-0.3f, -0.3f}, 0.15f, 0.5f));
  changed(app);
  stop2DField(app);
  app.mainWindow.viewMode = ViewMode::scene;
  app.local3DOpen = false;

  LocalVolumeState& v = app.localVolume;
  v.exchangeStudy.sourceId = "display-fixture";
  // The fingerprint must be taken after the emitter has its final values, as it records the source
  // the field belongs to; weakenEmitter later makes the two differ.
  v.exchangeStudy.sourceState = transmitterFingerprint(p.primarySource);
  v.slice = analyticSlice(p.primarySource);
  ++v.sliceRevision;
  v.sliceIdentity.clear();
  ExchangeSliceSettings& s = v.sliceSettings;
  s.active = true;
  s.visible = true;
  // These values repeat the slice's box: lowest z 0.26, width 0.2 + 0.2 = 0.4 and depth 0.44 -
  // 0.26 = 0.18. Change them together with analyticSlice.
  s.height = 0.26f;
  s.width = 0.4f;
  s.side = kSide;
  s.layers = kLayers;
  s.depth = 0.18f;
  s.status = "Analytic display fixture ready.";
  focusCombinedField(app);
}

void setDisplay(App& app, SliceMode mode, FieldComponent component) {
  app.localVolume.sliceSettings.mode = mode;
  app.localVolume.sliceSettings.component = component;
}

// Needs an installed slice, so it must not be called once frame 1712 has cleared it.
ExchangeSlice& slice(App& app) { return *app.localVolume.slice; }

// The statistics describe a scene already rendered, so a display change made on one frame is
// counted on a later one.
void checkCounts(App& app, std::int32_t frame, int32_t particles, int32_t missing,
                 std::string_view failed) {
  const SceneStatistics& s = app.renderer.sceneStatistics;
  dumpUiFailure(app, frame, s.availableSliceSamples == particles && s.missingSliceSamples == missing,
                std::string(failed));
}

void screenshot(App& app, std::string_view name) {
  captureScreenshot(app.renderer, validationPath(name));
}

// Lower power changes the source but not the stored samples, which makes the field stale.
void weakenEmitter(App& app) {
  app.document.project.primarySource.power -= 1.0f;
  changed(app);
}

// Most cases check the picture produced by settings from an earlier case, then set up the next
// display. Moving a setting to another frame separates it from its check.
void fieldFeedbackFrame(App& app, std::int32_t frame) {
  LocalVolumeState& v = app.localVolume;
  ExchangeSliceSettings& s = v.sliceSettings;
  switch (frame) {
    case 1700: installAnalyticField(app); break;
    // (32 x 32 - 64) x 16 layers = 15360 particles and 64 x 16 = 1024 markers, with the whole
    // volume shown.
    case 1702:
      checkCounts(app, frame, 15360, 1024,
                  "3D field masks or particle counts differ from cached samples");
      screenshot(app, "field-feedback-3d-magnitude.bmp");
      setDisplay(app, SliceMode::waveOscillation, FieldComponent::ey);
      break;
    case 1704:
      screenshot(app, "field-feedback-3d-harmonic.bmp");
      setDisplay(app, SliceMode::energyFlow, FieldComponent::ey);
      break;
    case 1706:
      dumpUiFailure(app, frame, app.renderer.sceneStatistics.energyFlowArrows > 0,
                    "3D energy arrows missing");
      screenshot(app, "field-feedback-3d-flow.bmp");
      app.mainWindow.viewMode = ViewMode::split;
      app.plan.fitPlanRequested = true;
      break;
    case 1707: openFieldControls(app); break;
    case 1708:
      savedPhase = s.phase;
      // Further ticks inside the same frame must leave the phase alone, so two views do not double
      // the speed. Animation is then switched off, and the phase must still equal savedPhase on
      // frame 1710.
      tickExchangeSlice(app);
      tickExchangeSlice(app);
      dumpUiFailure(app, frame, s.phase == savedPhase,
                    "Split-view animation advanced more than once");
      s.animate = false;
      screenshot(app, "field-feedback-panel.bmp");
      app.waveField.combinedFieldOpen = false;
      break;
    case 1709:
      slice(app).showVolume = false;
      slice(app).selectedLayer = 12;
      break;
    case 1710:
      // One layer has 32 x 32 = 1024 samples, of which the 8 x 8 corner is masked: 960 and 64.
      checkCounts(app, frame, 960, 64, "Selected volume layer does not match cached plane");
      screenshot(app, "field-volume-selected-layer.bmp");
      dumpUiFailure(app, frame, s.phase == savedPhase, "Paused cached phase advanced");
      slice(app).plane = SlicePlane::xz;
      // Column 4 lies inside the masked corner (0 to 7), so a vertical section of 32 x 16 = 512
      // samples loses 8 x 16 = 128 and keeps 384. A column from 8 up would cross no masked sample.
      // The YZ section on the next frame uses the same column.
      slice(app).selectedColumn = 4;
      setDisplay(app, SliceMode::waveOscillation, FieldComponent::ey);
      app.plan.fitPlanRequested = true;
      break;
    case 1711:
      checkCounts(app, frame, 384, 128, "XZ plane lost its masks or samples");
      screenshot(app, "field-clarity-xz.bmp");
      slice(app).plane = SlicePlane::yz;
      app.plan.fitPlanRequested = true;
      break;
    case 1712: {
      checkCounts(app, frame, 384, 128, "YZ plane lost its masks or samples");
      screenshot(app, "field-clarity-yz.bmp");
      // Cleared first, so that the check below proves openGuide itself asked for the refit.
      app.plan.fitPlanRequested = false;
      openGuide(app);
      dumpUiFailure(
          app, frame,
          app.guidedField.open && app.plan.fitPlanRequested && app.mainWindow.viewMode == ViewMode::plan,
          "Returning from vertical section did not refit the drawing guide");
      app.guidedField.open = false;
      app.local3DOpen = false;
      app.waveField.combinedFieldOpen = false;
      // The tick after this change has to drop the slice and leave a status that says so, while
      // the settings stay active.
      weakenEmitter(app);
      tickExchangeSlice(app);
      const CombinedFieldState combined = combinedFieldState(app);
      dumpUiFailure(app, frame,
                    !v.slice && !combined.shown && contains(s.status, "changed") && s.active,
                    "Stale field was not cleared with actionable feedback");
      break;
    }
    case 1713:
      screenshot(app, "field-feedback-stale.bmp");
      writeResultFile("field-feedback-ui.txt",
                      "3D magnitude/harmonic/flow; 15360 valid volume particles, 1024 unavailable "
                      "samples; split-view clock; pause; stale-source feedback passed.\n");
      break;
    default: break;
  }
}

bool exportRunning(App& app) { return app.video.exportRunning; }

// Holds while the export runs, then requires it done.
bool holdExport(App& app, std::int32_t& frame) {
  if (holdFrame(exportHold, frame, exportRunning(app), kDefaultHoldLimitSeconds,
                "The combined-field export did not finish"))
    return true;
  dumpUiFailure(app, frame, app.video.videoExporter->status().state == VideoExportState::Done,
                app.video.exportStatus);
  return false;
}

bool exportRefused(App& app, std::string_view name) {
  // beginExport reports a refusal by throwing; a normal return means it accepted the export, which
  // counts as not refused.
  try {
    beginExport(app, validationPath(name));
  } catch (const std::exception&) {
    return true;
  }
  return false;
}

// Renders one frame directly, apart from the export's own output. The settings are those of the
// current export, even when the job is an edited copy.
std::vector<std::uint8_t> exportFrame(App& app, const VideoExportJob& job, int32_t index) {
  return renderExportFrame(app.renderer, job, nullptr, app.video.exportSettings, index);
}

void compareFrozenFrames(App& app, std::int32_t frame) {
  const VideoExportJob& job = *app.video.exportJob;
  const std::vector<std::uint8_t> a = exportFrame(app, job, 0);
  // Changes the live slice between two renders of frame 0; equal bytes show that the job keeps its
  // own copy. Frame 1803 resets the plane, layer and image settings before the next export.
  ExchangeSlice& live = slice(app);
  live.selectedLayer = 2;
  live.volumeOpacity = 0.2f;
  live.plane = SlicePlane::yz;
  live.selectedColumn = 4;
  live.brightness = 1.4f;
  live.contrast = 0.8f;
  live.smooth = false;
  const std::vector<std::uint8_t> b = exportFrame(app, job, 0);
  dumpUiFailure(app, frame, a == b, "Live display settings changed frozen export");
  // With a phase rate of 0, frames 0 and 29, the first and last of one second at 30 fps, must show
  // the same field.
  VideoExportJob still = job;
  still.phaseRate = 0.0;
  const std::vector<std::uint8_t> c = exportFrame(app, still, 0);
  const std::vector<std::uint8_t> d = exportFrame(app, still, 29);
  const int32_t width = app.video.exportSettings.width;
  const int32_t height = app.video.exportSettings.height;
  // Four bytes a pixel. The size test comes first so the row comparisons stay inside both buffers.
  bool same = c.size() == d.size() && c.size() == std::size_t(width) * std::size_t(height) * 4;
  // Leaves out the top 75 and bottom 85 rows, so differences there do not count. At 1280 x 720
  // rows 75 to 634 are compared, the first starting at byte 75 * 1280 * 4 = 384000.
  for (int32_t y = 75; same && y < height - 85; ++y) {
    const std::size_t row = std::size_t(y) * std::size_t(width) * 4;
    same = std::equal(c.begin() + std::ptrdiff_t(row), c.begin() + std::ptrdiff_t(row + width * 4),
                      d.begin() + std::ptrdiff_t(row));
  }
  dumpUiFailure(app, frame, same, "Paused field changed across exported frames");
}

void check3DExportFrames(App& app, std::int32_t frame) {
  const OrbitCamera& camera = app.renderer.camera;
  const float yaw = camera.yaw, pitch = camera.pitch, distance = camera.distance;
  // A copy, so switching the mode and the volume display leaves the running export as it is. s
  // below is a reference, so after each exportFrame call it shows the counts of that render.
  VideoExportJob flow = *app.video.exportJob;
  flow.sliceDisplay.mode = SliceMode::energyFlow;
  const SceneStatistics& s = app.renderer.sceneStatistics;
  const std::vector<std::uint8_t> image = exportFrame(app, flow, 0);
  dumpUiFailure(app, frame,
                !image.empty() && s.energyFlowArrows > 0 && flow.slice &&
                    uint64_t(s.availableSliceSamples) == flow.slice->resolved,
                "Export lost volume arrows or samples");
  dumpUiFailure(app, frame,
                camera.yaw == yaw && camera.pitch == pitch && camera.distance == distance,
                "Export altered live camera");
  // With the volume off, layer 8 in the XY plane is what remains: 1024 - 64 = 960 samples.
  flow.slice->showVolume = false;
  exportFrame(app, flow, 0);
  dumpUiFailure(app, frame, s.availableSliceSamples == 960, "Export ignored selected-plane display");
}

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, which
// differs from kCancelBytes.
std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void combinedExportFrame(App& app, std::int32_t& frame) {
  VideoExportWindowState& e = app.video;
  switch (frame) {
    case 1800:
      installAnalyticField(app);
      setDisplay(app, SliceMode::waveOscillation, FieldComponent::ey);
      app.localVolume.sliceSettings.phase = 0.3;
      app.localVolume.sliceSettings.animate = true;
      e.exportWindowOpen = true;
      e.exportSeconds = 1;
      e.exportPhaseSpeed = 2.0f;
      e.exportView = ViewMode::plan;
      e.exportResolution = ExportResolution::hd;
      e.exportFrameRate = ExportFrameRate::fps30;
      e.exportFitPlan = true;
      break;
    case 1802:
      beginExport(app, validationPath("combined-export-2d.mp4"));
      dumpUiFailure(app, frame, e.exportJob->slice.has_value(), "Combined export did not freeze cache");
      openGuide(app);
      dumpUiFailure(app, frame, !app.guidedField.open && exportRunning(app),
                    "Guide entry interrupted an active export");
      // The refused second call must also leave the first export running with its job and slice
      // intact, since compareFrozenFrames goes on to use them.
      dumpUiFailure(app, frame,
                    exportRefused(app, "combined-export-concurrent.mp4") && exportRunning(app) &&
                        e.exportJob->slice.has_value(),
                    "Concurrent export damaged frozen state");
      compareFrozenFrames(app, frame);
      break;
    case 1803: {
      if (holdExport(app, frame)) return;
      ExchangeSlice& live = slice(app);
      live.selectedLayer = 8;
      live.volumeOpacity = 0.065f;
      live.plane = SlicePlane::xy;
      live.smooth = true;
      live.contrast = 1.0f;
      live.brightness = 1.0f;
      e.exportView = ViewMode::scene;
      e.exportResolution = ExportResolution::fullHd;
      e.exportFrameRate = ExportFrameRate::fps60;
      beginExport(app, validationPath("combined-export-3d.mp4"));
      check3DExportFrames(app, frame);
      break;
    }
    case 1804: {
      if (holdExport(app, frame)) return;
      e.exportView = ViewMode::split;
      e.exportResolution = ExportResolution::hd;
      e.exportFrameRate = ExportFrameRate::fps30;
      ExchangeSlice& live = slice(app);
      live.plane = SlicePlane::xz;
      live.selectedColumn = 4;
      live.showVolume = false;
      live.brightness = 1.2f;
      live.contrast = 1.3f;
      beginExport(app, validationPath("combined-export-split.mp4"));
      break;
    }
    case 1805:
      if (holdExport(app, frame)) return;
      // The destination exists with known bytes before the export starts. 30 seconds at 30 fps is
      // 900 frames, which leaves time to cancel midway.
      writeResultFile("combined-export-cancel.mp4", kCancelBytes);
      e.exportSeconds = 30;
      beginExport(app, validationPath("combined-export-cancel.mp4"));
      break;
    case 1806:
      // Waits for two submitted frames, so the cancel reaches an export that is under way.
      if (holdFrame(exportHold, frame, e.videoExporter->status().submittedFrames < 2,
                    kDefaultHoldLimitSeconds, "The cancelled export submitted no frames"))
        return;
      e.videoExporter->cancel();
      break;
    case 1807:
      if (holdFrame(exportHold, frame, exportRunning(app), kDefaultHoldLimitSeconds,
                    "The cancelled export did not end"))
        return;
      dumpUiFailure(app, frame, e.videoExporter->status().state == VideoExportState::Cancelled,
                    "Combined export cancellation failed");
      dumpUiFailure(app, frame,
                    fileBytes(validationPath("combined-export-cancel.mp4")) == kCancelBytes,
                    "Cancellation replaced existing destination");
      // Comes after the cancelled export has ended: a running export is itself a ground for
      // refusal, and the check would not show that the stale field was the cause.
      weakenEmitter(app);
      dumpUiFailure(app, frame,
                    exportRefused(app, "combined-export-stale.mp4") && !exportRunning(app),
                    "Stale combined field exported");
      writeResultFile("combined-export-ui.txt",
                      "2D 720p30, 3D 1080p60, split 720p30; frozen cache; deterministic frame; "
                      "paused field; cancellation preserves destination; stale source rejected.\n");
      e.exportWindowOpen = false;
      break;
    default: break;
  }
}

}  // namespace

void fieldFeedbackStep(App& app, const StartupOptions&, std::int32_t& frame) {
  fieldFeedbackFrame(app, frame);
}
void fieldFeedbackAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  if (frame == 1714)
    printSummaryLine("PASS: combined field in 3D with its masks, three displays, one phase step a "
                     "frame, pause, layer and vertical sections, guide refit, stale source "
                     "cleared.\n");
}

void combinedExportStep(App& app, const StartupOptions&, std::int32_t& frame) {
  combinedExportFrame(app, frame);
}
void combinedExportAfterFrame(App&, const StartupOptions&, std::int32_t frame) {
  if (frame == 1809)
    printSummaryLine("PASS: combined-field 2D, 3D and split exports from a frozen slice; guide and "
                     "second export refused; cancellation keeps the file; stale field refused.\n");
}

}  // namespace pelk
