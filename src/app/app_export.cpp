// The start of an animation export: the refusals, the frozen job and the exporter's settings.
#include <cmath>
#include <stdexcept>

#include "app/app.hpp"
#include "app/combined_field_state.hpp"
#include "app/view_commands.hpp"
#include "i18n/translation.hpp"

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
  app.video.exportCoverage = {};
  const GlTexture& live = app.coverage.coveragePreview;
  if (!live || !app.video.exportJob.coverage) return;
  GlTexture copy = createGlTexture2dMipmapped(live.width, live.height, live.format);
  copyGlTexture(live, copy);
  generateGlMipmaps(copy);
  app.renderer.check("Copy coverage preview");
  app.video.exportCoverage = std::move(copy);
}

}  // namespace

void App::beginExport(const std::filesystem::path& destination) {
  const bool combinedField = combinedFieldState(*this).switchOn;
  if (liveFieldDisplay.volumetric) throw std::runtime_error(kLocalFieldRefusal);
  if (explorationRunning(exploration) || lessons.activeLesson >= 0)
    throw std::runtime_error(kExplorationRefusal);
  if (viewSettings.radioMap && !renderer.radioMap.complete)
    throw std::runtime_error(kRadioMapRefusal);
  if (localVolume.constructing) throw std::runtime_error(kConstructionRefusal);
  if (video.exportRunning || video.videoExporter.busy())
    throw std::runtime_error(kExportAlreadyRunning);
  // The grid and pulse comparisons step grids of their own: an export may run beside them.
  if (exchangeBusy() || fieldStudyRunning()) throw std::runtime_error(kStudyRefusal);
  if (!combinedField && video.exportView == 2) throw std::runtime_error(kSplitRefusal);
  if (combinedField) {
    validateExchangeRegions(localVolume, document, true);
    // A hidden slice is one the plan has moved away from; a running build has dropped it.
    const LocalVolumeState& v = localVolume;
    if (!v.slice || v.sliceJob.active() || !v.sliceSettings.visible)
      throw std::runtime_error(kNoCombinedFieldRefusal);
    if (!std::isfinite(video.exportPhaseSpeed) || video.exportPhaseSpeed < 0.0f ||
        video.exportPhaseSpeed > kMaxPhaseSpeed)
      throw std::runtime_error(kPhaseSpeedRefusal);
  }
  if (!renderer.context) throw std::runtime_error(kNoDeviceRefusal);

  commitEdit(document);
  if (!combinedField) {
    if (coverage.fieldDirty) updateField(*this);
    if (!coverage.receptionError.empty()) throw std::runtime_error(coverage.receptionError);
  }
  // A slice the CPU engine still refines is taken whole: the video keeps its first picture.
  if (!combinedField && renderer.coverageRefining()) {
    coverage.coveragePowers = renderer.readCoverage(renderer.coverageResolution);
    uploadCoveragePreview(coverage, viewSettings, renderer);
  }
  const PlanGeometry& geometry = refreshPlanGeometry(document.planGeometry, document.project);

  VideoExportJob& job = video.exportJob;
  job = VideoExportJob{};
  job.language = interfaceLanguage;
  job.project = document.project;
  job.view = viewSettings;
  job.view.periodNs = waveField.pulseDuration;
  job.allPathTrails = waveField.allPathTrails;
  job.plan = geometry;
  job.paths = coverage.receiverPaths;
  job.planMin = {coverage.coveragePreviewBounds[0], coverage.coveragePreviewBounds[1]};
  job.planMax = {coverage.coveragePreviewBounds[2], coverage.coveragePreviewBounds[3]};
  job.planCenter = (video.exportPlanViewSize * 0.5f - plan.planPan) / plan.planZoom;
  job.planViewHeight = video.exportPlanViewSize.y / plan.planZoom;
  const OrbitCamera& camera = renderer.camera;
  job.cameraYaw = camera.yaw;
  job.cameraPitch = camera.pitch;
  job.cameraDistance = camera.distance;
  job.cameraTarget = camera.pan;
  job.startNs = video.exportStartNs;
  job.endNs = video.exportEndNs;
  if (video.exportCameraTour && video.exportView == 1 && !combinedField &&
      viewTools.tourViewpoints.size() >= 2)
    job.tour = viewTools.tourViewpoints;
  job.threeD = video.exportView == 1;
  job.split = video.exportView == 2;
  if (combinedField) {
    const ExchangeSliceSettings& s = localVolume.sliceSettings;
    job.slice = localVolume.slice;
    job.sliceDisplay = {s.mode, s.component, s.phase};
    job.phaseRate = s.animate ? 2.0 * double(video.exportPhaseSpeed) : 0.0;
    job.view.field = false;
    job.view.visible = false;
    job.view.legend = false;
    job.view.clean = true;
  }
  job.coverage = plan.showCoverage && !job.slice;
  job.structure = plan.showStructure;
  job.furniture = plan.showFurniture;
  job.furnitureLabels = plan.showFurnitureLabels;
  job.grid = plan.showGrid;
  job.roomLabels = plan.showRoomLabels;
  job.fitPlan = video.exportFitPlan;
  job.selectedPath = coverage.selectedPath;

  const bool fullHd = video.exportResolution == 1;
  video.exportSettings.width = fullHd ? 1920 : 1280;
  video.exportSettings.height = fullHd ? 1080 : 720;
  video.exportSettings.framesPerSecond = video.exportFrameRate == 1 ? 60 : 30;
  video.exportSettings.frameCount = video.exportSettings.framesPerSecond * video.exportSeconds;
  video.exportSettings.bitrate = fullHd ? kBitrate1080 : kBitrate720;
  if (job.threeD && !job.slice) {
    // Refused now rather than by the first frame of another size.
    int w = 0;
    int h = 0;
    sceneTargetSize(video.exportSettings.width, video.exportSettings.height, w, h);
    if (w != video.exportSettings.width || h != video.exportSettings.height)
      throw std::runtime_error(kSceneSizeRefusal);
  }
  if (job.view.field) {
    renderer.field.configure(document.project, job.planMin, job.planMax,
                             viewSettings.fieldSettings);
    renderer.field.study.requireResolved();
  }
  copyCoveragePreview(*this);
  video.videoExporter.start(destination, video.exportSettings);

  video.resumeFieldClockAfterExport = waveField.fieldPlaying;
  waveField.fieldPlaying = false;
  plan.canvasDrag = 0;
  plan.wallChainActive = false;
  video.exportRunning = true;
  video.exportStatus = "Rendering and encoding...";
}

}  // namespace pelk
