// The floating windows' commands bound to the App's.
#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_coverage.hpp"
#include "app/app_element_edit.hpp"
#include "app/app_exchange_slice.hpp"
#include "app/app_exploration.hpp"
#include "app/app_export.hpp"
#include "app/app_guided_field.hpp"
#include "app/app_lessons.hpp"
#include "app/app_live_field.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_placement.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_samples.hpp"
#include "app/app_selection.hpp"
#include "app/app_selection_edit.hpp"
#include "app/app_volume_exchange.hpp"
#include "app/app_workspace.hpp"
#include "app/guided_field_commands.hpp"
#include "app/preference_commands.hpp"
#include "app/study_table.hpp"
#include "model/elements.hpp"
#include "model/selection_edit.hpp"
#include "ui/floating_windows.hpp"
#include "ui/main_views.hpp"

namespace pelk {

// Binds the App to the records and command sets that the floating windows take, so the windows
// work with those instead of the App. State members of the records are references to the App's own
// objects, so a window's change through them is a change of the App. Commands are lambdas that
// hold the App by reference and forward to a free function, which does the work. The App must
// therefore outlive each record and command built here.
ElementFocusCommands elementFocusCommands(App& app) {
  return {.select = [&app](ElementKind kind, int32_t index,
                           const std::string& id) { select(app, kind, index, id); },
          .focusSelection = [&app] { return focusSelection(app); }};
}

// The initialisers are positional and must follow the member order of ReceptionDashboardRecords.
// The focus commands are the same set that highlightElement takes.
ReceptionDashboardRecords receptionDashboardRecords(App& app) {
  return {app.document,      app.selection, app.reception,          app.exploration,
          app.explorationView, app.help,    elementFocusCommands(app)};
}

// The renderer reaches the window as const, so work that changes the field goes through the
// updateField command instead.
ReceiverPathsRecords receiverPathsRecords(App& app) {
  return {app.document,
          app.mainWindow,
          app.coverage,
          app.viewSettings,
          app.waveField,
          app.renderer,
          [&app] { updateField(app); }};
}

// The lambda around beginExport catches nothing, so a refusal thrown there travels on to the
// dialog that called the command.
ExportDialogRecords exportDialogRecords(App& app) {
  return {app.video,
          app.localVolume,
          app.viewSettings,
          app.viewTools,
          app.waveField,
          app.renderer,
          {.beginExport = [&app](const std::filesystem::path& path) { beginExport(app, path); },
           .chooseFile = [&app](FileDialogRequest request,
                                std::function<void(const std::filesystem::path&)> later) {
             // Both arguments were taken by value, so they can be moved on without copying the
             // filter list or what the callback holds.
             return chooseFile(app, std::move(request), std::move(later));
           }}};
}

namespace {

// One set of commands for the lessons panel, the wave experiments and the exploration window, so a
// lesson or an experiment starts the same way from each.
LessonsCommands lessonsCommands(App& app) {
  return {.applyLessonChange =
              [&app](const std::function<void(Project&)>& change) {
                return applyLessonChange(app, change);
              },
          .startLesson = [&app](int32_t lesson) { startLesson(app, lesson); },
          .endLessonSandbox = [&app] { endLessonSandbox(app); },
          .chooseExperiment =
              [&app](int32_t scene) {
                // The inner lambda copies `scene`, because it may run once the question about the
                // current project is answered, after this call has returned; a reference to the
                // parameter would dangle by then.
                confirmReplaceProject(app, [&app, scene] { loadExperiment(app, scene); });
              },
          .beginVolumeStudy = [&app] { beginVolumeStudy(app); }};
}

}  // namespace

// The record owns its LessonsCommands by value, so each call builds a new set of functions. The
// record itself serves both lessonsPanel and experimentsPanel.
LessonsPanelRecords lessonsPanelRecords(App& app) {
  return {app.document, app.mainWindow,  app.coverage, app.viewSettings, app.waveField,
          app.lessons,  app.exploration, app.video,    app.renderer,     lessonsCommands(app)};
}

ExplorationWindowRecords explorationWindowRecords(App& app) {
  // toolsRefused is a function and not a stored bool, so the window gets the state at the moment
  // it asks, even after one of its own buttons has started a job. A refusal thrown by
  // applyPlacementResult passes through to the window.
  ExplorationWindowCommands commands{
      .runStudy = [&app](ExplorationStudy kind) { explorationAction(app, kind); },
      .previewCandidate = [&app](int32_t index) { previewPlacementCandidate(app, index); },
      .applyPlacement = [&app] { applyPlacementResult(app); },
      .exportReport = [&app] { exportCoverageReport(app); },
      .cancelExploration = [&app] { cancelExploration(app); },
      .toolsRefused = [&app] { return explorationToolsRefused(app); }};
  // The last two members are both command sets: the window's own, moved in, and those its Lessons
  // tab needs.
  return {app.exploration, app.explorationView, app.document,    app.mainWindow, app.plan,
          app.viewSettings, app.waveField,      app.coverage,    app.localVolume, app.lessons,
          app.video,       app.renderer,        std::move(commands),
          lessonsCommands(app)};
}

CommandPaletteRecords commandPaletteRecords(App& app) {
  // captureLayout returns a nlohmann::json by value, which takes the complete type; the header
  // only forward-declares it, so this file includes the full library header.
  CommandPaletteCommands commands{.focusSelection = [&app] { return focusSelection(app); },
                                  .save = [&app] { saveFile(app, false); },
                                  .savePreferences = [&app] { savePreferences(app); },
                                  .captureLayout = [&app] { return captureLayout(app); }};
  return {app.document,     app.selection,    app.mainWindow,      app.inspector,
          app.tracing,      app.selector,     app.exploration,     app.explorationView,
          app.coverage,     app.reception,    app.plan,            app.viewTools,
          app.recovery,     app.help,         app.viewSettings,    app.preferences,
          app.renderer,     std::move(commands)};
}

SceneSelectorRecords sceneSelectorRecords(App& app) {
  // Rooms are named by index, elements by kind and id. An index kept across a duplicated or
  // deleted room may mean another room afterwards, so it should be taken afresh after such an
  // edit.
  SceneSelectorCommands commands{
      .click = [&app](const ElementRef& ref,
                      int32_t index) { sceneSelectorClick(app, ref, index); },
      .setLocked = [&app](const std::vector<ElementRef>& elements,
                          bool lock) { setElementsLocked(app, elements, lock); },
      .renameRoom = [&app](int32_t room, std::string_view text) {
        // The text is only borrowed: a string_view keeps nothing alive, so the caller's buffer has
        // to last until the call returns.
        return renameRoom(app, room, text);
      },
      .renameElement = [&app](ElementKind kind, const std::string& id, std::string_view text) {
        return renameElement(app, kind, id, text);
      },
      .duplicateRoom = [&app](int32_t room) { return duplicateRoom(app, room); },
      .deleteSelectedRoom = [&app] { return deleteSelectedRoom(app); },
      .duplicateSelection = [&app] {
        // Duplicating and removing the selection share editSelection and differ only in the mode;
        // both pass a zero point.
        return editSelection(app, SelectionEditMode::duplicate, PlanPoint{0.0f, 0.0f});
      },
      .removeSelection = [&app] {
        return editSelection(app, SelectionEditMode::remove, PlanPoint{0.0f, 0.0f});
      },
      .duplicateElement = [&app](ElementKind kind, const std::string& id) {
        return duplicateElement(app, kind, id);
      },
      .deleteElement = [&app](ElementKind kind, const std::string& id) {
        return deleteElement(app, kind, id);
      },
      .focusSelection = [&app] { return focusSelection(app); }};
  return {app.document,         app.selection,   app.selector,
          app.liveFieldDisplay, app.localVolume, std::move(commands)};
}

GuidedFieldRecords guidedFieldRecords(App& app) {
  GuidedFieldCommands commands{
      .preflight = [&app](std::vector<VolumeStudySettings>& settings) {
        // `settings` is a non-const reference all the way through, so what the preflight fills in
        // lands in the caller's vector. Its exception is not caught here either.
        return guidedFieldPreflight(app, settings);
      },
      .anyStudyRunning = [&app] { return anyStudyRunning(app); },
      .start = [&app] { startGuidedField(app); },
      .cancel = [&app] { cancelGuidedField(app); },
      .openExchangeControls = [&app] { openExchangeControls(app); },
      .closed = [&app] { guideClosed(app); },
      .controlsRefused = [&app] { return guideControlsRefused(app); }};
  // The guide sees the local volume as const; starting, cancelling and closing a run go through
  // the commands.
  return {app.guidedField, app.document,    app.mainWindow,
          app.plan,        app.localVolume, std::move(commands)};
}

// openSample returns nothing, so the window cannot tell from the call whether the sample was
// opened or the question about the current project is still pending.
SampleWindowCommands sampleWindowCommands(App& app) {
  return {.explorationBusy = [&app] { return explorationBusy(app); },
          .openSample = [&app](int32_t index) { openSample(app, index); }};
}

// Neither command reports a result, so the chooser cannot conclude from a call that a project was
// in fact opened.
ActivityChooserCommands activityChooserCommands(App& app) {
  return {.chooseActivity = [&app](int32_t activity) { chooseActivity(app, activity); },
          .openProject = [&app] { loadFile(app); }};
}

LocalVolumeWindowRecords localVolumeWindowRecords(App& app) {
  // The members are named because the first two are both `bool&`: swapped in a positional list,
  // they would still compile and each window would follow the other's flag. C++ also requires the
  // names in declaration order.
  return {.volumetricOpen = app.volumetricOpen,
          .local3DOpen = app.local3DOpen,
          .liveFieldDisplay = app.liveFieldDisplay,
          .volumeSettings = app.volumeSettings,
          .document = app.document,
          .localVolume = app.localVolume,
          .mainWindow = app.mainWindow,
          .plan = app.plan,
          .renderer = app.renderer,
          .localVolumeView = localVolumeViewRecords(app),
          .commands = {.regionChanged = [&app] { regionChanged(app); }}};
}

VolumeWindowRecords volumeWindowRecords(App& app) {
  // Filled in member by member. One that is left out would be an empty std::function and throw
  // std::bad_function_call when called, so a member added to VolumeWindowCommands needs its line
  // here.
  VolumeWindowCommands c;
  c.studyRunning = [&app] { return localVolumeStudyRunning(app); };
  c.fieldOutOfDate = [&app] { return localFieldOutOfDate(app); };
  // The same beginVolumeStudy that the lessons commands call, so a rebuild here and a study begun
  // from a lesson take one path.
  c.rebuild = [&app] { beginVolumeStudy(app); };
  c.refineStructures = [&app] { refineVolumeStudyStructures(app); };
  c.enlargeBoundary = [&app] { enlargeVolumeStudyBoundary(app); };
  c.thickenAbsorber = [&app] { thickenVolumeStudyAbsorber(app); };
  c.advanceField = [&app] { advanceLocalField(app); };
  c.launchLiveFieldAfterImage = [&app] { launchLiveFieldAfterImage(app); };
  c.pollConstruction = [&app] { pollVolumeConstruction(app); };
  c.tickStudies = [&app] { tickStudies(app); };
  // The flag is handed on unchanged, so the function called can tell the frame of closing from the
  // later frames in which the window stays closed.
  c.endStudiesOfClosedWindow = [&app](bool justClosed) {
    endStudiesOfClosedWindow(app, justClosed);
  };
  c.guidedFieldActive = [&app] { return guidedFieldActive(app); };
  c.clearExchangeSlice = [&app] { clearExchangeSlice(app); };
  // `c` is moved into the record and must not be used after this.
  return {.localVolume = app.localVolume,
          .volumeSettings = app.volumeSettings,
          .document = app.document,
          .liveFieldDisplay = app.liveFieldDisplay,
          .waveField = app.waveField,
          .renderer = app.renderer,
          .local3DOpen = app.local3DOpen,
          .commands = std::move(c),
          .sections = [&app](LocalVolumeState& v, const DocumentState& document) {
            // The volume state and the document come from the caller as it draws; the captured App
            // is there for binding the sections' commands.
            drawBoundVolumeSections(app, v, document);
          }};
}

ExchangeSliceRecords exchangeSliceRecords(App& app) {
  // `clear` calls the same function as clearExchangeSlice in the volume window's commands, so the
  // slice is dropped in one way from both windows. The document is const here: this window can
  // show the plan but not edit it through the record.
  return {.localVolume = app.localVolume,
          .document = app.document,
          .mainWindow = app.mainWindow,
          .plan = app.plan,
          .renderer = app.renderer,
          .waveField = app.waveField,
          .local3DOpen = app.local3DOpen,
          .commands = {.build = [&app] { beginExchangeSlice(app); },
                       .clear = [&app] { clearExchangeSlice(app); }}};
}

}  // namespace pelk
