// Frames 138 to 147: deleting a room with its contents keeps the wall and the door it shares with
// its neighbour and the neighbour's contents, is one undo step, and a confirmation prepared
// before the scene changed deletes nothing; duplicating a room copies its shared wall too, moves
// its doors to the copies, leaves the neighbour's contents, and the copy moves as a group.
#include <algorithm>

#include "app/app.hpp"
#include "app/app_selection.hpp"
#include "app/app_selection_edit.hpp"
#include "app/app_undo.hpp"
#include "app/app_workspace.hpp"
#include "app/edit_commands.hpp"
#include "app/scene_selector_state.hpp"
#include "app/view_mode.hpp"
#include "files/project_json.hpp"
#include "i18n/translation.hpp"
#include "model/elements.hpp"
#include "model/identifiers.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "model/rooms.hpp"
#include "studies/project_validation.hpp"
#include "ui/widgets/imgui_access.hpp"
#include "validation/camera_navigation.hpp"
#include "validation/multi_selection_run.hpp"

namespace pelk {
namespace {

// leftRoom looks the room up by this point, not by a fixed index. It lies clear of the walls of
// the room that spans 0 to 4 on both axes, so it survives small changes to the fixture.
constexpr PlanPoint kLeftRoomPoint{2.0f, 2.0f};

void addFixtureWall(Project& project, PlanPoint a, PlanPoint b) {
  project.walls.push_back(fixtureWall(newUuid(), a, b));
}

FurnitureObject roomObject(const char* name, PlanPoint corner) {
  return smallFurniture(newUuid(), name, corner, {1.0f, 1.0f, 0.8f});
}

// Two rooms side by side, 4 x 4 m each, sharing the wall at x = 4 with a door in it.
Project roomFixture() {
  Project p = blankProject();
  // A closed path: the first corner is repeated, so seven corners give six walls. The long sides
  // are split at (4, 0) and (4, 4), which lets the shared wall added next meet wall ends at both
  // of its own ends.
  const PlanPoint corners[] = {{0, 0}, {4, 0}, {8, 0}, {8, 4}, {4, 4}, {0, 4}, {0, 0}};
  for (int i = 0; i + 1 < 7; ++i) addFixtureWall(p, corners[i], corners[i + 1]);
  // Has to be the last wall added, because walls.back() below is how the shared door gets its
  // wall.
  addFixtureWall(p, {4, 0}, {4, 4});
  Opening shared;
  shared.id = newUuid();
  shared.wall = p.walls.back().id;
  shared.center = 0.5f;
  // The copy keeps the centre of 0.5 and needs its own id and wall. walls.front() runs from (0, 0)
  // to (4, 0) and bounds the left room alone, so this door must go with that room while the other
  // must stay.
  Opening left = shared;
  left.id = newUuid();
  left.wall = p.walls.front().id;
  // The shared door comes first: deleteRoom compares the surviving opening with openings[0] of the
  // fixture.
  p.openings = {shared, left};
  p.furniture = {roomObject("Inside", {1, 1}), roomObject("Neighbor", {6, 1})};
  p.hasEmitter = true;
  p.hasReceiver = true;
  p.primarySource.enabled = true;
  p.primarySource.visible = true;
  p.primarySource.id = newUuid();
  // The emitter stands in the left room and the receiver, at (6, 3), in the right one. A correct
  // deletion therefore clears hasEmitter and leaves hasReceiver set.
  p.primarySource.pos = {2.0f, 3.0f};
  p.currentReceiver.id = newUuid();
  p.currentReceiver.position.x = 6.0f;
  p.currentReceiver.position.y = 3.0f;
  p.notes = {PlanNote{newUuid(), "Room A", {2.0f, 2.0f}, true}};
  return p;
}

// Refreshes the App's plan geometry as a side effect, so the index matches the project as it is
// now. deleteRoom treats a negative index as no room found; an index kept from before an edit
// should not be reused.
int32_t leftRoom(App& app) {
  return refreshPlanGeometry(app.document.planGeometry, app.document.project).roomAt(kLeftRoomPoint);
}

// Stages the room in roomSelection without touching the project; deleteSelectedRoom takes only the
// App and acts on what was staged. The leftRoom argument is evaluated before selectRoom is
// entered, so the geometry has been refreshed by then.
bool prepareRoomDeletion(App& app) {
  return selectRoom(app.selection.roomSelection, app.document.planGeometry, app.document.project,
                    leftRoom(app), translate);
}

// Expects the project to stand at `after`, one undo step away from `before`, and leaves it in that
// redone state. A caller that needs the earlier scene has to undo once more.
void checkUndoRedo(const MultiSelectionRun& run, const std::string& before,
                   const std::string& after, const char* undoMessage, const char* redoMessage) {
  App& app = run.app;
  undo(app);
  dumpMultiSelectFailure(run, currentJson(app) == before, undoMessage);
  redo(app);
  dumpMultiSelectFailure(run, currentJson(app) == after, redoMessage);
}

void deleteRoom(const MultiSelectionRun& run) {
  App& app = run.app;
  // Kept for the whole function because the ids come from newUuid: a second call to roomFixture
  // would build the same layout with other ids, and the id comparison below would fail.
  const Project fixture = roomFixture();
  resetProject(app, fixture, false);
  const int32_t room = leftRoom(app);
  dumpMultiSelectFailure(run, room >= 0 && app.document.planGeometry.geometry.rooms.size() == 2,
                         "Room deletion fixture failed");
  const std::string before = currentJson(app);
  const std::size_t undoCount = app.document.undoStack.size();
  dumpMultiSelectFailure(run, prepareRoomDeletion(app), "Cannot prepare room deletion");
  dumpMultiSelectFailure(run,
                         currentJson(app) == before && app.document.undoStack.size() == undoCount,
                         "Confirmation preparation changed project");
  // Seven is the left room's own share: three walls, the door in its lower wall, the desk-sized
  // object "Inside", the emitter and the note. The shared wall and its door are not among them.
  dumpMultiSelectFailure(run, app.selection.roomSelection.elements.size() == 7,
                         "Room deletion included neighbor or missed content");
  dumpMultiSelectFailure(run, deleteSelectedRoom(app), "Room deletion failed");
  const Project& p = app.document.project;
  // Seven walls less the three that bound only the left room leave four. Of the two doors the one
  // in the shared wall remains, recognised by its id.
  dumpMultiSelectFailure(run,
                         p.walls.size() == 4 && p.openings.size() == 1 &&
                             p.openings[0].id == fixture.openings[0].id,
                         "Shared wall/opening not preserved");
  dumpMultiSelectFailure(run,
                         p.furniture.size() == 1 && p.furniture[0].name == "Neighbor" &&
                             !p.hasEmitter && p.hasReceiver && p.notes.empty(),
                         "Room contents deletion incorrect");
  dumpMultiSelectFailure(run, app.document.undoStack.size() == undoCount + 1,
                         "Room deletion not atomic Undo");
  validateProject(app.document.project);
  // The second currentJson call is evaluated before checkUndoRedo starts to undo, so it describes
  // the scene after the deletion.
  checkUndoRedo(run, before, currentJson(app), "Room deletion Undo failed",
                "Room deletion Redo failed");
  // checkUndoRedo ended on the deleted state; this brings the room back so that a second deletion
  // can be prepared.
  undo(app);
  dumpMultiSelectFailure(run, prepareRoomDeletion(app), "Room confirmation failed");
  // A change that bypasses the edit protocol, as another window might make it.
  app.document.project.furniture.at(0).name = "Changed";
  // Taken after the rename, so the comparison shows that the refused deletion leaves even the
  // outside change in place.
  const std::string snapshot = currentJson(app);
  dumpMultiSelectFailure(run, !deleteSelectedRoom(app) && currentJson(app) == snapshot,
                         "Stale confirmation deleted changed scene");
  // Assigning the fixture drops the rename. The room is then staged afresh, since the previous
  // preparation belonged to the changed scene, and the open selector with its pending request is
  // what the captures at frames 140 and 143 show, first in language 0 and then in language 1.
  app.document.project = fixture;
  prepareRoomDeletion(app);
  app.selector.sceneSelectorOpen = true;
  app.selector.deleteRoomRequested = true;
  interfaceLanguage = 0;
}

// Compares ids alone and ignores the element kind, so a wall id taken from an opening can be
// looked up directly.
bool isIdSelected(App& app, const std::string& id) {
  return std::any_of(app.selection.multiSelection.begin(), app.selection.multiSelection.end(),
                     [&](const ElementRef& ref) { return ref.id == id; });
}

// Starts from the scene deleteRoom left behind at frame 138, with the room and its contents
// present, and first puts away the popup and selector that were opened for the captures.
void duplicateRoom(const MultiSelectionRun& run) {
  App& app = run.app;
  closeAllPopups();
  app.selector.sceneSelectorOpen = false;
  refreshPlanGeometry(app.document.planGeometry, app.document.project);
  const std::string before = currentJson(app);
  const std::size_t undoCount = app.document.undoStack.size();
  // The project before the duplication, held by value because the App's own is about to change.
  // The count checks below are differences from it.
  const Project copy = app.document.project;
  // Calls the edit command, not this function: the App argument makes the compiler also search
  // App's namespace, where the overload taking a room index is found.
  dumpMultiSelectFailure(run, duplicateRoom(app, leftRoom(app)), "Room duplication failed");
  validateProject(app.document.project);
  const Project& p = app.document.project;
  // The copy has to be closed by itself, so it gets four walls: the room's own three and a second
  // shared wall. It likewise gets two doors, one for each original door on its boundary.
  dumpMultiSelectFailure(run,
                         p.walls.size() == copy.walls.size() + 4 &&
                             p.openings.size() == copy.openings.size() + 2,
                         "Room copy omitted shared boundary/openings");
  dumpMultiSelectFailure(run,
                         p.furniture.size() == copy.furniture.size() + 1 &&
                             p.emitterCount() == copy.emitterCount() + 1 &&
                             p.receiverCount() == copy.receiverCount(),
                         "Room copy included neighbor contents");
  // Nine elements: four walls, two doors, one piece of furniture, one emitter and one note. That
  // is the seven of the deletion plus the shared wall and its door.
  dumpMultiSelectFailure(run, app.selection.multiSelection.size() == 9,
                         "Room copy selection incomplete");
  // Copies are expected after the existing openings, so the loop starts at the old count. Their
  // walls must be among the selected copies; a door still tied to an original wall would name an
  // id outside the selection.
  for (std::size_t i = copy.openings.size(); i < p.openings.size(); ++i)
    dumpMultiSelectFailure(run, isIdSelected(app, p.openings[i].wall),
                           "Copied opening still belongs to original wall");
  // The two original rooms plus the copy. A copy with a gap in its boundary would not add a third
  // room.
  dumpMultiSelectFailure(run, refreshPlanGeometry(app.document.planGeometry, p).rooms.size() == 3,
                         "Copied room not closed or overlaps original");
  dumpMultiSelectFailure(run, app.document.undoStack.size() == undoCount + 1,
                         "Room copy not one Undo step");
  const std::string afterCopy = currentJson(app);
  const std::vector<ElementRef> copies = app.selection.multiSelection;
  dumpMultiSelectFailure(run, editSelection(app, SelectionEditMode::move, {0.0f, 1.0f}),
                         "Copied room group movement failed");
  const std::string afterMove = currentJson(app);
  // Two steps are on the stack, so they come off in reverse: first the move, giving afterCopy,
  // then the duplication, giving before. The redos run the other way.
  undo(app);
  dumpMultiSelectFailure(run, currentJson(app) == afterCopy, "Room movement Undo failed");
  undo(app);
  dumpMultiSelectFailure(run, currentJson(app) == before, "Room copy Undo failed");
  redo(app);
  dumpMultiSelectFailure(run, currentJson(app) == afterCopy, "Room copy Redo failed");
  redo(app);
  dumpMultiSelectFailure(run, currentJson(app) == afterMove, "Room movement Redo failed");
  // The selection saved right after the duplication is put back, framed and shown in split view
  // for the capture at frame 147.
  selectElements(app, copies);
  focusSelection(app);
  app.mainWindow.viewMode = ViewMode::split;
}

}  // namespace

void roomEditSegment(const MultiSelectionRun& run) {
  App& app = run.app;
  // A capture takes the last frame drawn, so changes and captures sit on different frames: the
  // language switched at 141 is captured at 143, and the copy made at 144 is captured at 147.
  switch (run.frame) {
    case 138: deleteRoom(run); break;
    case 140: captureValidationImage(app, "room-delete-fr.bmp"); break;
    case 141: interfaceLanguage = 1; break;
    case 143:
      captureValidationImage(app, "room-delete-en.bmp");
      writeMultiSelectLine(
          "PASS: room deletion, shared walls/openings, contents, confirmation staging, stale "
          "confirmation rejection and atomic Undo/Redo.\n",
          false);
      break;
    case 144: duplicateRoom(run); break;
    case 147:
      captureValidationImage(app, "room-duplicate.bmp");
      writeMultiSelectLine(
          "PASS: room duplication, shared boundary copies, opening remapping, neighbor "
          "isolation, closed room, group movement and atomic Undo/Redo.\n",
          false);
      break;
    default: break;
  }
}

}  // namespace pelk
