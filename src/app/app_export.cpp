// The start of an animation export: the refusals, the frozen job and the exporter's settings.
#include "app/app_export.hpp"

#include <cmath>
#include <stdexcept>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_coupled_regions.hpp"
#include "app/app_coverage.hpp"
#include "app/combined_field_state.hpp"
#include "app/document_state.hpp"
#include "i18n/translation.hpp"
#include "studies/exchange_jobs.hpp"

namespace pelk {
namespace {

constexpr const char* kLocalFieldRefusal =
    "Use Advanced study > Export local 3D MP4 for the local field.";
constexpr const char* kExplorationRefusal =
    "Finish the exploration study or lesson before exporting.";
constexpr const char* kRadioMapRefusal = "Wait for the radio map to finish before exporting.";
constexpr const char* kConstructionRefusal =
    "Finish or cancel field construction before exporting.";
constexpr const char* kStudyRefusal = "Finish or cancel the running field study before exporting.";
constexpr const char* kSplitRefusal = "Split export requires a combined field.";
constexpr const char* kNoCombinedFieldRefusal = "Build a current combined field before exporting.";
constexpr const char* kPhaseSpeedRefusal = "Phase speed must be between 0 and 10.";
constexpr float kMaxPhaseSpeed = 10.0f;
constexpr const char* kNoDeviceRefusal = "Video export needs the graphics device.";
constexpr const char* kSceneSizeRefusal =
    "The 3D view cannot be rendered at this video size. Choose 1280 x 720.";

constexpr std::uint32_t kBitrate720 = 8'000'000;
constexpr std::uint32_t kBitrate1080 = 16'000'000;

// The coverage picture a video shows, copied so that edits during the export leave it as it was.
void copyCoveragePreview(App& app) {
  // Emptied first, so that an export without a coverage picture does not keep the texture of the
  // one before.
  app.video.exportCoverage = {};
  const GlTexture& live = app.coverage.coveragePreview;
  if (!live || !app.video.exportJob->coverage) return;
  GlTexture copy = createGlTexture2dMipmapped(live.width, live.height, live.format);
  copyGlTexture(live, copy);
  generateGlMipmaps(copy);
  app.renderer.check("Copy coverage preview");
  app.video.exportCoverage = std::move(copy);
}

}  // namespace

// Refusals are thrown as sentences for the caller to show. The checks that need no work come
// first, and exportRunning is set at the very end, so a throw at any step leaves it and the field
// clock as they were.
void beginExport(App& app, const std::filesystem::path& destination) {
  // Read once and used throughout: it decides which checks apply, whether coverage is refreshed
  // and what the job carries.
  const bool combinedField = combinedFieldState(app.localVolume).switchOn;
  if (app.liveFieldDisplay.volumetric) throw std::runtime_error(kLocalFieldRefusal);
  if (exportActivityRefused(app)) throw std::runtime_error(kExplorationRefusal);
  if (app.viewSettings.radioMap && !app.renderer.radioMap.complete)
    throw std::runtime_error(kRadioMapRefusal);
  if (app.localVolume.constructing) throw std::runtime_error(kConstructionRefusal);
  if (exportAlreadyRunning(app) || app.video.videoExporter->busy())
    throw std::runtime_error(kExportAlreadyRunning);
  // The grid and pulse comparisons step grids of their own: an export may run beside them.
  if (exchangeBusy(app) || app.fieldStudyRunning()) throw std::runtime_error(kStudyRefusal);
  if (!combinedField && app.video.exportView == ViewMode::split)
    throw std::runtime_error(kSplitRefusal);
  if (combinedField) {
    validateExchangeRegions(app.localVolume, app.document, true);
    // A hidden slice is one the plan has moved away from; a running build has dropped it.
    const LocalVolumeState& v = app.localVolume;
    if (!v.slice || v.sliceJob->active() || !v.sliceSettings.visible)
      throw std::runtime_error(kNoCombinedFieldRefusal);
    // A value that is not a number would pass both comparisons, because each is false for it, so
    // isfinite has to be tested too.
    if (!std::isfinite(app.video.exportPhaseSpeed) || app.video.exportPhaseSpeed < 0.0f ||
        app.video.exportPhaseSpeed > kMaxPhaseSpeed)
      throw std::runtime_error(kPhaseSpeedRefusal);
  }
  if (!app.renderer.context) throw std::runtime_error(kNoDeviceRefusal);

  // Closes a pending edit before the field is updated and the project copied, so the video shows
  // the edited plan.
  commitEdit(app.document);
  if (!combinedField) {
    // A dirty field is computed now, because the job copies the receiver paths and the preview
    // bounds below. The error is read afterwards, since it belongs to the field as just updated.
    if (app.coverage.fieldDirty) updateField(app);
    if (!app.coverage.receptionError.empty()) throw std::runtime_error(app.coverage.receptionError);
  }
  // A slice the CPU engine still refines is taken whole: the video keeps its first picture.
  if (!combinedField && app.renderer.coverageRefining()) {
    app.coverage.coveragePowers = app.renderer.readCoverage(app.renderer.coverageResolution);
    uploadCoveragePreview(app.coverage, app.viewSettings, app.renderer);
  }
  const PlanGeometry& geometry =
      refreshPlanGeometry(app.document.planGeometry, app.document.project);

  VideoExportJob& job = *app.video.exportJob;
  // Starts from an empty job because the tour and the slice are filled only under conditions;
  // otherwise those of an earlier export would remain.
  job = VideoExportJob{};
  job.language = interfaceLanguage;
  job.project = app.document.project;
  job.view = app.viewSettings;
  job.view.periodNs = app.waveField.pulseDuration;
  job.allPathTrails = app.waveField.allPathTrails;
  job.plan = geometry;
  job.paths = app.coverage.receiverPaths;
  job.planMin = {app.coverage.coveragePreviewBounds[0], app.coverage.coveragePreviewBounds[1]};
  job.planMax = {app.coverage.coveragePreviewBounds[2], app.coverage.coveragePreviewBounds[3]};
  // Inverts the plan view's pan and zoom to find the plan point at the middle of the view. A view
  // 800 wide with pan 100 and zoom 50 gives (400 - 100) / 50 = 6; a height of 600 covers 600 / 50
  // = 12 plan units.
  job.planCenter = (app.video.exportPlanViewSize * 0.5f - app.plan.planPan) / app.plan.planZoom;
  job.planViewHeight = app.video.exportPlanViewSize.y / app.plan.planZoom;
  const OrbitCamera& camera = app.renderer.camera;
  job.cameraYaw = camera.yaw;
  job.cameraPitch = camera.pitch;
  job.cameraDistance = camera.distance;
  job.cameraTarget = camera.pan;
  job.startNs = app.video.exportStartNs;
  job.endNs = app.video.exportEndNs;
  // A tour needs two viewpoints to move between; with fewer, the job keeps the camera copied
  // above.
  if (app.video.exportCameraTour && app.video.exportView == ViewMode::scene && !combinedField &&
      app.viewTools.tourViewpoints.size() >= 2)
    job.tour = app.viewTools.tourViewpoints;
  job.threeD = app.video.exportView == ViewMode::scene;
  job.split = app.video.exportView == ViewMode::split;
  if (combinedField) {
    const ExchangeSliceSettings& s = app.localVolume.sliceSettings;
    job.slice = app.localVolume.slice;
    job.sliceDisplay = {s.mode, s.component, s.phase};
    // The live view advances the phase by 2 radians per second, so an export speed of 1 matches
    // it, 0.5 halves it and 0 holds the phase still. A slice that is not animated on screen stays
    // still in the video.
    job.phaseRate = s.animate ? 2.0 * double(app.video.exportPhaseSpeed) : 0.0;
    // The combined field replaces the ordinary field. Clearing job.view.field also skips the field
    // configuration further down.
    job.view.field = false;
    job.view.visible = false;
    job.view.legend = false;
    job.view.clean = true;
  }
  // Needs job.slice to be set already, and copyCoveragePreview reads the result later, so this
  // order must stay.
  job.coverage = app.plan.showCoverage && !job.slice;
  job.structure = app.plan.showStructure;
  job.furniture = app.plan.showFurniture;
  job.furnitureLabels = app.plan.showFurnitureLabels;
  job.grid = app.plan.showGrid;
  job.roomLabels = app.plan.showRoomLabels;
  job.fitPlan = app.video.exportFitPlan;
  job.selectedPath = app.coverage.selectedPath;

  const bool fullHd = app.video.exportResolution == ExportResolution::fullHd;
  app.video.exportSettings.width = fullHd ? 1920 : 1280;
  app.video.exportSettings.height = fullHd ? 1080 : 720;
  app.video.exportSettings.framesPerSecond =
      app.video.exportFrameRate == ExportFrameRate::fps60 ? 60 : 30;
  // The length is a whole number of frames: 10 seconds at 60 frames per second gives 600.
  app.video.exportSettings.frameCount =
      app.video.exportSettings.framesPerSecond * app.video.exportSeconds;
  app.video.exportSettings.bitrate = fullHd ? kBitrate1080 : kBitrate720;
  if (job.threeD && !job.slice) {
    // Refused now rather than by the first frame of another size.
    int w = 0;
    int h = 0;
    // sceneTargetSize returns the size the 3D view would really get; any difference from the
    // video's size is refused. A combined field skips this test.
    sceneTargetSize(app.video.exportSettings.width, app.video.exportSettings.height, w, h);
    if (w != app.video.exportSettings.width || h != app.video.exportSettings.height)
      throw std::runtime_error(kSceneSizeRefusal);
  }
  if (job.view.field) {
    // The field is configured over the same plan rectangle the job has copied, and its study is
    // checked before the exporter starts.
    app.renderer.field.configure(app.document.project, job.planMin, job.planMax,
                                 app.viewSettings.fieldSettings);
    app.renderer.field.study.requireResolved();
  }
  copyCoveragePreview(app);
  // Started after the checks and copies above, with the live state changed only afterwards, so an
  // exporter that throws here does not leave the clock stopped.
  app.video.videoExporter->start(destination, app.video.exportSettings);

  // Remembered before the next line stops the clock; in the other order it would always be false
  // and playback would not resume.
  app.video.resumeFieldClockAfterExport = app.waveField.fieldPlaying;
  app.waveField.fieldPlaying = false;
  // Ends a drag or wall chain still open in the plan, so that it does not go on while the export
  // runs.
  app.plan.canvasDrag = PlanDrag::none;
  app.plan.wallChainActive = false;
  app.video.exportRunning = true;
  app.video.exportStatus = "Rendering and encoding...";
}

}  // namespace pelk
