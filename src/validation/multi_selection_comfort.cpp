// Frames 174 to 188: locks on a sample project (a locked receiver refuses group move, delete and
// a direct inspector edit; a locked room refuses group deletion; locks survive the file; lock and
// unlock are undoable), a locked edit during a drag, the history's description, the preferences
// roundtrip with a named layout, refusal of a broken layout, restore and reset of a layout, and
// the comfort panels in French and English at 140 % text.
#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_element_edit.hpp"
#include "app/app_selection.hpp"
#include "app/app_selection_edit.hpp"
#include "app/app_undo.hpp"
#include "app/app_workspace.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/preference_commands.hpp"
#include "app/preferences_state.hpp"
#include "app/scene_selector_state.hpp"
#include "app/view_mode.hpp"
#include "files/project_file.hpp"
#include "files/project_json.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "model/elements.hpp"
#include "model/rooms.hpp"
#include "ui/main_views.hpp"
#include "ui/widgets/item_record.hpp"
#include "validation/multi_selection_run.hpp"
#include "validation/ui_id_audit.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Runs as a script indexed by frame number. Frame 174 makes the lock, room and preference checks
// in one go; the later frames alternate between taking a picture of one panel and opening the
// next, so that the new panel is drawn before its own capture. The checks share one App and depend
// on their order: the receiver stays locked after its own check, and the room check is what
// unlocks it. The sidebar width of 440 restored by the preference check is also what makes the
// layout reset at the end visible.
constexpr const char* kSampleProject = "examples/showcase/01-apartment.pelk";

// The interface library 1.86 keeps no error count; two controls under one identifier are the
// error the widget layer can see.
bool interfaceErrorFree() { return findIdCollisions(recordedItems()).empty(); }

// Writes the new height straight into the project without asking about the lock, as an inspector
// field would. Any refusal therefore has to come from changed or commitEdit, which is the path
// under check here.
void raiseReceiver(App& app) {
  beginEdit(app.document);
  app.document.project.currentReceiver.position.z += 0.1f;
  changed(app);
  commitEdit(app.document);
}

// Sets the single selection and the group list together, so that editSelection works on exactly
// this receiver whatever was selected before.
void selectReceiver(App& app, const std::string& id) {
  select(app, ElementKind::receiver, 0, id);
  app.selection.multiSelection = {{ElementKind::receiver, id}};
}

// Compares against two snapshots: refused edits must leave the project equal to the locked one,
// and undo must return to the one before the lock. The receiver is still locked on return.
void checkReceiverLock(const MultiSelectionRun& run) {
  App& app = run.app;
  const std::string rid = app.document.project.currentReceiver.id;
  const std::string before = currentJson(app);
  setElementsLocked(app, {{ElementKind::receiver, rid}}, true);
  const std::string locked = currentJson(app);
  dumpMultiSelectFailure(run, isLocked(app.document, rid), "Receiver lock failed");
  selectReceiver(app, rid);
  dumpMultiSelectFailure(run, !editSelection(app, SelectionEditMode::move, {0.5f, 0.0f}),
                         "Group move bypassed lock");
  // The deletion is attempted first and the JSON is compared after it, because && evaluates from
  // left to right. A refusal that still altered the project would fail as well.
  dumpMultiSelectFailure(
      run, !deleteElement(app, ElementKind::receiver, rid) && currentJson(app) == locked,
      "Delete bypassed lock");
  raiseReceiver(app);
  dumpMultiSelectFailure(run, currentJson(app) == locked, "Inspector bypassed lock");
  // While a drag holds the mouse the rollback waits for the gesture's end.
  const std::size_t undoCount = app.document.undoStack.size();
  // With this flag set the same edit must stay open: it is pending, marked as deferred, and has
  // pushed no undo step.
  app.document.deferLockRollback = true;
  raiseReceiver(app);
  dumpMultiSelectFailure(run,
                         app.document.lockRollbackDeferred && app.document.editPending &&
                             app.document.undoStack.size() == undoCount,
                         "Inspector did not defer locked rollback safely");
  // Ends the deferred gesture by hand. The project is put back from editBefore while the edit is
  // still open, then the edit is discarded and the mark cleared, so that the undo below does not
  // start in the middle of an edit.
  app.document.deferLockRollback = false;
  if (app.document.editPending) app.document.project = app.document.editBefore;
  discardEdit(app.document);
  app.document.lockRollbackDeferred = false;
  // Reaching the first snapshot in one undo requires the lock to be the top step. Had a refused
  // edit pushed a step of its own, this undo would still show the locked project.
  undo(app);
  dumpMultiSelectFailure(run, currentJson(app) == before, "Lock undo failed");
  redo(app);
  dumpMultiSelectFailure(run, currentJson(app) == locked, "Lock redo failed");
  const std::filesystem::path saved = validationPath("locked-project.pelk");
  saveProjectFile(app.document.project, saved, std::string());
  dumpMultiSelectFailure(run, projectToJson(loadProjectFile(saved)) == currentJson(app),
                         "Locks lost on project roundtrip");
}

// Expects the receiver to be locked already by checkReceiverLock. It locks a whole room, tries to
// delete it as a group, then unlocks both and repeats an edit that has to work.
void checkRoomLock(const MultiSelectionRun& run) {
  App& app = run.app;
  const std::string rid = app.document.project.currentReceiver.id;
  const std::vector<ElementRef> room =
      roomElements(app.document.project,
                   refreshPlanGeometry(app.document.planGeometry, app.document.project), 0, true);
  // With an empty list the refused deletion below would prove nothing about locks.
  dumpMultiSelectFailure(run, !room.empty(), "Room locking fixture empty");
  setElementsLocked(app, room, true);
  app.selection.multiSelection = room;
  dumpMultiSelectFailure(run, !editSelection(app, SelectionEditMode::remove, {0.0f, 0.0f}),
                         "Room deletion bypassed locks");
  setElementsLocked(app, room, false);
  setElementsLocked(app, {{ElementKind::receiver, rid}}, false);
  selectReceiver(app, rid);
  // The counterpart of the refused move: the same receiver, once unlocked, must accept a group
  // move, which shows that the lock was the cause of the earlier refusal.
  dumpMultiSelectFailure(run, editSelection(app, SelectionEditMode::move, {0.25f, 0.0f}),
                         "Unlocked movement failed");
  const std::string description = describeEdit(app.document.undoStack.back(), app.document.project);
  // Looks for one digit instead of a sentence, so the check does not depend on the wording of the
  // description.
  dumpMultiSelectFailure(run, description.find('1') != std::string::npos,
                         "Undo history has no descriptive entry");
}

// Saves distinctive values, overwrites them in memory and loads them again, so that only the file
// can bring them back. The second half validates and restores the layout that came through that
// file.
void checkPreferences(const MultiSelectionRun& run) {
  App& app = run.app;
  app.preferences.preferencesPath = validationPath("comfort-preferences.json");
  app.preferences.textScale = 1.25f;
  coveragePalette = 1;
  app.mainWindow.sidebarWidth = 440.0f;
  app.selector.sceneSelectorOpen = true;
  (*app.preferences.workspaceLayouts)["Test"] = captureLayout(app);
  dumpMultiSelectFailure(run, savePreferences(app), "Comfort preferences save failed");
  // The values must now differ from the saved ones, or a load that did nothing would pass. The
  // exact comparison with 1.25 afterwards is sound because binary floating point holds that number
  // without rounding.
  app.preferences.textScale = 1.0f;
  coveragePalette = 0;
  *app.preferences.workspaceLayouts = nlohmann::json::object();
  loadPreferences(app, app.preferences.preferencesPath);
  dumpMultiSelectFailure(run,
                         app.preferences.textScale == 1.25f && coveragePalette == 1 &&
                             app.preferences.workspaceLayouts->contains("Test"),
                         "Comfort preferences restore failed");
  // A copy is altered, so the stored layout keeps its real width for the restore below.
  nlohmann::json bad = (*app.preferences.workspaceLayouts)["Test"];
  bad["width"] = -10;
  dumpMultiSelectFailure(run, !isValidLayout(bad), "Invalid saved layout accepted");
  // Moves the sidebar away from the captured 440, so that reading 440 again proves the layout was
  // applied.
  app.mainWindow.sidebarWidth = 380.0f;
  *app.preferences.pendingLayout = (*app.preferences.workspaceLayouts)["Test"];
  // The layout and this flag together form the request. It is applied by a direct call, so the
  // result can be checked within the same frame.
  app.preferences.pendingLayoutSet = true;
  applyPendingLayout(app.preferences, app.mainWindow, layoutCommands(app));
  dumpMultiSelectFailure(run, app.mainWindow.sidebarWidth == 440.0f && app.selector.sceneSelectorOpen,
                         "Saved layout failed to restore");
}

void setUpLocks(const MultiSelectionRun& run) {
  App& app = run.app;
  closeAllWindows(app);
  resetProject(app, loadProjectFile(kSampleProject), false);
  refreshPlanGeometry(app.document.planGeometry, app.document.project);
  checkReceiverLock(run);
  checkRoomLock(run);
  checkPreferences(run);
  clearPreferencesPath(app.preferences);
  // The restored layout has opened the scene selector, so the windows are closed again before the
  // panel captures begin.
  closeAllWindows(app);
  app.mainWindow.workspaceWindowOpen = true;
  app.preferences.textScale = 1.4f;
  // The scale is assigned directly, so the change has to be announced separately.
  app.preferences.textScaleChanged = true;
  interfaceLanguage = 0;
}

}  // namespace

void locksComfortSegment(const MultiSelectionRun& run) {
  App& app = run.app;
  switch (run.frame) {
    case 174: setUpLocks(run); break;
    case 177:
      captureValidationImage(app, "comfort-workspace-fr.bmp");
      dumpMultiSelectFailure(run, interfaceErrorFree(), "French comfort panel ImGui error");
      // Language 1 was set after the capture in frame 177, so this is the first picture with
      // English text.
      interfaceLanguage = 1;
      break;
    case 180:
      captureValidationImage(app, "comfort-workspace-en.bmp");
      app.mainWindow.workspaceWindowOpen = false;
      app.mainWindow.historyWindowOpen = true;
      break;
    case 183:
      captureValidationImage(app, "comfort-history-en.bmp");
      app.mainWindow.historyWindowOpen = false;
      app.mainWindow.paletteOpen = true;
      app.mainWindow.paletteFocusRequested = true;
      break;
    case 186:
      captureValidationImage(app, "comfort-search-en.bmp");
      app.mainWindow.paletteOpen = false;
      app.preferences.layoutResetRequested = true;
      break;
    case 188:
      // The reset was requested two frames earlier, while the sidebar still had the restored width
      // of 440. Reading 380 therefore comes from the reset and not from a leftover value.
      dumpMultiSelectFailure(
          run, app.mainWindow.sidebarWidth == 380.0f && app.mainWindow.viewMode == ViewMode::split,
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
