#include <array>
#include <exception>
#include <source_location>
#include <stdexcept>

#include "app/app.hpp"
#include "app/error_report.hpp"
#include "files/builtin_projects.hpp"
#include "model/validation.hpp"

namespace pelk {

namespace {

constexpr const char* kExperimentReady =
    "Wave experiment ready. Changes restart the field; loop replay warms up from zero.";
constexpr int32_t kFirstInspectionTool = 6;  // "Inspect reception"

// Scenes 4 to 6 show RF paths or the local field instead of the 2D field.
void leaveWaveField(App& app) {
  app.commitEdit();
  app.viewSettings.field = false;
  app.fieldLoop = false;
  app.fieldTime = 0.0f;
}

}  // namespace

void App::startLesson(int32_t lesson) {
  if (!exploration.jobs.empty() || explorationBusy())
    throw std::runtime_error("Finish the active study first.");
  commitEdit();
  LessonSandbox& s = lessonSandbox;
  s.project = project;
  s.viewSettings = viewSettings;
  s.undoStack = std::move(undoStack);
  s.redoStack = std::move(redoStack);
  undoStack.clear();
  redoStack.clear();
  s.projectPath = projectPath;
  s.modified = modified;
  s.viewMode = viewMode;
  s.activeExperiment = activeExperiment;
  s.showCoverage = showCoverage;
  s.fieldPlaying = fieldPlaying;
  s.fieldTime = fieldTime;
  s.fieldLoop = fieldLoop;
  s.loopStart = loopStart;
  s.loopEnd = loopEnd;
  s.local = std::move(savedLocal);
  savedLocal = KeptJson{};
  s.cameraYaw = renderer.camera.yaw;
  s.cameraPitch = renderer.camera.pitch;
  s.cameraZoom = renderer.camera.distance;
  s.playbackSpeed = playbackSpeed;
  s.showStructure = showStructure;
  s.showFurniture = showFurniture;
  s.showRoomLabels = showRoomLabels;
  s.showFurnitureLabels = showFurnitureLabels;
  s.resolutionOverlay = resolutionOverlay;
  s.local3DOpen = local3DOpen;
  s.combinedFieldOpen = combinedFieldOpen;
  local3DOpen = combinedFieldOpen = false;
  exploration.drawingRoute = exploration.addingTargets = exploration.walking = false;

  activeLesson = lesson;
  lessonStep = 0;
  explorationPlacement = std::array<float, 4>{470.0f, 350.0f, 15.0f, 520.0f};
  loadExperiment(lesson);
  exploration.status =
      "Lesson sandbox: your original project is retained. Return restores it.";
}

void App::loadExperiment(int32_t scene) {
  resetProject(experimentProject(scene), activeLesson >= 0);
  workspaceApplied = true;  // the scene's set-up is not a change of the user's
  ViewSettings& view = viewSettings;
  view.fieldSettings = FieldSettings{};
  activeExperiment = scene;
  view.cutaway = true;
  showStructure = showFurniture = showRoomLabels = showFurnitureLabels = true;
  viewMode = 2;
  renderer.camera.yaw = 0.75f;
  renderer.camera.pitch = 0.9f;
  renderer.camera.distance = 17.0f;
  playbackSpeed = 6.0f;
  loopStart = 15.0f;
  loopEnd = 55.0f;
  fieldLoop = true;
  view.architecturalVolume = view.radioMap = false;
  if (view.heightSlice) {
    view.heightSlice = false;
    fieldDirty = true;
  }
  commitEdit();
  view.field = true;
  fieldTime = 0.0f;
  fieldPlaying = true;
  receiverPathsOpen = false;
  if (tool >= kFirstInspectionTool) tool = 0;
  renderer.field.reset();

  std::string text = kExperimentReady;
  switch (scene) {
    case 3:
      view.fieldSettings.electromagnetic = true;
      view.fieldSettings.wavelength = 3.0f;
      view.probes = view.secondProbe = true;
      view.probePoints = {glm::vec2{4.0f, 4.0f}, glm::vec2{7.0f, 4.0f}};
      resolutionOverlay = true;
      if (!project.walls.empty()) select(ElementKind::wall, 0, project.walls[0].id);
      break;
    case 4:
      leaveWaveField(*this);
      view.repeat = true;
      view.periodNs = 60.0f;
      view.density = 3;
      view.cutaway = false;
      fieldPlaying = true;
      text = "RF top-edge diffraction: purple fronts pass over the low opaque screen.";
      break;
    case 5:
      leaveWaveField(*this);
      fieldPlaying = false;
      showCoverage = true;
      view.coverageLowDbm = -45.0f;
      view.coverageHighDbm = -15.0f;
      view.cutaway = true;
      view.inspect = false;
      view.clean = true;
      text = "Coherent RF: move the receiver across constructive and destructive interference "
             "fringes.";
      break;
    case 6: {
      leaveWaveField(*this);
      fieldPlaying = false;
      showCoverage = false;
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
      text = "Finite wall: inspect waves passing through and spreading around the wall in the "
             "local 3D field study.";
      break;
    }
    default:
      break;
  }
  status = text;
}

bool App::applyLessonChange(const std::function<void(Project&)>& change) {
  Project copy = project;
  change(copy);
  try {
    validateProject(copy);
  } catch (const std::exception& failure) {
    exploration.status = reportError(failure.what(), std::source_location::current());
    return false;
  }
  project = std::move(copy);
  discardEdit();  // the sandbox keeps no history of the lesson's controls
  planGeometry = PlanGeometryCache{};
  fieldDirty = true;
  return true;
}

}  // namespace pelk
