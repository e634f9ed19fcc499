#include <array>
#include <exception>
#include <source_location>
#include <stdexcept>

#include "app/app.hpp"
#include "app/error_report.hpp"
#include "files/builtin_projects.hpp"
#include "studies/project_validation.hpp"

namespace pelk {

namespace {

constexpr const char* kExperimentReady =
    "Wave experiment ready. Changes restart the field; loop replay warms up from zero.";
constexpr int32_t kFirstInspectionTool = 6;  // "Inspect reception"

// Scenes 4 to 6 show RF paths or the local field instead of the 2D field.
void leaveWaveField(App& app) {
  commitEdit(app.document);
  app.viewSettings.field = false;
  app.waveField.fieldLoop = false;
  app.waveField.fieldTime = 0.0f;
}

}  // namespace

void App::startLesson(int32_t lesson) {
  if (!exploration.jobs.empty() || explorationBusy())
    throw std::runtime_error("Finish the active study first.");
  commitEdit(document);
  LessonSandbox& s = lessons.lessonSandbox;
  s.project = document.project;
  s.viewSettings = viewSettings;
  s.undoStack = std::move(document.undoStack);
  s.redoStack = std::move(document.redoStack);
  document.undoStack.clear();
  document.redoStack.clear();
  s.projectPath = document.projectPath;
  s.modified = document.modified;
  s.viewMode = mainWindow.viewMode;
  s.activeExperiment = lessons.activeExperiment;
  s.showCoverage = plan.showCoverage;
  s.fieldPlaying = waveField.fieldPlaying;
  s.fieldTime = waveField.fieldTime;
  s.fieldLoop = waveField.fieldLoop;
  s.loopStart = waveField.loopStart;
  s.loopEnd = waveField.loopEnd;
  settleLocalRecords();
  s.local = std::move(savedLocal);
  savedLocal = KeptJson{};
  s.cameraYaw = renderer.camera.yaw;
  s.cameraPitch = renderer.camera.pitch;
  s.cameraZoom = renderer.camera.distance;
  s.playbackSpeed = waveField.playbackSpeed;
  s.showStructure = plan.showStructure;
  s.showFurniture = plan.showFurniture;
  s.showRoomLabels = plan.showRoomLabels;
  s.showFurnitureLabels = plan.showFurnitureLabels;
  s.resolutionOverlay = waveField.resolutionOverlay;
  s.local3DOpen = local3DOpen;
  s.combinedFieldOpen = waveField.combinedFieldOpen;
  local3DOpen = waveField.combinedFieldOpen = false;
  exploration.drawingRoute = exploration.addingTargets = exploration.walking = false;

  lessons.activeLesson = lesson;
  lessons.lessonStep = 0;
  explorationView.explorationPlacement = std::array<float, 4>{470.0f, 350.0f, 15.0f, 520.0f};
  loadExperiment(lesson);
  exploration.status =
      "Lesson sandbox: your original project is retained. Return restores it.";
}

void App::loadExperiment(int32_t scene) {
  resetProject(experimentProject(scene), lessons.activeLesson >= 0);
  document.workspaceApplied = true;  // the scene's set-up is not a change of the user's
  ViewSettings& view = viewSettings;
  view.fieldSettings = FieldSettings{};
  lessons.activeExperiment = scene;
  view.cutaway = true;
  plan.showStructure = plan.showFurniture = plan.showRoomLabels = plan.showFurnitureLabels = true;
  mainWindow.viewMode = 2;
  renderer.camera.yaw = 0.75f;
  renderer.camera.pitch = 0.9f;
  renderer.camera.distance = 17.0f;
  waveField.playbackSpeed = 6.0f;
  waveField.loopStart = 15.0f;
  waveField.loopEnd = 55.0f;
  waveField.fieldLoop = true;
  view.architecturalVolume = view.radioMap = false;
  if (view.heightSlice) {
    view.heightSlice = false;
    coverage.fieldDirty = true;
  }
  commitEdit(document);
  view.field = true;
  waveField.fieldTime = 0.0f;
  waveField.fieldPlaying = true;
  coverage.receiverPathsOpen = false;
  if (plan.tool >= kFirstInspectionTool) plan.tool = 0;
  renderer.field.reset();

  std::string text = kExperimentReady;
  switch (scene) {
    case 3:
      view.fieldSettings.electromagnetic = true;
      view.fieldSettings.wavelength = 3.0f;
      view.probes = view.secondProbe = true;
      view.probePoints = {glm::vec2{4.0f, 4.0f}, glm::vec2{7.0f, 4.0f}};
      waveField.resolutionOverlay = true;
      if (!document.project.walls.empty())
        select(ElementKind::wall, 0, document.project.walls[0].id);
      break;
    case 4:
      leaveWaveField(*this);
      view.repeat = true;
      view.periodNs = 60.0f;
      view.density = 3;
      view.cutaway = false;
      waveField.fieldPlaying = true;
      text = "RF top-edge diffraction: purple fronts pass over the low opaque screen.";
      break;
    case 5:
      leaveWaveField(*this);
      waveField.fieldPlaying = false;
      plan.showCoverage = true;
      view.coverageLowDbm = -45.0f;
      view.coverageHighDbm = -15.0f;
      view.cutaway = true;
      view.inspect = false;
      view.clean = true;
      text = "Coherent RF: move the receiver across constructive and destructive interference "
             "fringes.";
      break;
    case kFiniteWallExperiment: {
      leaveWaveField(*this);
      waveField.fieldPlaying = false;
      plan.showCoverage = false;
      VolumeStudySettings& v = volumeSettings;
      v = VolumeStudySettings{};
      v.resolution = 129;
      v.span = 1.1991699f;
      v.radius = 0.02f;
      v.currentMoment = 1e-6f;
      v.cpml = true;
      v.extendedAbsorber = true;
      v.requireResolvedStructures = true;
      renderer.camera.distance = 1.6f;
      liveFieldDisplay.intensity = 2000.0f;
      liveFieldDisplay.component = 2;  // "Ez / V per m"
      LocalVolumeState& local = localVolume;
      local.viewYaw = 0.75f;
      local.viewPitch = 0.55f;
      local.contrast = 2000.0f;
      local.displayComponent = 2;
      beginVolumeStudy();
      local.scrollToTop = true;
      text = "Finite wall: inspect waves passing through and spreading around the wall in the "
             "local 3D field study.";
      break;
    }
    default:
      break;
  }
  mainWindow.status = text;
}

bool App::applyLessonChange(const std::function<void(Project&)>& change) {
  Project copy = document.project;
  change(copy);
  try {
    validateProject(copy);
  } catch (const std::exception& failure) {
    exploration.status = reportError(failure.what(), std::source_location::current());
    return false;
  }
  document.project = std::move(copy);
  discardEdit(document);  // the sandbox keeps no history of the lesson's controls
  document.planGeometry = PlanGeometryCache{};
  coverage.fieldDirty = true;
  return true;
}

}  // namespace pelk
