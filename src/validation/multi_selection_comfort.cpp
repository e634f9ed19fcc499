// Frames 174 to 188: locks on a sample project (a locked receiver refuses group move, delete and
// a direct inspector edit; a locked room refuses group deletion; locks survive the file; lock and
// unlock are undoable), a locked edit during a drag, the history's description, the preferences
// roundtrip with a named layout, refusal of a broken layout, restore and reset of a layout, and
// the comfort panels in French and English at 140 % text.
#include <nlohmann/json.hpp>

#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/main_window_state.hpp"
#include "app/preference_commands.hpp"
#include "app/preferences_state.hpp"
#include "app/project_commands.hpp"
#include "app/scene_selector_state.hpp"
#include "app/selection_state.hpp"
#include "files/project_file.hpp"
#include "files/project_json.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "model/rooms.hpp"
#include "ui/main_views.hpp"
#include "ui/panel_records.hpp"
#include "ui/widgets/item_record.hpp"
#include "validation/multi_selection_run.hpp"
#include "validation/ui_id_audit.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr const char* kSampleProject = "examples/showcase/01-apartment.pelk";

// The interface library 1.86 keeps no error count; two controls under one identifier are the
// error the widget layer can see.
bool interfaceErrorFree() { return findIdCollisions(recordedItems()).empty(); }

void raiseReceiver(App& app) {
  const PanelRecords r = panelRecords(app);
  beginEdit(r.document);
  r.document.project.currentReceiver.position.z += 0.1f;
  changed(app);
  commitEdit(r.document);
}

void selectReceiver(App& app, const std::string& id) {
  select(app, ElementKind::receiver, 0, id);
  panelRecords(app).selection.multiSelection = {{ElementKind::receiver, id}};
}

void checkReceiverLock(const MultiSelectionRun& run) {
  App& app = run.app;
  const PanelRecords r = panelRecords(app);
  const std::string rid = r.document.project.currentReceiver.id;
  const std::string before = currentJson(app);
  setElementsLocked(app, {{ElementKind::receiver, rid}}, true);
  const std::string locked = currentJson(app);
  dumpMultiSelectFailure(run, isLocked(r.document, rid), "Receiver lock failed");
  selectReceiver(app, rid);
  dumpMultiSelectFailure(run, !editSelection(app, SelectionEditMode::move, {0.5f, 0.0f}),
                         "Group move bypassed lock");
  dumpMultiSelectFailure(
      run, !deleteElement(app, ElementKind::receiver, rid) && currentJson(app) == locked,
      "Delete bypassed lock");
  raiseReceiver(app);
  dumpMultiSelectFailure(run, currentJson(app) == locked, "Inspector bypassed lock");
  // While a drag holds the mouse the rollback waits for the gesture's end.
  const std::size_t undoCount = r.document.undoStack.size();
  r.document.deferLockRollback = true;
  raiseReceiver(app);
  dumpMultiSelectFailure(run,
                         r.document.lockRollbackDeferred && r.document.editPending &&
                             r.document.undoStack.size() == undoCount,
                         "Inspector did not defer locked rollback safely");
  r.document.deferLockRollback = false;
  if (r.document.editPending) r.document.project = r.document.editBefore;
  discardEdit(r.document);
  r.document.lockRollbackDeferred = false;
  undo(app);
  dumpMultiSelectFailure(run, currentJson(app) == before, "Lock undo failed");
  redo(app);
  dumpMultiSelectFailure(run, currentJson(app) == locked, "Lock redo failed");
  const std::filesystem::path saved = validationPath("locked-project.pelk");
  saveProjectFile(r.document.project, saved, std::string());
  dumpMultiSelectFailure(run, projectToJson(loadProjectFile(saved)) == currentJson(app),
                         "Locks lost on project roundtrip");
}

void checkRoomLock(const MultiSelectionRun& run) {
  App& app = run.app;
  const PanelRecords r = panelRecords(app);
  const std::string rid = r.document.project.currentReceiver.id;
  const std::vector<ElementRef> room =
      roomElements(r.document.project,
                   refreshPlanGeometry(r.document.planGeometry, r.document.project), 0, true);
  dumpMultiSelectFailure(run, !room.empty(), "Room locking fixture empty");
  setElementsLocked(app, room, true);
  r.selection.multiSelection = room;
  dumpMultiSelectFailure(run, !editSelection(app, SelectionEditMode::remove, {0.0f, 0.0f}),
                         "Room deletion bypassed locks");
  setElementsLocked(app, room, false);
  setElementsLocked(app, {{ElementKind::receiver, rid}}, false);
  selectReceiver(app, rid);
  dumpMultiSelectFailure(run, editSelection(app, SelectionEditMode::move, {0.25f, 0.0f}),
                         "Unlocked movement failed");
  const std::string description = describeEdit(r.document.undoStack.back(), r.document.project);
  dumpMultiSelectFailure(run, description.find('1') != std::string::npos,
                         "Undo history has no descriptive entry");
}

void checkPreferences(const MultiSelectionRun& run) {
  App& app = run.app;
  const PanelRecords r = panelRecords(app);
  r.preferences.preferencesPath = validationPath("comfort-preferences.json");
  r.preferences.textScale = 1.25f;
  coveragePalette = 1;
  r.mainWindow.sidebarWidth = 440.0f;
  r.selector.sceneSelectorOpen = true;
  (*r.preferences.workspaceLayouts)["Test"] = captureLayout(app);
  dumpMultiSelectFailure(run, savePreferences(app), "Comfort preferences save failed");
  r.preferences.textScale = 1.0f;
  coveragePalette = 0;
  *r.preferences.workspaceLayouts = nlohmann::json::object();
  loadPreferences(app, r.preferences.preferencesPath);
  dumpMultiSelectFailure(run,
                         r.preferences.textScale == 1.25f && coveragePalette == 1 &&
                             r.preferences.workspaceLayouts->contains("Test"),
                         "Comfort preferences restore failed");
  nlohmann::json bad = (*r.preferences.workspaceLayouts)["Test"];
  bad["width"] = -10;
  dumpMultiSelectFailure(run, !isValidLayout(bad), "Invalid saved layout accepted");
  r.mainWindow.sidebarWidth = 380.0f;
  *r.preferences.pendingLayout = (*r.preferences.workspaceLayouts)["Test"];
  r.preferences.pendingLayoutSet = true;
  applyPendingLayout(r);
  dumpMultiSelectFailure(run, r.mainWindow.sidebarWidth == 440.0f && r.selector.sceneSelectorOpen,
                         "Saved layout failed to restore");
}

void setUpLocks(const MultiSelectionRun& run) {
  App& app = run.app;
  const PanelRecords r = panelRecords(app);
  closeAllWindows(app);
  resetProject(app, loadProjectFile(kSampleProject), false);
  refreshPlanGeometry(r.document.planGeometry, r.document.project);
  checkReceiverLock(run);
  checkRoomLock(run);
  checkPreferences(run);
  clearPreferencesPath(r.preferences);
  closeAllWindows(app);
  r.mainWindow.workspaceWindowOpen = true;
  r.preferences.textScale = 1.4f;
  r.preferences.textScaleChanged = true;
  interfaceLanguage = 0;
}

}  // namespace

void locksComfortSegment(const MultiSelectionRun& run) {
  App& app = run.app;
  const PanelRecords r = panelRecords(app);
  switch (run.frame) {
    case 174: setUpLocks(run); break;
    case 177:
      captureValidationImage(app, "comfort-workspace-fr.bmp");
      dumpMultiSelectFailure(run, interfaceErrorFree(), "French comfort panel ImGui error");
      interfaceLanguage = 1;
      break;
    case 180:
      captureValidationImage(app, "comfort-workspace-en.bmp");
      r.mainWindow.workspaceWindowOpen = false;
      r.mainWindow.historyWindowOpen = true;
      break;
    case 183:
      captureValidationImage(app, "comfort-history-en.bmp");
      r.mainWindow.historyWindowOpen = false;
      r.mainWindow.paletteOpen = true;
      r.mainWindow.paletteFocusRequested = true;
      break;
    case 186:
      captureValidationImage(app, "comfort-search-en.bmp");
      r.mainWindow.paletteOpen = false;
      r.preferences.layoutResetRequested = true;
      break;
    case 188:
      dumpMultiSelectFailure(
          run, r.mainWindow.sidebarWidth == 380.0f && r.mainWindow.viewMode == ViewMode::split,
          "Workspace reset failed");
      dumpMultiSelectFailure(run, interfaceErrorFree(), "Comfort UI error");
      writeSummaryFile("comfort-upgrade.txt",
                       "PASS: object and room locks, deletion and grouped move protection, "
                       "inspector protection, Undo/Redo, project persistence, preferences, layout "
                       "restore/reset and French/English panels at 140% text.\n");
      break;
    default: break;
  }
}

}  // namespace pelk
