#include <source_location>
#include <stdexcept>
#include <utility>

#include "app/app.hpp"
#include "app/error_report.hpp"
#include "app/exploration_json.hpp"
#include "app/local_records.hpp"
#include "app/service_stand_ins.hpp"
#include "app/workspace_json.hpp"
#include "files/settings_json.hpp"
#include "files/workspace_limits.hpp"
#include "i18n/translation.hpp"

namespace pelk {

using nlohmann::json;

WorkspaceView App::currentView() const {
  WorkspaceView v;
  v.viewpoints = tourViewpoints;
  v.tourSeconds = tourSeconds;
  v.view = viewMode;
  v.selectedPath = selectedPath;
  v.coverageSide = renderer.coverageResolution;
  v.cameraPan = renderer.camera.pan;
  v.volumetric = liveFieldDisplay.volumetric;
  v.volumeOpacity = liveFieldDisplay.opacity;
  v.volumeIntensity = liveFieldDisplay.intensity;
  v.volumeQuality = liveFieldDisplay.quality;
  v.volumeComponent = liveFieldDisplay.component;
  v.walls = showStructure;
  v.furnishings = showFurniture;
  v.furnitureLabels = showFurnitureLabels;
  v.coverage = showCoverage;
  v.grid = showGrid;
  v.roomTags = showRoomLabels;
  v.animateAllPaths = allPathTrails;
  v.resolutionOverlay = resolutionOverlay;
  v.fieldLoop = fieldLoop;
  v.advanced = advancedMode;
  const PlanView plan = savedPlanView(planViewOf(*this), planCanvasSize / 2.0f);
  v.scale = plan.scale;
  v.yaw = renderer.camera.yaw;
  v.pitch = renderer.camera.pitch;
  v.zoom = renderer.camera.distance;
  v.playbackSpeed = playbackSpeed;
  v.loopStart = loopStart;
  v.loopEnd = loopEnd;
  v.pan = plan.pan;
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
  return {{"version", kWorkspaceVersion},
          {"view", viewStateToJson(currentView())},
          {"explore", exploreWorkspaceJson(exploration)},
          {"volumeSettings", volumeStudySettingsToJson(volumeSettings)},
          {"tracing", tracingLayerToJson(tracingLayer)},
          {"guide", keptValue(savedGuide, defaultGuideJson)},
          {"local", keptValue(savedLocal, defaultLocalJson)}};
}

WorkspaceText App::workspaceText() const {
  return pelk::workspaceText(currentView(), exploration, volumeSettings, tracingLayer, savedGuide,
                             savedLocal);
}

std::string App::workspaceSnapshot() const {
  // The guide's read members only: the frame never copies what it keeps.
  const json fallback = savedGuide.text ? json() : defaultGuideJson();
  const json& guide = savedGuide.text ? savedGuide.members : fallback;
  auto member = [&](const char* key) {
    return guide.is_object() ? guide.value(key, json()) : json();
  };
  const json snapshot = {
      {"view", viewStateToJson(currentView())},
      {"study", explorationToJson(exploration)},
      {"volume", volumeStudySettingsToJson(volumeSettings)},
      {"guide", json::array({member("hasArea"), member("low"), member("high"), member("emitter"),
                             member("quality"), member("base"), member("depth")})}};
  return snapshot.dump(-1, ' ', false, json::error_handler_t::strict);
}

void App::applyWorkspace(WorkspaceState& state) {
  // Checked before anything is stopped or reset, so a refused view leaves the App as it was.
  if (!tourAndCutawayValid(state.view)) throw std::runtime_error(kInvalid3DView);

  tracingLayer = state.tracing;
  restoreTracing();
  // The combined field, the exchanges, their audits and the local-volume studies and exports
  // join here with their records; none of them exists yet.

  liveFieldDisplay = VolumeFieldDisplay{};
  liveFieldDisplay.volumetric = state.view.volumetric;
  liveFieldDisplay.opacity = state.view.volumeOpacity;
  liveFieldDisplay.intensity = state.view.volumeIntensity;
  liveFieldDisplay.quality = state.view.volumeQuality;
  liveFieldDisplay.component = state.view.volumeComponent;

  const WorkspaceView& v = state.view;
  viewMode = v.view;
  selectedPath = v.selectedPath;
  showStructure = v.walls;
  showFurniture = v.furnishings;
  showFurnitureLabels = v.furnitureLabels;
  showCoverage = v.coverage;
  showGrid = v.grid;
  showRoomLabels = v.roomTags;
  allPathTrails = v.animateAllPaths;
  resolutionOverlay = v.resolutionOverlay;
  fieldLoop = v.fieldLoop;
  advancedMode = v.advanced;
  planZoom = v.scale;
  planPan = v.pan;
  fitPlanRequested = false;  // a restored view is shown as it was saved
  renderer.camera.yaw = v.yaw;
  renderer.camera.pitch = v.pitch;
  renderer.camera.distance = v.zoom;
  renderer.camera.pan = v.cameraPan;
  tourViewpoints = std::move(state.view.viewpoints);
  tourSeconds = v.tourSeconds;
  tourPlaying = false;
  if (v.coverageSide != 0) setCoverageResolution(v.coverageSide);
  playbackSpeed = v.playbackSpeed;
  loopStart = v.loopStart;
  loopEnd = v.loopEnd;

  viewSettings = std::move(state.view.style);
  viewSettings.sliceHeight = clampSliceHeight(viewSettings.sliceHeight, project.surfaceHeight);
  fieldPlaying = false;
  fieldTime = 0.0f;

  // A study still computing belongs to the state being replaced.
  if (studyMapDispatched) renderer.stopCoverageRefinement();
  studyMapDispatched = false;
  studySnapshot.reset();
  exploration = std::move(state.explore);
  exploration.roomHeight = clampSliceHeight(exploration.roomHeight, project.surfaceHeight);
  clearComparisonCaptures();
  // Only a workspace that brings results restores studies; a new project has none to speak of.
  const ExplorationState& e = exploration;
  const bool results = e.before || e.after || e.walk || e.placementMap || e.roomsMap ||
                       !e.uncertainty.empty() || !e.candidateMaps.empty();
  exploration.status =
      results ? "Restored saved studies. Historical results are retained; rerun after edits."
              : kExplorationIdleStatus;
  volumeSettings = state.volumeSettings;
  savedGuide = std::move(state.guide);
  savedLocal = std::move(state.local);
  applyLocalRecords(localVolume, state, savedLocal.members, project);
  // An empty kept object stands for "nothing read": the writer then gives the defaults.
  for (KeptJson* kept : {&savedGuide, &savedLocal})
    if (kept->text && *kept->text == "{}") *kept = KeptJson{};

  workspaceApplied = true;
  tool = 0;
  measureStarted = false;
  selectedNote = -1;
  modified = false;
  fieldDirty = true;
}

void App::resetProject(Project replacement, bool keepWorkspace) {
  if (renderer.context != nullptr) renderer.resetProjectResources();
  // The 2D measurements lose their field with the project's resources.
  convergence.running = fieldScattering.running = false;
  if (!keepWorkspace) tracingLayer = TracingLayer{};
  if (recoveryStore) recoveryStore->removeMarker();  // the next copy writes it again
  if (!keepWorkspace) {
    WorkspaceState defaults;
    applyWorkspace(defaults);
  }
  armedObjectKind = -1;
  project = std::move(replacement);
  project.refreshAutomaticNames(translate);
  projectPath.clear();
  undoStack.clear();
  redoStack.clear();
  discardEdit();
  modified = false;
  fieldDirty = true;
  receptionError.clear();
  sceneRenderError.clear();
  fitPlanRequested = true;
  wallChainActive = false;
  middleCaptureOwner = -1;
  middleCaptureViewMode = -1;
  // No index or snapshot of the old project survives.
  clearSelection();
  roomSelection = RoomSelection{};
  selectorRows.clear();
  focusPoints.clear();
  canvasDrag = 0;
  tool = 0;
  planGeometry = PlanGeometryCache{};
  fieldPlaying = false;
  fieldTime = 0.0f;
  viewSettings.probes = false;
  activeExperiment = -1;
  fieldLoop = false;
  status = "New project ready.";
}

bool App::confirmReplaceProject(std::function<void()> replace) {
  return askToSaveThen("Save your current project before starting another?", std::move(replace));
}

bool App::askToSaveThen(const char* question, std::function<void()> then) {
  commitEdit();
  if (!modified) {
    then();
    return true;
  }
  if (!dialogs.yesNoCancel) {
    saveQuestion = {true, question, std::move(then)};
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
  std::function<void()> then = std::move(saveQuestion.then);
  saveQuestion = {};
  if (answer == DialogAnswer::cancel || !then) return;
  const auto run = [this, then] {
    try {
      then();
    } catch (const std::exception& e) {
      status = reportError(e.what(), std::source_location::current());
    }
  };
  // Without the desktop's dialog the name is asked in PELK's own window, which goes on after.
  if (answer == DialogAnswer::yes && !saveFile(false, run)) return;
  run();
}

void App::chooseActivity(int32_t activity) {
  if (activityRefused()) {
    status = kActivityRefusedWhileBusy;
    return;
  }
  combinedFieldOpen = false;
  if (activity == 0) {
    viewSettings.field = false;
    showCoverage = true;
    viewSettings.visible = false;
    viewSettings.inspect = false;
    viewSettings.legend = false;
    viewMode = 2;
    fieldPlaying = false;
    status = "Coverage: estimated received power in dBm. Move the router or inspect a receiver.";
  } else if (activity == 1) {
    viewSettings.fieldSettings = FieldSettings{};
    viewSettings.fieldSettings.electromagnetic = true;
    viewSettings.fieldSettings.convolutionPml = true;
    viewSettings.fieldSettings.extendedCpml = true;
    viewSettings.fieldSettings.monochrome = true;
    viewSettings.field = true;
    viewSettings.visible = true;
    viewSettings.legend = true;
    showCoverage = false;
    viewMode = 2;
    fieldTime = 0.0f;
    fieldPlaying = true;
    status =
        "Visible waves use enlarged wavelengths. This is a teaching view, not measured Wi-Fi "
        "coverage.";
  } else if (activity == 2) {
    fieldPlaying = false;
    openGuideStandIn(*this);
  }
  modified = true;
  fieldDirty = true;
  fitPlanRequested = true;
  activityChooserOpen = false;
}

void App::endLessonSandbox() {
  if (activeLesson < 0) return;
  LessonSandbox& s = lessonSandbox;
  project = std::move(s.project);
  viewSettings = std::move(s.viewSettings);
  undoStack = std::move(s.undoStack);
  redoStack = std::move(s.redoStack);
  s.undoStack.clear();
  s.redoStack.clear();
  projectPath = std::move(s.projectPath);
  modified = s.modified;
  viewMode = s.viewMode;
  activeExperiment = s.activeExperiment;
  showCoverage = s.showCoverage;
  fieldPlaying = s.fieldPlaying;
  fieldTime = s.fieldTime;
  fieldLoop = s.fieldLoop;
  loopStart = s.loopStart;
  loopEnd = s.loopEnd;
  savedLocal = std::move(s.local);
  renderer.camera.yaw = s.cameraYaw;
  renderer.camera.pitch = s.cameraPitch;
  renderer.camera.distance = s.cameraZoom;
  playbackSpeed = s.playbackSpeed;
  showStructure = s.showStructure;
  showFurniture = s.showFurniture;
  showRoomLabels = s.showRoomLabels;
  showFurnitureLabels = s.showFurnitureLabels;
  resolutionOverlay = s.resolutionOverlay;
  local3DOpen = s.local3DOpen;
  combinedFieldOpen = s.combinedFieldOpen;
  s = LessonSandbox{};

  activeLesson = -1;
  discardEdit();
  planGeometry = PlanGeometryCache{};
  fitPlanRequested = true;
  fieldDirty = true;
  selectedWall = -1;
  selectedOpening = -1;
  exploration.status = "Original project restored, including its undo history.";
  workspaceApplied = true;  // the restored view is not a change of the user's
}

}  // namespace pelk
