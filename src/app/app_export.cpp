// The start of an animation export: the refusals, the frozen job and the exporter's settings.
#include <stdexcept>

#include "app/app.hpp"
#include "app/scene_stand_ins.hpp"
#include "i18n/translation.hpp"

namespace pelk {
namespace {

constexpr const char* kLocalFieldRefusal =
    "Use Advanced study > Export local 3D MP4 for the local field.";
constexpr const char* kExplorationRefusal =
    "Finish the exploration study or lesson before exporting.";
constexpr const char* kRadioMapRefusal = "Wait for the radio map to finish before exporting.";
constexpr const char* kStudyRefusal = "Finish or cancel the running field study before exporting.";
constexpr const char* kSplitRefusal = "Split export requires a combined field.";
constexpr const char* kNoDeviceRefusal = "Video export needs the graphics device.";
constexpr const char* kSceneSizeRefusal =
    "The 3D view cannot be rendered at this video size. Choose 1280 x 720.";

constexpr std::uint32_t kBitrate720 = 8'000'000;
constexpr std::uint32_t kBitrate1080 = 16'000'000;

// The coverage picture a video shows, copied so that edits during the export leave it as it was.
void copyCoveragePreview(App& app) {
  app.exportCoverage = {};
  const GlTexture& live = app.coveragePreview;
  if (!live || !app.exportJob.coverage) return;
  GlTexture copy = createGlTexture2dMipmapped(live.width, live.height, live.format);
  copyGlTexture(live, copy);
  generateGlMipmaps(copy);
  app.renderer.check("Copy coverage preview");
  app.exportCoverage = std::move(copy);
}

}  // namespace

void App::beginExport(const std::filesystem::path& destination) {
  const CombinedFieldState combined = combinedFieldStandIn(*this);
  const bool combinedField = combined.switchOn && combined.available;
  if (liveFieldDisplay.volumetric) throw std::runtime_error(kLocalFieldRefusal);
  if (explorationRunning() || activeLesson >= 0) throw std::runtime_error(kExplorationRefusal);
  if (viewSettings.radioMap && !renderer.radioMap.complete)
    throw std::runtime_error(kRadioMapRefusal);
  if (exportRunning || videoExporter.busy()) throw std::runtime_error(kExportAlreadyRunning);
  if (exchangeBusy() || anyStudyRunning()) throw std::runtime_error(kStudyRefusal);
  if (!combinedField && exportView == 2) throw std::runtime_error(kSplitRefusal);
  if (combinedField) beginCombinedFieldExportStandIn(*this);
  if (!renderer.context) throw std::runtime_error(kNoDeviceRefusal);

  commitEdit();
  if (fieldDirty) updateField();
  if (!receptionError.empty()) throw std::runtime_error(receptionError);
  // A slice the CPU engine still refines is taken whole: the video keeps its first picture.
  if (renderer.coverageRefining()) {
    coveragePowers = renderer.readCoverage(renderer.coverageResolution);
    uploadCoveragePreview();
  }
  const PlanGeometry& plan = refreshPlanGeometry(planGeometry, project);

  VideoExportJob& job = exportJob;
  job = VideoExportJob{};
  job.language = interfaceLanguage;
  job.project = project;
  job.view = viewSettings;
  job.view.periodNs = pulseDuration;
  job.allPathTrails = allPathTrails;
  job.plan = plan;
  job.paths = receiverPaths;
  job.planMin = {coveragePreviewBounds[0], coveragePreviewBounds[1]};
  job.planMax = {coveragePreviewBounds[2], coveragePreviewBounds[3]};
  job.planCenter = (exportPlanViewSize * 0.5f - planPan) / planZoom;
  job.planViewHeight = exportPlanViewSize.y / planZoom;
  const OrbitCamera& camera = renderer.camera;
  job.cameraYaw = camera.yaw;
  job.cameraPitch = camera.pitch;
  job.cameraDistance = camera.distance;
  job.cameraTarget = camera.pan;
  job.startNs = exportStartNs;
  job.endNs = exportEndNs;
  if (exportCameraTour && exportView == 1 && tourViewpoints.size() >= 2) job.tour = tourViewpoints;
  job.threeD = exportView == 1;
  job.split = exportView == 2;
  job.coverage = showCoverage;
  job.structure = showStructure;
  job.furniture = showFurniture;
  job.furnitureLabels = showFurnitureLabels;
  job.grid = showGrid;
  job.roomLabels = showRoomLabels;
  job.fitPlan = exportFitPlan;
  job.selectedPath = selectedPath;

  const bool fullHd = exportResolution == 1;
  exportSettings.width = fullHd ? 1920 : 1280;
  exportSettings.height = fullHd ? 1080 : 720;
  exportSettings.framesPerSecond = exportFrameRate == 1 ? 60 : 30;
  exportSettings.frameCount = exportSettings.framesPerSecond * exportSeconds;
  exportSettings.bitrate = fullHd ? kBitrate1080 : kBitrate720;
  if (job.threeD) {
    // Refused now rather than by the first frame of another size.
    int w = 0;
    int h = 0;
    sceneTargetSize(exportSettings.width, exportSettings.height, w, h);
    if (w != exportSettings.width || h != exportSettings.height)
      throw std::runtime_error(kSceneSizeRefusal);
  }
  if (job.view.field) {
    renderer.field.configure(project, job.planMin, job.planMax, viewSettings.fieldSettings);
    renderer.field.study.requireResolved();
  }
  copyCoveragePreview(*this);
  videoExporter.start(destination, exportSettings);

  resumeFieldClockAfterExport = fieldPlaying;
  fieldPlaying = false;
  canvasDrag = 0;
  wallChainActive = false;
  exportRunning = true;
  exportStatus = "Rendering and encoding...";
}

}  // namespace pelk
