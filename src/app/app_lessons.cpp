/*
 * Runs the lessons and the wave scenes they are built on. Starting a lesson parks the user's
 * project, undo history and view settings in the lesson sandbox, then loads a scene over the live
 * state. Loading a scene first sets a common 2D field view and then lets single scenes override
 * it. Controls inside a lesson change the project through a validated copy, without undo history.
 */
#include "app/app_lessons.hpp"

#include <array>
#include <exception>
#include <source_location>
#include <stdexcept>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_exploration.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_selection.hpp"
#include "app/app_workspace.hpp"
#include "app/document_file.hpp"
#include "app/document_state.hpp"
#include "app/error_report.hpp"
#include "app/lesson_sandbox.hpp"
#include "files/builtin_projects.hpp"
#include "model/elements.hpp"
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
  // Playback itself is left to the caller: scene 4 keeps it running, while scene 5 and the finite
  // wall stop it.
  app.waveField.fieldLoop = false;
  app.waveField.fieldTime = 0.0f;
}

}  // namespace

// Constructor and destructor are defined here because unique_ptr needs the complete LessonSandbox
// to create and delete it.
LessonsState::LessonsState() : lessonSandbox(std::make_unique<LessonSandbox>()) {}
LessonsState::~LessonsState() = default;

void startLesson(App& app, int32_t lesson) {
  // Tested before anything is parked, so a refused start leaves both the sandbox and the project
  // as they were.
  if (explorationBusy(app))
    throw std::runtime_error("Finish the active study first.");
  // A pending edit is closed before the project and its history are set aside.
  commitEdit(app.document);
  LessonSandbox& s = *app.lessons.lessonSandbox;
  s.project = app.document.project;
  s.viewSettings = app.viewSettings;
  s.undoStack = std::move(app.document.undoStack);
  s.redoStack = std::move(app.document.redoStack);
  // A moved-from container has no guaranteed content, so both stacks are emptied explicitly and
  // the lesson starts without the user's history.
  app.document.undoStack.clear();
  app.document.redoStack.clear();
  s.projectPath = app.document.file->path;
  s.modified = app.document.modified;
  s.viewMode = app.mainWindow.viewMode;
  s.activeExperiment = app.lessons.activeExperiment;
  s.showCoverage = app.plan.showCoverage;
  s.fieldPlaying = app.waveField.fieldPlaying;
  s.fieldTime = app.waveField.fieldTime;
  s.fieldLoop = app.waveField.fieldLoop;
  s.loopStart = app.waveField.loopStart;
  s.loopEnd = app.waveField.loopEnd;
  // The local records are settled before they are moved out; the fresh KeptJson then replaces the
  // moved-from value.
  app.settleLocalRecords();
  s.local = std::move(app.savedLocal);
  app.savedLocal = KeptJson{};
  s.cameraYaw = app.renderer.camera.yaw;
  s.cameraPitch = app.renderer.camera.pitch;
  s.cameraZoom = app.renderer.camera.distance;
  s.playbackSpeed = app.waveField.playbackSpeed;
  s.showStructure = app.plan.showStructure;
  s.showFurniture = app.plan.showFurniture;
  s.showRoomLabels = app.plan.showRoomLabels;
  s.showFurnitureLabels = app.plan.showFurnitureLabels;
  s.resolutionOverlay = app.waveField.resolutionOverlay;
  s.local3DOpen = app.local3DOpen;
  s.combinedFieldOpen = app.waveField.combinedFieldOpen;
  // Closed only after both flags have been stored above, otherwise the sandbox would remember them
  // as closed.
  app.local3DOpen = app.waveField.combinedFieldOpen = false;
  app.exploration.drawingRoute = app.exploration.addingTargets = app.exploration.walking = false;

  // Must be set before loadExperiment, which tells resetProject whether a lesson is active by
  // testing for an index of 0 or more.
  app.lessons.activeLesson = lesson;
  app.lessons.lessonStep = 0;
  app.explorationView.explorationPlacement = std::array<float, 4>{470.0f, 350.0f, 15.0f, 520.0f};
  loadExperiment(app, lesson);
  app.exploration.status = "Lesson sandbox: your original project is retained. Return restores it.";
}

// Scenes without a case below keep the common set-up: split view and a looping 2D field.
void loadExperiment(App& app, int32_t scene) {
  resetProject(app, experimentProject(scene), app.lessons.activeLesson >= 0);
  ViewSettings& view = app.viewSettings;
  view.fieldSettings = FieldSettings{};
  app.lessons.activeExperiment = scene;
  view.cutaway = true;
  app.plan.showStructure = app.plan.showFurniture = app.plan.showRoomLabels =
      app.plan.showFurnitureLabels = true;
  app.mainWindow.viewMode = ViewMode::split;
  app.renderer.camera.yaw = 0.75f;
  app.renderer.camera.pitch = 0.9f;
  app.renderer.camera.distance = 17.0f;
  app.waveField.playbackSpeed = 6.0f;
  // Each replay covers 40 ns: a clock that reaches 56 wraps to 15 + (56 - 55) = 16. The first pass
  // starts at 0, so the field builds up before the loop begins.
  app.waveField.loopStart = 15.0f;
  app.waveField.loopEnd = 55.0f;
  app.waveField.fieldLoop = true;
  view.architecturalVolume = view.radioMap = false;
  if (view.heightSlice) {
    view.heightSlice = false;
    app.coverage.fieldDirty = true;
  }
  commitEdit(app.document);
  view.field = true;
  app.waveField.fieldTime = 0.0f;
  app.waveField.fieldPlaying = true;
  app.coverage.receiverPathsOpen = false;
  // Tools from 6 up fall back to tool 0, while tool 5 and below stay selected.
  if (app.plan.tool >= kFirstInspectionTool) app.plan.tool = 0;
  app.renderer.field.reset();

  std::string text = kExperimentReady;
  switch (scene) {
    case 3:
      view.fieldSettings.electromagnetic = true;
      view.fieldSettings.wavelength = 3.0f;
      view.probes = view.secondProbe = true;
      view.probePoints = {glm::vec2{4.0f, 4.0f}, glm::vec2{7.0f, 4.0f}};
      app.waveField.resolutionOverlay = true;
      // The selection needs a wall at index 0, so a project without walls selects nothing here.
      if (!app.document.project.walls.empty())
        select(app, ElementKind::wall, 0, app.document.project.walls[0].id);
      break;
    case 4:
      leaveWaveField(app);
      // With the 2D and architectural fields off, advanceFieldClock takes its pulse branch; repeat
      // keeps that branch from stopping playback when the pulse duration is reached.
      view.repeat = true;
      view.periodNs = 60.0f;
      view.density = ParticleDensity::high;
      view.cutaway = false;
      app.waveField.fieldPlaying = true;
      text = "RF top-edge diffraction: purple fronts pass over the low opaque screen.";
      break;
    case 5:
      leaveWaveField(app);
      // The common set-up switched playback on, and leaveWaveField does not switch it off.
      app.waveField.fieldPlaying = false;
      app.plan.showCoverage = true;
      view.coverageLowDbm = -45.0f;
      view.coverageHighDbm = -15.0f;
      view.cutaway = true;
      view.inspect = false;
      view.clean = true;
      text = "Coherent RF: move the receiver across constructive and destructive interference "
             "fringes.";
      break;
    case kFiniteWallExperiment: {
      leaveWaveField(app);
      app.waveField.fieldPlaying = false;
      app.plan.showCoverage = false;
      VolumeStudySettings& v = app.volumeSettings;
      // Starting from defaults keeps values of an earlier local study out of this scene.
      v = VolumeStudySettings{};
      v.resolution = 129;
      v.span = 1.1991699f;
      v.radius = 0.02f;
      v.currentMoment = 1e-6f;
      v.cpml = true;
      v.extendedAbsorber = true;
      v.requireResolvedStructures = true;
      app.renderer.camera.distance = 1.6f;
      app.liveFieldDisplay.intensity = 2000.0f;
      app.liveFieldDisplay.component = 2;  // "Ez / V per m"
      LocalVolumeState& local = app.localVolume;
      local.viewYaw = 0.75f;
      local.viewPitch = 0.55f;
      local.contrast = 2000.0f;
      local.displayComponent = FieldComponent::ez;
      beginVolumeStudy(app);
      local.scrollToTop = true;
      text = "Finite wall: inspect waves passing through and spreading around the wall in the "
             "local 3D field study.";
      break;
    }
    default:
      break;
  }
  // Written last, so the scene's text replaces any status left by the calls above.
  app.mainWindow.status = text;
}

// The change runs outside the try block, so an exception it throws itself reaches the caller, with
// the project still untouched. Only a failed validation is turned into a status and false.
bool applyLessonChange(App& app, const std::function<void(Project&)>& change) {
  Project copy = app.document.project;
  change(copy);
  try {
    validateProject(copy);
  } catch (const std::exception& failure) {
    app.exploration.status = reportError(failure.what(), std::source_location::current());
    return false;
  }
  app.document.project = std::move(copy);
  discardEdit(app.document);  // the sandbox keeps no history of the lesson's controls
  // The cached geometry belonged to the replaced project, so it is dropped together with it.
  app.document.planGeometry = PlanGeometryCache{};
  app.coverage.fieldDirty = true;
  return true;
}

}  // namespace pelk
