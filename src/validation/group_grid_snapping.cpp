// Group edits on the project grid: a group of walls with content moves rigidly by whole grid
// steps while the walls sharing its corners stretch; locks refuse the edit; copies of a wall
// group and of a room land on the grid with their openings on the copied hosts; every edit is one
// undo step. Repeated for five grid steps, then a room copy near the plan limit.
#include <fmt/format.h>
#include <glm/geometric.hpp>

#include <cmath>
#include <string>

#include "app/app.hpp"
#include "app/app_selection.hpp"
#include "app/app_selection_edit.hpp"
#include "app/app_undo.hpp"
#include "app/app_workspace.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/element_geometry.hpp"
#include "app/selection_state.hpp"
#include "files/project_json.hpp"
#include "model/plan_math.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// The tolerance is an absolute plan distance, the same for grid steps from 0.1 to 2.0. At the
// finest step it is a ten-thousandth of a step, enough for float rounding in products such as 8 *
// g and far too little to hide a missed step.
constexpr float kAgree = 1e-5f;

bool agree(PlanPoint p, PlanPoint q) { return glm::length(p - q) < kAgree; }

bool isOnGrid(PlanPoint p, float step) {
  const PlanPoint rounded(std::round(p.x / step) * step, std::round(p.y / step) * step);
  return agree(p, rounded);
}

Wall gridWall(const char* id, PlanPoint a, PlanPoint b, float thickness) {
  Wall wall;
  wall.id = id;
  wall.a = a;
  wall.b = b;
  wall.thickness = thickness;
  wall.height = 2.7f;
  wall.material = 0;
  wall.assemblyPriority = 1;
  return wall;
}

// Builds a closed room of 8 by 6 steps whose walls run end to start, plus a fifth wall leaving the
// corner at (8g, 6g). The order is part of the contract: the checks read walls[2] as top, walls[3]
// as left, walls[4] as adjoining, openings[0] as the door and openings[1] as the window.
Project gridFixture(float g) {
  Project p = blankProject();
  // The exact float comparison works because the caller passes the same 0.3048f literal. A step
  // that had been through arithmetic could miss it and leave imperial false.
  p.imperial = g == 0.3048f;
  p.grid = g;
  p.walls = {gridWall("bottom", {0, 0}, {8 * g, 0}, 0.1f),
             gridWall("right", {8 * g, 0}, {8 * g, 6 * g}, 0.1f),
             gridWall("top", {8 * g, 6 * g}, {0, 6 * g}, 0.1f),
             gridWall("left", {0, 6 * g}, {0, 0}, 0.1f),
             gridWall("adjoining", {8 * g, 6 * g}, {12 * g, 6 * g}, 0.1f)};
  Opening door;
  door.id = "door";
  door.wall = "bottom";
  door.center = 0.5f;
  door.width = 1.5f * g;
  door.bottom = 0.0f;
  door.height = 2.05f;
  door.open = true;
  // The window starts as a copy of the door, so it keeps the door's centre of 0.5, its width and
  // its open flag. Only the fields set below differ, and a new door field reaches the window too.
  Opening window = door;
  window.id = "window";
  window.wall = "left";
  window.bottom = 0.7f;
  window.height = 1.3f;
  window.window = true;
  p.openings = {door, window};
  FurnitureObject cabinet;
  cabinet.id = "cabinet";
  cabinet.name = "Cabinet";
  // The corner is off the grid on purpose of the checks: a rigid move by one step takes x from
  // 2.1g to 3.1g, while snapping the cabinet by itself would lose the odd tenth.
  cabinet.pos = {2.1f * g, 1.5f * g};
  cabinet.size = {1.5f * g, g};
  cabinet.height = 0.8f;
  cabinet.epsilon = 2.0f;
  cabinet.sigma = 0.008f;
  p.furniture = {cabinet};
  p.notes = {PlanNote{"tag", "Grid room", {4 * g, 3 * g}, true}};
  return p;
}

// The checks count undo entries from zero, so each of them installs the fixture again instead of
// carrying on from the previous check's history.
void install(App& app, const Project& project) { resetProject(app, project, false); }

// The reference points into the project's wall vector, so it must be fetched after an edit and
// dropped before the next one. groupMove makes its last use of these references before it calls
// undo. A missing identifier throws and so ends the check.
const Wall& wallById(App& app, const char* id) {
  for (const Wall& wall : app.document.project.walls)
    if (wall.id == id) return wall;
  throw std::runtime_error(fmt::format("Grid fixture lost wall {}", id));
}

// Comparing the whole serialized project catches a change in any saved field, including those that
// no check names.
std::string json(App& app) { return projectToJson(app.document.project); }

void select(App& app, std::vector<ElementRef> refs) {
  app.selection.multiSelection = std::move(refs);
}

const ElementRef bottomRef{ElementKind::wall, "bottom"};
const ElementRef rightRef{ElementKind::wall, "right"};

// Selects two walls that share a corner, with a cabinet and a note, and leaves top, left and
// adjoining unselected. Those three must stretch: after the move top runs from (9g, 6g) to (0,
// 6g), left from (0, 6g) to (g, 0) and adjoining from (9g, 6g) to (12g, 6g).
void groupMove(App& app, const Project& fixture, float g) {
  install(app, fixture);
  select(app, {bottomRef, rightRef, {ElementKind::furniture, "cabinet"}, {ElementKind::note, "tag"}});
  const std::string j0 = json(app);
  // The requested offset is not a whole step. Rounded per axis, 0.74 becomes 1 and 0.31 becomes 0,
  // so the group is expected to move by exactly (g, 0).
  expect(editSelection(app, SelectionEditMode::move, {0.74f * g, 0.31f * g}),
         "Grid wall-group movement failed");
  const Wall& bottom = wallById(app, "bottom");
  const Wall& right = wallById(app, "right");
  const Wall& top = wallById(app, "top");
  const Wall& left = wallById(app, "left");
  const Wall& adjoining = wallById(app, "adjoining");
  expect(agree(bottom.a, {g, 0}), "Wall group did not use a grid-step translation");
  expect(agree(bottom.b, right.a) && agree(bottom.a, left.b) && agree(right.b, top.a) &&
             agree(right.b, adjoining.a),
         "Group movement disconnected shared corners");
  expect(agree(top.b, fixture.walls[2].b) && agree(adjoining.b, fixture.walls[4].b),
         "Adjoining wall's far endpoint moved");
  const Project& p = app.document.project;
  expect(agree(p.furniture[0].pos, fixture.furniture[0].pos + PlanPoint(g, 0)) &&
             agree(p.notes[0].pos, fixture.notes[0].pos + PlanPoint(g, 0)),
         "Group movement distorted relative content positions");
  for (const Wall& wall : p.walls)
    expect(isOnGrid(wall.a, g) && isOnGrid(wall.b, g), "Group movement left a wall endpoint off-grid");
  // The centre is a fraction along the host, so it stays at 0.5 while the left wall grows from 6g
  // to about 6.08g. The window was not selected, and so must not be given a new fraction.
  expect(p.openings[0].wall == "bottom" && p.openings[1].wall == "left" &&
             p.openings[1].center == fixture.openings[1].center,
         "Group movement detached a hosted opening");
  expect(analyzePlan(p).rooms.size() == 1 && app.document.undoStack.size() == 1,
         "Group stretch broke the room or split Undo");
  // Taken before undo so that redo has a text to match.
  const std::string moved = json(app);
  undo(app);
  expect(json(app) == j0, "Shared-junction group Undo failed");
  redo(app);
  expect(json(app) == moved, "Shared-junction group Redo failed");
}

void locks(App& app, const Project& fixture, float g) {
  // Neither locked element is selected. The left wall shares the corner (0, 0) with bottom, and
  // the window sits on that wall, so the refusal has to come from what the move would stretch.
  for (const char* locked : {"left", "window"}) {
    install(app, fixture);
    app.document.project.lockedElements = {locked};
    discardEdit(app.document);
    select(app, {bottomRef, rightRef});
    // Read after the lock is written, so the lock itself does not count as a change made by the
    // refused move.
    const std::string before = json(app);
    const bool applied = editSelection(app, SelectionEditMode::move, {g, 0});
    expect(!applied && json(app) == before && app.document.undoStack.empty(),
           "Group stretch bypassed an adjoining wall or opening lock");
  }
}

void selectedOpening(App& app, const Project& fixture, float g) {
  install(app, fixture);
  select(app, {bottomRef, rightRef, {ElementKind::opening, "window"}});
  expect(editSelection(app, SelectionEditMode::move, {g, 0}),
         "Group movement with a selected opening failed");
  // The window's old midpoint (0, 3g) moves with the group to (g, 3g). The stretched wall now has
  // its own midpoint at (g/2, 3g), so the expected centre is the parameter segmentParameter gives
  // for the moved point.
  const Wall& oldLeft = fixture.walls[3];
  const PlanPoint midpoint = (oldLeft.a + oldLeft.b) * 0.5f + PlanPoint(g, 0);
  const Wall& left = wallById(app, "left");
  expect(std::abs(app.document.project.openings[1].center -
                  segmentParameter(midpoint, left.a, left.b)) < 1e-5f,
         "Selected opening was not rebased onto its stretched host");
}

void collapseAndCopy(App& app, const Project& fixture, float g) {
  install(app, fixture);
  select(app, {bottomRef, rightRef});
  const std::string j0 = json(app);
  // Moving by eight steps to the left brings the start of the top wall to (0, 6g), exactly onto
  // its fixed end. The wall would have zero length, so the whole edit must be refused without an
  // undo entry.
  const bool applied = editSelection(app, SelectionEditMode::move, {-8 * g, 0});
  expect(!applied && json(app) == j0 && app.document.undoStack.empty(),
         "Collapsed adjoining wall was committed");
  // The selection made above is still in use. A zero offset is passed in, and the command has to
  // come up with a usable one, since copies lying on their originals would fail the check below.
  expect(editSelection(app, SelectionEditMode::duplicate, {0, 0}), "Wall group duplication failed");
  // Copies are appended after the five fixture walls, so index 5 is the copy of bottom; at()
  // throws if nothing was added.
  const PlanPoint offset = app.document.project.walls.at(5).a - fixture.walls[0].a;
  expect(isOnGrid(offset, g) && glm::length(offset) > 0.0f,
         "Wall group copy uses an off-grid or zero offset");
}

void roomCopy(App& app, const Project& fixture, float g) {
  install(app, fixture);
  const PlanGeometry& geometry = refreshPlanGeometry(app.document.planGeometry, app.document.project);
  const nlohmann::json m0 = elementGeometryMap(fixture);
  int32_t room = -1;
  // The probe point (4g, 3g) is the middle of the room, away from its walls. The loop stops at the
  // first room that contains it.
  for (size_t i = 0; i < geometry.rooms.size() && room < 0; ++i)
    if (geometry.rooms[i].contains({4 * g, 3 * g})) room = int32_t(i);
  expect(duplicateRoom(app, room), "Grid room duplication failed");
  const Project& p = app.document.project;
  // Four of the five walls bound the room, so the copy brings 5 + 4 = 9 walls. The adjoining wall
  // stays behind, while the door, the window and the cabinet are doubled.
  expect(p.walls.size() == 9 && p.openings.size() == 4 && p.furniture.size() == 2,
         "Room copy omitted boundaries or content");
  const PlanPoint offset = p.walls[5].a - fixture.walls[0].a;
  expect(isOnGrid(offset, g) && glm::length(offset) > 0.0f, "Room copy uses an off-grid or zero offset");
  for (size_t i = 5; i < 9; ++i)
    expect(isOnGrid(p.walls[i].a, g) && isOnGrid(p.walls[i].b, g), "Copied room wall is off-grid");
  // The copy is left selected, so a host that is selected is a copied wall. An opening still bound
  // to its original wall would fail here.
  expect(isSelected(app.selection, p.openings[2].wall) && isSelected(app.selection, p.openings[3].wall),
         "Room copy lost door/window host binding");
  expect(agree(p.furniture.back().pos, fixture.furniture[0].pos + offset) &&
             analyzePlan(p).rooms.size() == 2,
         "Room copy distorted content or broke closure");
  const std::string copied = json(app);
  // Moves the copy through the selection that duplicateRoom left. The offset rounds to (g, 0) and
  // makes a second undo entry, which the two undo calls below take back in reverse order.
  expect(editSelection(app, SelectionEditMode::move, {0.61f * g, 0.14f * g}),
         "Moving copied room failed");
  const std::string moved = json(app);
  const nlohmann::json m1 = elementGeometryMap(app.document.project);
  // Looks up the original elements by identifier, so added copies are ignored and a lost original
  // throws from at().
  for (const auto& [id, value] : m0.items())
    expect(m1.at(id) == value, "Copy or copy movement changed the original room");
  const std::string j0 = projectToJson(fixture);
  undo(app);
  expect(json(app) == copied, "Copied-room movement Undo failed");
  undo(app);
  expect(json(app) == j0, "Room-copy Undo failed");
  redo(app);
  expect(json(app) == copied, "Room-copy Redo failed");
  redo(app);
  expect(json(app) == moved, "Copied-room movement Redo failed");
}

// The room spans 94 to 98 on both axes with a step of 2, and its copy has to go towards smaller x.
// Requiring two rooms afterwards also rejects a copy that overlaps the first.
void planLimitRoomCopy(App& app) {
  Project p = blankProject();
  p.grid = 2.0f;
  p.walls = {gridWall("b0", {94, 94}, {98, 94}, 0.18f), gridWall("b1", {98, 94}, {98, 98}, 0.18f),
             gridWall("b2", {98, 98}, {94, 98}, 0.18f), gridWall("b3", {94, 98}, {94, 94}, 0.18f)};
  install(app, p);
  const int32_t room =
      refreshPlanGeometry(app.document.planGeometry, app.document.project).roomAt({96, 96});
  expect(duplicateRoom(app, room), "Room copy near plan boundary failed");
  const Wall& copy = app.document.project.walls.at(4);
  expect(copy.a.x < 94.0f && isOnGrid(copy.a, 2.0f) &&
             analyzePlan(app.document.project).rooms.size() == 2,
         "Negative-direction room placement is off-grid or overlaps");
}

}  // namespace

void checkGroupGridSnapping(App& app) {
  // 0.5, 1 and 2 are exact in binary floating point, while 0.1 and 0.3048 are not, so the snapping
  // is tried both with and without rounding error.
  for (const float g : {0.1f, 0.5f, 1.0f, 0.3048f, 2.0f}) {
    const Project fixture = gridFixture(g);
    groupMove(app, fixture, g);
    locks(app, fixture, g);
    selectedOpening(app, fixture, g);
    collapseAndCopy(app, fixture, g);
    roomCopy(app, fixture, g);
    appendSummaryLine("group-grid-snapping.txt",
                     fmt::format("PASS grid {:g}: rigid group steps, shared/adjoining corners, "
                                 "content/opening attachments, locks, invalid stretch rollback, "
                                 "duplication, closed room, original isolation and atomic "
                                 "Undo/Redo.\n",
                                 double(g)));
  }
  // Runs once, outside the loop, because it brings its own project and grid step.
  planLimitRoomCopy(app);
}

}  // namespace pelk
