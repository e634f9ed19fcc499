#include <memory>
#include <source_location>
#include <stdexcept>
#include <utility>

#include "app/app.hpp"
#include "app/error_report.hpp"
#include "app/exploration_json.hpp"
#include "app/guide_workspace.hpp"
#include "app/local_records.hpp"
#include "app/study_table.hpp"
#include "app/workspace_json.hpp"
#include "files/json_members.hpp"
#include "files/settings_json.hpp"
#include "files/workspace_limits.hpp"
#include "i18n/translation.hpp"
#include "platform/memory_pages.hpp"

namespace pelk {

using nlohmann::json;

KeptJson App::guideWorkspace() const {
  return guideSection(savedGuide, guideSettingsOf(guidedField));
}

WorkspaceView App::currentView() const {
  WorkspaceView v;
  v.viewpoints = viewTools.tourViewpoints;
  v.tourSeconds = viewTools.tourSeconds;
  v.view = mainWindow.viewMode;
  v.selectedPath = coverage.selectedPath;
  v.coverageSide = renderer.coverageResolution;
  v.cameraPan = renderer.camera.pan;
  v.volumetric = liveFieldDisplay.volumetric;
  v.volumeOpacity = liveFieldDisplay.opacity;
  v.volumeIntensity = liveFieldDisplay.intensity;
  v.volumeQuality = liveFieldDisplay.quality;
  v.volumeComponent = liveFieldDisplay.component;
  v.walls = plan.showStructure;
  v.furnishings = plan.showFurniture;
  v.furnitureLabels = plan.showFurnitureLabels;
  v.coverage = plan.showCoverage;
  v.grid = plan.showGrid;
  v.roomTags = plan.showRoomLabels;
  v.animateAllPaths = waveField.allPathTrails;
  v.resolutionOverlay = waveField.resolutionOverlay;
  v.fieldLoop = waveField.fieldLoop;
  v.advanced = mainWindow.advancedMode;
  const PlanView view = savedPlanView(planViewOf(*this), plan.planCanvasSize / 2.0f);
  v.scale = view.scale;
  v.yaw = renderer.camera.yaw;
  v.pitch = renderer.camera.pitch;
  v.zoom = renderer.camera.distance;
  v.playbackSpeed = waveField.playbackSpeed;
  v.loopStart = waveField.loopStart;
  v.loopEnd = waveField.loopEnd;
  v.pan = view.pan;
  v.style = viewSettings;
  return v;
}

Viewpoint App::currentViewpoint() const {
  Viewpoint p;
  p.yaw = renderer.camera.yaw;
  p.pitch = renderer.camera.pitch;
  p.zoom = renderer.camera.distance;
  p.pan = renderer.camera.pan;
  return p;
}

json App::workspaceToJson() const {
  settleLocalRecords();
  return {{"version", kWorkspaceVersion},
          {"view", viewStateToJson(currentView())},
          {"explore", exploreWorkspaceJson(exploration)},
          {"volumeSettings", volumeStudySettingsToJson(volumeSettings)},
          {"tracing", tracingLayerToJson(tracing.tracingLayer)},
          {"guide", keptValue(guideWorkspace(), defaultGuideJson)},
          {"local", keptValue(savedLocal, defaultLocalJson)}};
}

WorkspaceText App::workspaceText() const {
  settleLocalRecords();
  return pelk::workspaceText(currentView(), exploration, volumeSettings, tracing.tracingLayer,
                             guideWorkspace(), savedLocal);
}

std::string App::workspaceSnapshot() const {
  using json_members::write;
  const GuidedFieldState& g = guidedField;
  // Which views, windows and field displays are shown is saved with the project but is no
  // unsaved change of it: switching to the local field, the radio map or the height slice is a
  // way of looking at the project.
  WorkspaceView view = currentView();
  view.view = WorkspaceView{}.view;
  view.volumetric = WorkspaceView{}.volumetric;
  const ViewSettings shown{};
  view.style.field = shown.field;
  view.style.architecturalVolume = shown.architecturalVolume;
  view.style.radioMap = shown.radioMap;
  view.style.heightSlice = shown.heightSlice;
  ExplorationState study = exploration;
  study.visible = ExplorationState{}.visible;
  const json snapshot = {
      {"view", viewStateToJson(view)},
      {"study", explorationToJson(study)},
      {"volume", volumeStudySettingsToJson(volumeSettings)},
      {"guide", json::array({g.hasArea, write(g.low), write(g.high), g.emitter, g.quality,
                             write(g.base), write(g.depth)})}};
  return snapshot.dump(-1, ' ', false, json::error_handler_t::strict);
}

void App::applyWorkspace(WorkspaceState& state) {
  // Checked before anything is stopped or reset, so a refused view leaves the App as it was.
  if (!tourAndCutawayValid(state.view)) throw std::runtime_error(kInvalid3DView);

  tracing.tracingLayer = state.tracing;
  restoreTracing(tracing);
  // The local volume belongs to the state being replaced; its build is stopped before it goes.
  // The combined field, the exchanges and their audits join here with their records.
  resetLocalVolume(localVolume);

  liveFieldDisplay = VolumeFieldDisplay{};
  liveFieldDisplay.volumetric = state.view.volumetric;
  liveFieldDisplay.opacity = state.view.volumeOpacity;
  liveFieldDisplay.intensity = state.view.volumeIntensity;
  liveFieldDisplay.quality = state.view.volumeQuality;
  liveFieldDisplay.component = state.view.volumeComponent;

  const WorkspaceView& v = state.view;
  mainWindow.viewMode = v.view;
  coverage.selectedPath = v.selectedPath;
  plan.showStructure = v.walls;
  plan.showFurniture = v.furnishings;
  plan.showFurnitureLabels = v.furnitureLabels;
  plan.showCoverage = v.coverage;
  plan.showGrid = v.grid;
  plan.showRoomLabels = v.roomTags;
  waveField.allPathTrails = v.animateAllPaths;
  waveField.resolutionOverlay = v.resolutionOverlay;
  waveField.fieldLoop = v.fieldLoop;
  mainWindow.advancedMode = v.advanced;
  plan.planZoom = v.scale;
  plan.planPan = v.pan;
  plan.fitPlanRequested = false;  // a restored view is shown as it was saved
  renderer.camera.yaw = v.yaw;
  renderer.camera.pitch = v.pitch;
  renderer.camera.distance = v.zoom;
  renderer.camera.pan = v.cameraPan;
  viewTools.tourViewpoints = std::move(state.view.viewpoints);
  viewTools.tourSeconds = v.tourSeconds;
  viewTools.tourPlaying = false;
  if (v.coverageSide != 0) setCoverageResolution(renderer, v.coverageSide);
  waveField.playbackSpeed = v.playbackSpeed;
  waveField.loopStart = v.loopStart;
  waveField.loopEnd = v.loopEnd;

  viewSettings = std::move(state.view.style);
  viewSettings.sliceHeight =
      clampSliceHeight(viewSettings.sliceHeight, document.project.surfaceHeight);
  waveField.fieldPlaying = false;
  waveField.fieldTime = 0.0f;

  // A study still computing belongs to the state being replaced.
  if (explorationView.studyMapDispatched) renderer.stopCoverageRefinement();
  explorationView.studyMapDispatched = false;
  explorationView.studySnapshot.reset();
  exploration = std::move(state.explore);
  exploration.roomHeight = clampSliceHeight(exploration.roomHeight, document.project.surfaceHeight);
  clearComparisonCaptures(explorationView);
  // Only a workspace that brings results restores studies; a new project has none to speak of.
  const ExplorationState& e = exploration;
  const bool results = e.before || e.after || e.walk || e.placementMap || e.roomsMap ||
                       !e.uncertainty.empty() || !e.candidateMaps.empty();
  exploration.status =
      results ? "Restored saved studies. Historical results are retained; rerun after edits."
              : kExplorationIdleStatus;
  volumeSettings = state.volumeSettings;
  // The guide starts afresh: a run belongs to the state being replaced.
  if (guidedField.stage != 0) cancelGuidedField();
  guidedField = GuidedFieldState{};
  savedGuide = std::move(state.guide);
  if (guideRead(savedGuide))
    applyGuideSettings(guidedField, readGuideSettings(savedGuide.members));
  dropLocalRecordsLater();
  savedLocal = std::move(state.local);
  applyLocalRecords(localVolume, state, savedLocal.members, document.project);
  // An empty kept object stands for "nothing read": the writer then gives the defaults.
  for (KeptJson* kept : {&savedGuide, &savedLocal})
    if (kept->text && *kept->text == "{}") *kept = KeptJson{};

  document.workspaceApplied = true;
  plan.tool = 0;
  plan.measureStarted = false;
  selection.selectedNote = -1;
  document.modified = false;
  coverage.fieldDirty = true;
}

void App::resetProject(Project replacement, bool keepWorkspace) {
  // The studies belong to the project being replaced, also when the workspace stays.
  endStudiesOfReplacedProject(*this);
  if (renderer.context != nullptr) renderer.resetProjectResources();
  if (!keepWorkspace) tracing.tracingLayer = TracingLayer{};
  if (recovery.recoveryStore)
    recovery.recoveryStore->removeMarker();  // the next copy writes it again
  if (!keepWorkspace) {
    WorkspaceState defaults;
    applyWorkspace(defaults);
  }
  plan.armedObjectKind = -1;
  document.project = std::move(replacement);
  document.project.refreshAutomaticNames(translate);
  document.projectPath.clear();
  document.undoStack.clear();
  document.redoStack.clear();
  discardEdit(document);
  document.modified = false;
  coverage.fieldDirty = true;
  coverage.receptionError.clear();
  sceneView.sceneRenderError.clear();
  plan.fitPlanRequested = true;
  plan.wallChainActive = false;
  mainWindow.middleCaptureOwner = -1;
  mainWindow.middleCaptureViewMode = -1;
  // No index or snapshot of the old project survives.
  clearSelection(selection, selector);
  selection.roomSelection = RoomSelection{};
  selector.selectorRows.clear();
  sceneView.focusPoints.clear();
  plan.canvasDrag = 0;
  plan.tool = 0;
  document.planGeometry = PlanGeometryCache{};
  waveField.fieldPlaying = false;
  waveField.fieldTime = 0.0f;
  viewSettings.probes = false;
  lessons.activeExperiment = -1;
  waveField.fieldLoop = false;
  mainWindow.status = "New project ready.";
  // The old project's grids and meshes leave free holes in the heap that no later block may fill.
  returnFreedMemory();
}

bool App::confirmReplaceProject(std::function<void()> replace) {
  return askToSaveThen("Save your current project before starting another?", std::move(replace));
}

bool App::askToSaveThen(const char* question, std::function<void()> then) {
  commitEdit(document);
  if (!document.modified) {
    then();
    return true;
  }
  if (!dialogs.yesNoCancel) {
    document.saveQuestion = {true, question, std::move(then)};
    return false;
  }
  switch (dialogs.yesNoCancel("Pelk", translate(question))) {
    case DialogAnswer::cancel: return false;
    case DialogAnswer::yes:
      if (!saveFile(false)) return false;
      break;
    case DialogAnswer::no: break;
  }
  then();
  return true;
}

void App::answerSaveQuestion(DialogAnswer answer) {
  std::function<void()> then = std::move(document.saveQuestion.then);
  document.saveQuestion = {};
  if (answer == DialogAnswer::cancel || !then) return;
  const auto run = [this, then] {
    try {
      then();
    } catch (const std::exception& e) {
      mainWindow.status = reportError(e.what(), std::source_location::current());
    }
  };
  // Without the desktop's dialog the name is asked in PELK's own window, which goes on after.
  if (answer == DialogAnswer::yes && !saveFile(false, run)) return;
  run();
}

void App::chooseActivity(int32_t activity) {
  if (activityRefused()) {
    mainWindow.status = kActivityRefusedWhileBusy;
    return;
  }
  waveField.combinedFieldOpen = false;
  if (activity == 0) {
    viewSettings.field = false;
    plan.showCoverage = true;
    viewSettings.visible = false;
    viewSettings.inspect = false;
    viewSettings.legend = false;
    mainWindow.viewMode = 2;
    waveField.fieldPlaying = false;
    mainWindow.status =
        "Coverage: estimated received power in dBm. Move the router or inspect a receiver.";
  } else if (activity == 1) {
    viewSettings.fieldSettings = FieldSettings{};
    viewSettings.fieldSettings.electromagnetic = true;
    viewSettings.fieldSettings.convolutionPml = true;
    viewSettings.fieldSettings.extendedCpml = true;
    viewSettings.fieldSettings.monochrome = true;
    viewSettings.field = true;
    viewSettings.visible = true;
    viewSettings.legend = true;
    plan.showCoverage = false;
    mainWindow.viewMode = 2;
    waveField.fieldTime = 0.0f;
    waveField.fieldPlaying = true;
    mainWindow.status =
        "Visible waves use enlarged wavelengths. This is a teaching view, not measured Wi-Fi "
        "coverage.";
  } else if (activity == 2) {
    waveField.fieldPlaying = false;
    openGuide();
  }
  document.modified = true;
  coverage.fieldDirty = true;
  plan.fitPlanRequested = true;
  mainWindow.activityChooserOpen = false;
}

void App::endLessonSandbox() {
  if (lessons.activeLesson < 0) return;
  LessonSandbox& s = lessons.lessonSandbox;
  document.project = std::move(s.project);
  viewSettings = std::move(s.viewSettings);
  document.undoStack = std::move(s.undoStack);
  document.redoStack = std::move(s.redoStack);
  s.undoStack.clear();
  s.redoStack.clear();
  document.projectPath = std::move(s.projectPath);
  document.modified = s.modified;
  mainWindow.viewMode = s.viewMode;
  lessons.activeExperiment = s.activeExperiment;
  plan.showCoverage = s.showCoverage;
  waveField.fieldPlaying = s.fieldPlaying;
  waveField.fieldTime = s.fieldTime;
  waveField.fieldLoop = s.fieldLoop;
  waveField.loopStart = s.loopStart;
  waveField.loopEnd = s.loopEnd;
  dropLocalRecordsLater();
  savedLocal = std::move(s.local);
  renderer.camera.yaw = s.cameraYaw;
  renderer.camera.pitch = s.cameraPitch;
  renderer.camera.distance = s.cameraZoom;
  waveField.playbackSpeed = s.playbackSpeed;
  plan.showStructure = s.showStructure;
  plan.showFurniture = s.showFurniture;
  plan.showRoomLabels = s.showRoomLabels;
  plan.showFurnitureLabels = s.showFurnitureLabels;
  waveField.resolutionOverlay = s.resolutionOverlay;
  local3DOpen = s.local3DOpen;
  waveField.combinedFieldOpen = s.combinedFieldOpen;
  s = LessonSandbox{};

  lessons.activeLesson = -1;
  discardEdit(document);
  document.planGeometry = PlanGeometryCache{};
  plan.fitPlanRequested = true;
  coverage.fieldDirty = true;
  selection.selectedWall = -1;
  selection.selectedOpening = -1;
  exploration.status = "Original project restored, including its undo history.";
  document.workspaceApplied = true;  // the restored view is not a change of the user's
}

}  // namespace pelk
