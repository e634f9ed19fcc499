/*
 * Moves the working state between the App and its saved form, and asks about unsaved work before a
 * project is replaced or the window closes. Saving gathers the view into one record and writes it
 * beside the study, tracing, guide and local sections; applyWorkspace runs the other way, and
 * resetProject calls it with default values to clear the App. The save question takes the action
 * to run afterwards, which happens at once or once the user has answered. A lesson parks the
 * user's project in a sandbox, and closing puts it back first.
 */
#include "app/app_workspace.hpp"

#include <imgui.h>

#include <memory>
#include <source_location>
#include <stdexcept>
#include <utility>

#include "app/app.hpp"
#include "app/app_guided_field.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_recovery.hpp"
#include "app/app_tracing.hpp"
#include "app/close_request.hpp"
#include "app/document_file.hpp"
#include "app/document_state.hpp"
#include "app/error_report.hpp"
#include "app/exploration_json.hpp"
#include "app/exploration_view_state.hpp"
#include "app/guide_workspace.hpp"
#include "app/lesson_sandbox.hpp"
#include "app/local_records.hpp"
#include "app/save_question.hpp"
#include "app/selection_state.hpp"
#include "app/study_table.hpp"
#include "app/workspace_json.hpp"
#include "files/json_members.hpp"
#include "files/settings_json.hpp"
#include "files/workspace_limits.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "platform/memory_pages.hpp"
#include "platform/window/window_events.hpp"

namespace pelk {

using nlohmann::json;

KeptJson App::guideWorkspace() const {
  return guideSection(savedGuide, guideSettingsOf(guidedField));
}

// The counterpart of the assignments in applyWorkspace: a setting added here but not there would
// be saved and then lost on loading.
WorkspaceView currentView(const App& app) {
  WorkspaceView v;
  v.viewpoints = app.viewTools.tourViewpoints;
  v.tourSeconds = app.viewTools.tourSeconds;
  v.view = app.mainWindow.viewMode;
  v.selectedPath = app.coverage.selectedPath;
  v.coverageSide = app.renderer.coverageResolution;
  v.cameraPan = app.renderer.camera.pan;
  v.volumetric = app.liveFieldDisplay.volumetric;
  v.volumeOpacity = app.liveFieldDisplay.opacity;
  v.volumeIntensity = app.liveFieldDisplay.intensity;
  v.volumeQuality = app.liveFieldDisplay.quality;
  v.volumeComponent = app.liveFieldDisplay.component;
  v.walls = app.plan.showStructure;
  v.furnishings = app.plan.showFurniture;
  v.furnitureLabels = app.plan.showFurnitureLabels;
  v.coverage = app.plan.showCoverage;
  v.grid = app.plan.showGrid;
  v.roomTags = app.plan.showRoomLabels;
  v.animateAllPaths = app.waveField.allPathTrails;
  v.resolutionOverlay = app.waveField.resolutionOverlay;
  v.fieldLoop = app.waveField.fieldLoop;
  v.advanced = app.mainWindow.advancedMode;
  // Scale and pan pass through savedPlanView with the middle of the canvas, so the stored values
  // need not equal the live ones.
  const PlanView view = savedPlanView(planViewOf(app.plan), app.plan.planCanvasSize / 2.0f);
  v.scale = view.scale;
  v.yaw = app.renderer.camera.yaw;
  v.pitch = app.renderer.camera.pitch;
  v.zoom = app.renderer.camera.distance;
  v.playbackSpeed = app.waveField.playbackSpeed;
  v.loopStart = app.waveField.loopStart;
  v.loopEnd = app.waveField.loopEnd;
  v.pan = view.pan;
  v.style = app.viewSettings;
  return v;
}

json workspaceToJson(const App& app) {
  // Must run before `savedLocal` is read below, so that records still waiting to be settled are
  // part of what is written. The text form below follows the same order.
  app.settleLocalRecords();
  return {{"version", kWorkspaceVersion},
          {"view", viewStateToJson(currentView(app))},
          {"explore", exploreWorkspaceJson(app.exploration)},
          {"volumeSettings", volumeStudySettingsToJson(app.volumeSettings)},
          {"tracing", tracingLayerToJson(app.tracing.tracingLayer)},
          {"guide", keptValue(app.guideWorkspace(), defaultGuideJson)},
          {"local", keptValue(app.savedLocal, defaultLocalJson)}};
}

WorkspaceText workspaceText(const App& app) {
  app.settleLocalRecords();
  return pelk::workspaceText(currentView(app), app.exploration, app.volumeSettings,
                             app.tracing.tracingLayer, app.guideWorkspace(), app.savedLocal);
}

// Consumes `state`: viewpoints, style, studies, guide and local records are moved out, so the
// caller must not use them afterwards.
void applyWorkspace(App& app, WorkspaceState& state) {
  // Checked before anything is stopped or reset, so a refused view leaves the App as it was.
  if (!tourAndCutawayValid(state.view)) throw std::runtime_error(kInvalid3DView);

  app.tracing.tracingLayer = state.tracing;
  restoreTracing(app.tracing);
  // The local volume belongs to the state being replaced; its build is stopped before it goes.
  // The combined field, the exchanges and their audits join here with their records.
  resetLocalVolume(app.localVolume);

  // Starts from the defaults, so display settings that the workspace does not carry do not survive
  // from the state being replaced.
  app.liveFieldDisplay = VolumeFieldDisplay{};
  app.liveFieldDisplay.volumetric = state.view.volumetric;
  app.liveFieldDisplay.opacity = state.view.volumeOpacity;
  app.liveFieldDisplay.intensity = state.view.volumeIntensity;
  app.liveFieldDisplay.quality = state.view.volumeQuality;
  app.liveFieldDisplay.component = state.view.volumeComponent;

  // A reference into `state`, not a copy. The later moves take only the viewpoints and the style
  // out of it, so its plain values stay readable to the end.
  const WorkspaceView& v = state.view;
  app.mainWindow.viewMode = v.view;
  app.coverage.selectedPath = v.selectedPath;
  app.plan.showStructure = v.walls;
  app.plan.showFurniture = v.furnishings;
  app.plan.showFurnitureLabels = v.furnitureLabels;
  app.plan.showCoverage = v.coverage;
  app.plan.showGrid = v.grid;
  app.plan.showRoomLabels = v.roomTags;
  app.waveField.allPathTrails = v.animateAllPaths;
  app.waveField.resolutionOverlay = v.resolutionOverlay;
  app.waveField.fieldLoop = v.fieldLoop;
  app.mainWindow.advancedMode = v.advanced;
  app.plan.planZoom = v.scale;
  app.plan.planPan = v.pan;
  app.plan.fitPlanRequested = false;  // a restored view is shown as it was saved
  app.renderer.camera.yaw = v.yaw;
  app.renderer.camera.pitch = v.pitch;
  app.renderer.camera.distance = v.zoom;
  app.renderer.camera.pan = v.cameraPan;
  app.viewTools.tourViewpoints = std::move(state.view.viewpoints);
  app.viewTools.tourSeconds = v.tourSeconds;
  app.viewTools.tourPlaying = false;
  // A side of 0 keeps the renderer's present resolution.
  if (v.coverageSide != 0) setCoverageResolution(app.renderer, v.coverageSide);
  app.waveField.playbackSpeed = v.playbackSpeed;
  app.waveField.loopStart = v.loopStart;
  app.waveField.loopEnd = v.loopEnd;

  app.viewSettings = std::move(state.view.style);
  // A saved height may lie outside the building, so it is limited by the surface height of the
  // project that the document holds at this moment. The room height below is treated alike.
  app.viewSettings.sliceHeight =
      clampSliceHeight(app.viewSettings.sliceHeight, app.document.project.surfaceHeight);
  app.waveField.fieldPlaying = false;
  app.waveField.fieldTime = 0.0f;

  // A study still computing, and the maps of the last one, belong to the state being replaced.
  if (app.explorationView.studyMapDispatched) app.renderer.stopCoverageRefinement();
  forgetStudies(app.explorationView);
  app.exploration = std::move(state.explore);
  app.exploration.roomHeight =
      clampSliceHeight(app.exploration.roomHeight, app.document.project.surfaceHeight);
  clearComparisonCaptures(app.explorationView);
  // Only a workspace that brings results restores studies; a new project has none to speak of.
  const ExplorationState& e = app.exploration;
  // Any one kept result is enough for the notice, for example a single walk without a placement
  // map.
  const bool results =
      e.before || e.after || e.walk || e.placementMap || e.roomsMap || !e.uncertainty.empty();
  app.exploration.status =
      results ? "Restored saved studies. Historical results are retained; rerun after edits."
              : kExplorationIdleStatus;
  app.volumeSettings = state.volumeSettings;
  // The guide starts afresh: a run belongs to the state being replaced.
  if (app.guidedField.stage != GuideStage::idle) cancelGuidedField(app);
  app.guidedField = GuidedFieldState{};
  app.savedGuide = std::move(state.guide);
  // The settings are taken only from a guide section that was really read; otherwise the fresh
  // state above stands.
  if (guideRead(app.savedGuide))
    applyGuideSettings(app.guidedField, readGuideSettings(keptMembers(app.savedGuide)));
  // Called before `savedLocal` is replaced, since pending records still refer to the old value.
  // endLessonSandbox keeps the same order.
  app.dropLocalRecordsLater();
  app.savedLocal = std::move(state.local);
  // By now `state.local` has been moved from, so the members are read from `app.savedLocal`. The
  // local volume was reset further up, so the records land on an empty one.
  applyLocalRecords(app.localVolume, state, keptMembers(app.savedLocal), app.document.project);
  // An empty kept object stands for "nothing read": the writer then gives the defaults.
  for (KeptJson* kept : {&app.savedGuide, &app.savedLocal})
    if (kept->text && *kept->text == "{}") *kept = KeptJson{};

  // An unfinished measurement or a selected note would refer to the state that is gone.
  app.plan.tool = 0;
  app.plan.measureStarted = false;
  app.selection.selectedNote = -1;
  // Cleared at the end, so a workspace just applied does not count as an unsaved change.
  app.document.modified = false;
  app.coverage.fieldDirty = true;
}

// Clears what belongs to the old project, then moves the new one in. With `keepWorkspace` the
// view, tracing and display settings stay, but the indices, drags, caches and undo history below
// are dropped all the same.
void resetProject(App& app, Project replacement, bool keepWorkspace) {
  // The studies belong to the project being replaced, also when the workspace stays.
  endStudiesOfReplacedProject(app);
  // An App without a graphics device has no project resources to release.
  if (app.renderer.context != nullptr) app.renderer.resetProjectResources();
  if (!keepWorkspace) {
    // A floor plan still decoding belongs to the project being replaced.
    dropTracingImport(app.tracing);
    app.tracing.tracingLayer = TracingLayer{};
  }
  if (app.recovery.recoveryStore)
    app.recovery.recoveryStore->removeMarker();  // the next copy writes it again
  // Runs ahead of the resets below, which therefore have the last word where both set the same
  // member.
  if (!keepWorkspace) {
    WorkspaceState defaults;
    applyWorkspace(app, defaults);
  }
  app.plan.armedObjectKind = -1;
  app.document.project = std::move(replacement);
  // Names the program gave are put into the present language; this has to follow the move of the
  // new project.
  app.document.project.refreshAutomaticNames(translate);
  app.document.file->path.clear();
  // The stacks hold states of the old project; kept, an undo would bring it back under the new
  // one.
  app.document.undoStack.clear();
  app.document.redoStack.clear();
  discardEdit(app.document);
  app.document.modified = false;
  app.coverage.fieldDirty = true;
  app.coverage.receptionError.clear();
  app.sceneView.sceneRenderError.clear();
  // applyWorkspace turns this off to keep a restored view. A new project has no such view, so the
  // plan is fitted to it.
  app.plan.fitPlanRequested = true;
  app.plan.wallChainActive = false;
  app.mainWindow.middleCaptureOwner = -1;
  app.mainWindow.middleCaptureViewMode = MainWindowState{}.middleCaptureViewMode;
  // No index or snapshot of the old project survives.
  clearSelection(app.selection, app.selector);
  app.selection.roomSelection = RoomSelection{};
  app.plan.selectionDrag = SelectionDrag{};
  app.sceneView.sceneDrag = SceneDrag{};
  app.sceneView.sceneRectSelection = SceneRectSelection{};
  app.plan.planRefitPending = false;
  app.sceneView.sceneRefitPending = false;
  app.selector.selectorRows.clear();
  app.sceneView.focusPoints.clear();
  app.plan.canvasDrag = PlanDrag::none;
  app.plan.tool = 0;
  app.document.planGeometry = PlanGeometryCache{};
  app.waveField.fieldPlaying = false;
  app.waveField.fieldTime = 0.0f;
  app.viewSettings.probes = false;
  app.lessons.activeExperiment = -1;
  app.waveField.fieldLoop = false;
  app.mainWindow.status = "New project ready.";
  // The old project's grids and meshes leave free holes in the heap that no later block may fill.
  returnFreedMemory();
}

// True means that `replace` has already run. False means cancelled, not saved, or still waiting
// for an answer.
bool confirmReplaceProject(App& app, std::function<void()> replace) {
  return askToSaveThen(app, "Save your current project before starting another?",
                       std::move(replace));
}

// Runs `then` at once if nothing is unsaved, otherwise only after the user has answered. Callers
// must put all that depends on the answer into `then`, because it can run long after this function
// has returned.
bool askToSaveThen(App& app, const char* question, std::function<void()> then) {
  // An edit still open would not show in `modified` and could be lost without a question, so it is
  // committed first.
  commitEdit(app.document);
  if (!app.document.modified) {
    then();
    return true;
  }
  // Without a desktop dialog the question and its action are parked in the document. False is
  // returned now, and answerSaveQuestion runs the action later.
  if (!app.dialogs.yesNoCancel) {
    *app.document.saveQuestion = {true, question, std::move(then)};
    return false;
  }
  switch (app.dialogs.yesNoCancel("Pelk", translate(question))) {
    case DialogAnswer::cancel: return false;
    case DialogAnswer::yes:
      // A save that fails or is called off stops here, and the current project stays open.
      if (!saveFile(app, false)) return false;
      break;
    case DialogAnswer::no: break;
  }
  then();
  return true;
}

void answerSaveQuestion(App& app, DialogAnswer answer) {
  // The action is moved out and the question emptied before anything runs, so an action that asks
  // a new question does not have it wiped afterwards.
  std::function<void()> then = std::move(app.document.saveQuestion->then);
  *app.document.saveQuestion = {};
  // An empty action means that no question was waiting, so the answer has nothing to do.
  if (answer == DialogAnswer::cancel || !then) return;
  // Holds its own copy of `then`, as saveFile may keep this and call it after the function has
  // returned.
  const auto run = [&app, then] {
    // There may be no caller left to catch a failure when this runs late, so it is reported in the
    // status line here.
    try {
      then();
    } catch (const std::exception& e) {
      app.mainWindow.status = reportError(e.what(), std::source_location::current());
    }
  };
  // Without the desktop's dialog the name is asked in PELK's own window, which goes on after.
  if (answer == DialogAnswer::yes && !saveFile(app, false, run)) return;
  run();
}

// Activity 0 shows coverage, 1 the teaching waves and 2 the guide. Any other number changes only
// the slice and the shared settings at the end. A refusal comes before every change, so the
// chooser stays open.
void chooseActivity(App& app, int32_t activity) {
  if (app.activityRefused()) {
    app.mainWindow.status = kActivityRefusedWhileBusy;
    return;
  }
  app.localVolume.sliceSettings.active = false;
  app.localVolume.sliceSettings.visible = false;
  if (activity == 0) {
    app.viewSettings.field = false;
    app.plan.showCoverage = true;
    app.viewSettings.visible = false;
    app.viewSettings.inspect = false;
    app.viewSettings.legend = false;
    app.mainWindow.viewMode = ViewMode::split;
    app.waveField.fieldPlaying = false;
    app.mainWindow.status =
        "Coverage: estimated received power in dBm. Move the router or inspect a receiver.";
    workspaceChanged(app.document);  // the paths and the legend are hidden
  } else if (activity == 1) {
    // Starting from defaults drops whatever the user had tuned, so the teaching view begins the
    // same way each time. The two absorber flags together make App::fieldStep choose the wider
    // absorbing border.
    app.viewSettings.fieldSettings = FieldSettings{};
    app.viewSettings.fieldSettings.electromagnetic = true;
    app.viewSettings.fieldSettings.convolutionPml = true;
    app.viewSettings.fieldSettings.extendedCpml = true;
    app.viewSettings.fieldSettings.monochrome = true;
    app.viewSettings.field = true;
    app.viewSettings.visible = true;
    app.viewSettings.legend = true;
    app.plan.showCoverage = false;
    app.mainWindow.viewMode = ViewMode::split;
    app.waveField.fieldTime = 0.0f;
    app.waveField.fieldPlaying = true;
    app.mainWindow.status =
        "Visible waves use enlarged wavelengths. This is a teaching view, not measured Wi-Fi "
        "coverage.";
    workspaceChanged(app.document);  // the field's settings start afresh
  } else if (activity == 2) {
    app.waveField.fieldPlaying = false;
    openGuide(app);  // a window: no change of the project
  }
  // Shared by all activities: the coverage is recomputed and the plan fitted, since the layout or
  // the visible layers may have changed.
  app.coverage.fieldDirty = true;
  app.plan.fitPlanRequested = true;
  app.mainWindow.activityChooserOpen = false;
}

// Puts back the user's project, history and view as they were parked when the lesson began. It
// does nothing outside a lesson, so handleCloseRequest can call it without asking.
void endLessonSandbox(App& app) {
  if (app.lessons.activeLesson < 0) return;
  LessonSandbox& s = *app.lessons.lessonSandbox;
  app.document.project = std::move(s.project);
  app.viewSettings = std::move(s.viewSettings);
  app.document.undoStack = std::move(s.undoStack);
  app.document.redoStack = std::move(s.redoStack);
  s.undoStack.clear();
  s.redoStack.clear();
  app.document.file->path = std::move(s.projectPath);
  // The saved flag returns with the project: work that was unsaved before the lesson is still
  // unsaved, and changes made in the lesson do not count.
  app.document.modified = s.modified;
  app.mainWindow.viewMode = s.viewMode;
  app.lessons.activeExperiment = s.activeExperiment;
  app.plan.showCoverage = s.showCoverage;
  app.waveField.fieldPlaying = s.fieldPlaying;
  app.waveField.fieldTime = s.fieldTime;
  app.waveField.fieldLoop = s.fieldLoop;
  app.waveField.loopStart = s.loopStart;
  app.waveField.loopEnd = s.loopEnd;
  app.dropLocalRecordsLater();
  app.savedLocal = std::move(s.local);
  app.renderer.camera.yaw = s.cameraYaw;
  app.renderer.camera.pitch = s.cameraPitch;
  app.renderer.camera.distance = s.cameraZoom;
  app.waveField.playbackSpeed = s.playbackSpeed;
  app.plan.showStructure = s.showStructure;
  app.plan.showFurniture = s.showFurniture;
  app.plan.showRoomLabels = s.showRoomLabels;
  app.plan.showFurnitureLabels = s.showFurnitureLabels;
  app.waveField.resolutionOverlay = s.resolutionOverlay;
  app.local3DOpen = s.local3DOpen;
  app.waveField.combinedFieldOpen = s.combinedFieldOpen;
  // `s` refers to the App's own sandbox, so this empties it. It must follow the last read above.
  s = LessonSandbox{};

  app.lessons.activeLesson = -1;
  // Discarded, not committed: an open edit belongs to the lesson's project, and committing it
  // would put a lesson state into the undo history just restored.
  discardEdit(app.document);
  app.document.planGeometry = PlanGeometryCache{};
  app.plan.fitPlanRequested = true;
  app.coverage.fieldDirty = true;
  // The indices counted walls and openings of the lesson's project and could point at others, or
  // past the end, in the restored one.
  app.selection.selectedWall = -1;
  app.selection.selectedOpening = -1;
  app.exploration.status = "Original project restored, including its undo history.";
}

void handleCloseRequest(App& app) {
  cancelExportOnClose(app.mainWindow, app.video);
  if (!app.mainWindow.closeRequested) return;
  // Cleared at once, so one request opens one question and not another in each following frame.
  app.mainWindow.closeRequested = false;
  endLessonSandbox(app);  // the user's own project is the one to save
  // Commits after the sandbox has ended, so the edit and the `modified` test below concern the
  // user's project and not the lesson's.
  commitEdit(app.document);
  if (app.document.modified) {
    // A close nobody answers (a logout, a shutdown) ends with the process killed while the
    // question waits: the work is copied before it is asked.
    tickRecovery(app, true);
    ImGui::OpenPopup(translateLabel(kCloseQuestionPopup));
  } else {
    // With nothing unsaved the window closes without a question and without a recovery copy.
    postQuitRequest();
  }
}

}  // namespace pelk
