/*
 * Checks the commands that move, copy and delete selected elements, from a single door to a whole
 * room. A test loads the small test plan, adjusts the project directly, fills the selection and
 * runs one command, then compares the geometry, the status text, the selection and the undo stack.
 * Direct changes are mostly followed by discardEdit, so that the undo counts hold just the
 * commands under test. The rule checked throughout is all or nothing: a success adds one undo
 * step, and a refusal leaves project, selection and undo stack as they were.
 */
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <cmath>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_element_edit.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_selection.hpp"
#include "app/app_selection_edit.hpp"
#include "app/app_undo.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/element_geometry.hpp"
#include "app/error_report.hpp"
#include "i18n/translation.hpp"
#include "model/rooms.hpp"

namespace pelk {
namespace {

using testing::InTemporaryFolder;
using testing::loadTestPlan;

// The status line is compared word for word, so a change to these messages in the program has to
// be repeated here.
constexpr const char* kLocked = "This element is locked. Unlock it in the scene selector first.";
constexpr const char* kCannotPlace =
    "Cannot place the selected elements here. Check wall openings, available space and project "
    "limits.";

ElementRef ref(ElementKind kind, const char* id) { return {kind, id}; }

// Throws for an unknown id, which fails the test instead of giving a null to follow. The result
// refers into the given project and is valid only while its wall list stays in place.
const Wall& wallById(const Project& project, const std::string& id) {
  for (const Wall& wall : project.walls)
    if (wall.id == id) return wall;
  throw std::out_of_range("no such wall");
}

// The exact comparison works for the 0.5 m grid because dividing by a power of two adds no
// rounding error: 2.5 gives 5 steps, while 2.6 gives about 5.2 and fails.
bool onGrid(float value, float grid) {
  const float steps = value / grid;
  return steps == std::round(steps);
}

// The test plan closed into a 6 x 4 m room by w4.
void loadRoom(App& app) {
  // The three walls of the test plan leave the side from (0, 4) to (0, 0) open, and w4 closes it.
  // discardEdit comes after the wall is added, so the wall does not show up as an undo step later.
  loadTestPlan(app);
  app.document.project.walls.push_back(test::wall("w4", {0, 4}, {0, 0}));
  discardEdit(app.document);
}

TEST(GroupMove, WallOffsetsSnapToTheGridUnlessAltIsHeld) {
  struct Case {
    const char* name;
    PlanPoint offset;
    bool alt;
    PlanPoint moved;
  };
  // With a 0.5 m grid, 0.7 is 1.4 steps and becomes 0.5, and 0.2 is 0.4 steps and becomes 0.
  // Halves move outwards: -0.25 is -0.5 steps and becomes -0.5, and 0.75 is 1.5 steps and becomes
  // 1.0.
  const Case cases[] = {
      {"whole steps", {1.0f, 0.0f}, false, {1.0f, 0.0f}},
      {"rounded to the grid", {0.7f, 0.2f}, false, {0.5f, 0.0f}},
      {"halves away from zero", {-0.25f, 0.75f}, false, {-0.5f, 1.0f}},
      {"Alt keeps the raw offset", {0.7f, 0.2f}, true, {0.7f, 0.2f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    loadTestPlan(app);
    // The key state is read from the App and is not a parameter of editSelection, so it has to be
    // set before the call.
    app.input.alt = c.alt;
    app.selection.multiSelection = {ref(ElementKind::wall, "w2")};
    ASSERT_TRUE(editSelection(app, SelectionEditMode::move, c.offset));
    const Wall& w2 = wallById(app.document.project, "w2");
    EXPECT_EQ(w2.a, PlanPoint(6.0f, 0.0f) + c.moved);
    EXPECT_EQ(w2.b, PlanPoint(6.0f, 4.0f) + c.moved);
    // The corners it shares with w1 and w3 follow it.
    EXPECT_EQ(wallById(app.document.project, "w1").b, w2.a);
    EXPECT_EQ(wallById(app.document.project, "w3").b, w2.b);
    // Three walls changed, but the move is a single undo step.
    EXPECT_EQ(app.document.undoStack.size(), 1u);
    EXPECT_EQ(app.selection.multiSelection.size(), 1u);
    EXPECT_EQ(app.selection.selectedWall, 1);  // a one-entry selection resolves to the wall
  }
}

TEST(GroupMove, ADragFromItsStartLandsExactlyOnTheGrid) {
  App app;
  loadRoom(app);
  app.selection.multiSelection = {ref(ElementKind::wall, "w1"), ref(ElementKind::wall, "w2"),
                                  ref(ElementKind::furniture, "f1")};
  // A copy, because the document is replaced in each frame below while the offset still counts
  // from this state.
  const Project dragStart = app.document.project;
  // Every frame of the drag starts again from the project at the press.
  for (PlanPoint pointer : {PlanPoint{0.13f, 0.31f}, PlanPoint{0.61f, 0.77f},
                            PlanPoint{1.26f, -0.74f}}) {
    Project result;
    std::vector<ElementRef> created;
    // The edit is worked out into a separate project, and the caller puts it into the document. A
    // refused frame could therefore be dropped without touching what is shown.
    ASSERT_TRUE(applySelectionEdit(app, dragStart, result, pointer, SelectionEditMode::move,
                                   created));
    // Called before the document is replaced. The frames share one open edit, which the commit
    // after the loop turns into a single undo step.
    beginEdit(app.document);
    app.document.project = std::move(result);
    changed(app);
  }
  commitEdit(app.document);
  EXPECT_EQ(app.document.undoStack.size(), 1u);
  for (const Wall& wall : app.document.project.walls)
    for (PlanPoint end : {wall.a, wall.b}) {
      SCOPED_TRACE(wall.id);
      EXPECT_TRUE(onGrid(end.x, 0.5f) && onGrid(end.y, 0.5f)) << end.x << ", " << end.y;
    }
  // Only the last pointer counts: 1.26 is 2.52 steps and gives 1.5, and -0.74 is -1.48 steps and
  // gives -0.5. Adding up the three frames would have given (2.0, 1.0) instead.
  EXPECT_EQ(wallById(app.document.project, "w1").a, PlanPoint(1.5f, -0.5f));
  EXPECT_EQ(app.document.project.furniture[0].pos, PlanPoint(2.5f, 0.5f));
}

// The selected wall w2 is not locked itself, but moving it would pull the shared end of w1 along,
// so the whole move is refused.
TEST(GroupMove, ALockedWallSharingAnEndRefusesTheMove) {
  App app;
  loadTestPlan(app);
  app.document.project.lockedElements = {"w1"};
  discardEdit(app.document);
  app.selection.multiSelection = {ref(ElementKind::wall, "w2")};
  // A full copy of the project, since the checks below compare both walls with their state before
  // the call.
  const Project before = app.document.project;
  EXPECT_FALSE(editSelection(app, SelectionEditMode::move, {1.0f, 0.0f}));
  EXPECT_EQ(app.mainWindow.status, kLocked);
  EXPECT_EQ(wallById(app.document.project, "w2").a, wallById(before, "w2").a);
  EXPECT_EQ(wallById(app.document.project, "w1").b, wallById(before, "w1").b);
  EXPECT_TRUE(app.document.undoStack.empty());
  EXPECT_EQ(app.selection.multiSelection.size(), 1u);
}

TEST(GroupMove, ADoorAloneSlidesAlongItsWall) {
  App app;
  loadTestPlan(app);
  app.input.alt = true;
  app.selection.multiSelection = {ref(ElementKind::opening, "d1")};
  ASSERT_TRUE(editSelection(app, SelectionEditMode::move, {0.6f, 0.3f}));
  // The centre is stored as a fraction of the wall length. The door stands at 1.5 m on the 6 m
  // wall, the 0.6 m along the wall brings it to 2.1 m, and the 0.3 m across the wall has no
  // effect.
  EXPECT_NEAR(app.document.project.openings[0].center, 2.1f / 6.0f, 1e-6f);

  // Past the wall end the centre stops at 1, where the door no longer fits.
  const Project before = app.document.project;
  // The door d2 starts at 4.5 m, so 3 m more would be 7.5 m. Held at the wall end at 6 m, half of
  // the 0.9 m door would stick out.
  app.selection.multiSelection = {ref(ElementKind::opening, "d2")};
  EXPECT_FALSE(editSelection(app, SelectionEditMode::move, {3.0f, 0.0f}));
  EXPECT_EQ(app.mainWindow.status, kCannotPlace);
  EXPECT_EQ(app.document.project.openings[1].center, before.openings[1].center);
  // The one step is the slide of d1; the refused slide of d2 adds none.
  EXPECT_EQ(app.document.undoStack.size(), 1u);
}

TEST(GroupEdit, AnInvalidResultChangesNothing) {
  App app;
  loadTestPlan(app);
  app.selection.multiSelection = {ref(ElementKind::furniture, "f1"),
                                  ref(ElementKind::emitter, "primary")};
  app.selector.selectionAnchor = "f1";
  // The geometry is compared as one text, so a partial move of either selected element would show.
  const std::string before = elementGeometryMap(app.document.project).dump();
  EXPECT_FALSE(editSelection(app, SelectionEditMode::move, {150.0f, 0.0f}));  // off the plan
  EXPECT_EQ(app.mainWindow.status, kCannotPlace);
  EXPECT_EQ(elementGeometryMap(app.document.project).dump(), before);
  EXPECT_TRUE(app.document.undoStack.empty());
  EXPECT_FALSE(app.document.modified);
  EXPECT_EQ(app.selection.multiSelection.size(), 2u);

  // Eight emitters: no copy fits at any offset.
  for (int i = 1; i < kMaxEmitters; ++i) {
    // The loop starts at 1 because the primary emitter already takes one place, which makes the
    // total exactly kMaxEmitters.
    Source extra;
    extra.id = "e" + std::to_string(i);
    app.document.project.extraSources.push_back(extra);
  }
  discardEdit(app.document);
  app.selection.multiSelection = {ref(ElementKind::emitter, "e3")};
  // A zero offset leaves the choice of place to the command, which tries its own steps. Here the
  // emitter limit stops it at any place.
  EXPECT_FALSE(editSelection(app, SelectionEditMode::duplicate, {0.0f, 0.0f}));
  EXPECT_EQ(app.mainWindow.status, kCannotPlace);
  EXPECT_EQ(app.document.project.emitterCount(), kMaxEmitters);
  EXPECT_TRUE(app.document.undoStack.empty());
}

TEST(GroupDuplicate, ADoorCopyGoesBesideTheOriginal) {
  App app;
  loadTestPlan(app);  // w1 is 6 m long with 0.9 m doors at 1.5 m and 4.5 m
  app.selection.multiSelection = {ref(ElementKind::opening, "d1")};
  ASSERT_TRUE(editSelection(app, SelectionEditMode::duplicate, {0.0f, 0.0f}));
  ASSERT_EQ(app.document.project.openings.size(), 3u);
  // Refers into the opening list and must not be used after the undo below, which takes the copy
  // out again.
  const Opening& copy = app.document.project.openings[2];
  // Half-metre steps all overlap a door; the 1 m step (1, 1) slides the copy to 2.5 m.
  EXPECT_EQ(copy.wall, "w1");
  // At 2.5 m the copy is 1 m from d1 and 2 m from d2, enough for 0.9 m doors. At 2.0 m it would
  // start at 1.55 m, while d1 ends at 1.95 m.
  EXPECT_NEAR(copy.center * 6.0f, 2.5f, 1e-5f);
  EXPECT_NE(copy.id, "d1");
  ASSERT_EQ(app.selection.multiSelection.size(), 1u);
  EXPECT_EQ(app.selection.multiSelection[0].id, copy.id);
  // The copy is appended, so its index follows the two existing doors.
  EXPECT_EQ(app.selection.selectedOpening, 2);
  EXPECT_EQ(app.document.undoStack.size(), 1u);
  undo(app);
  EXPECT_EQ(app.document.project.openings.size(), 2u);
}

TEST(GroupDuplicate, AWallWithItsDoorsOnTheGridAndTheCopiesSelected) {
  App app;
  loadTestPlan(app);
  app.selection.multiSelection = {ref(ElementKind::wall, "w1")};
  ASSERT_TRUE(editSelection(app, SelectionEditMode::duplicate, {0.0f, 0.0f}));
  ASSERT_EQ(app.document.project.walls.size(), 4u);
  const Wall& copy = app.document.project.walls[3];
  // A copy at offset zero would lie on w1 itself; the first half-metre step in both directions is
  // already free.
  EXPECT_EQ(copy.a, PlanPoint(0.5f, 0.5f));
  EXPECT_EQ(copy.b, PlanPoint(6.5f, 0.5f));
  ASSERT_EQ(app.document.project.openings.size(), 4u);
  // The copied doors must hang on the new wall; with the old id, both pairs would sit on w1.
  EXPECT_EQ(app.document.project.openings[2].wall, copy.id);
  EXPECT_EQ(app.document.project.openings[3].wall, copy.id);
  // The doors were not selected before, but their copies are: one wall and two doors make three
  // entries, with the wall first.
  ASSERT_EQ(app.selection.multiSelection.size(), 3u);
  EXPECT_EQ(app.selection.multiSelection[0], (ElementRef{ElementKind::wall, copy.id}));
  EXPECT_EQ(app.selection.selectedWall, -1);  // three entries resolve to no single selection
}

TEST(GroupDuplicate, ALockedElementCanBeCopiedButNotMoved) {
  App app;
  loadTestPlan(app);
  // Locking goes through the command and not through a direct write, so it leaves an undo step of
  // its own that the counts below include.
  setElementsLocked(app, {ref(ElementKind::furniture, "f1")}, true);
  app.selection.multiSelection = {ref(ElementKind::furniture, "f1")};
  EXPECT_FALSE(editSelection(app, SelectionEditMode::move, {1.0f, 0.0f}));
  EXPECT_EQ(app.mainWindow.status, kLocked);
  EXPECT_EQ(app.document.project.furniture[0].pos, PlanPoint(1.0f, 1.0f));
  // A lock stops deleting as well as moving.
  EXPECT_FALSE(editSelection(app, SelectionEditMode::remove, {0.0f, 0.0f}));
  EXPECT_EQ(app.document.project.furniture.size(), 1u);
  EXPECT_EQ(app.document.undoStack.size(), 1u);  // the lock itself

  ASSERT_TRUE(editSelection(app, SelectionEditMode::duplicate, {0.0f, 0.0f}));
  ASSERT_EQ(app.document.project.furniture.size(), 2u);
  EXPECT_EQ(app.document.project.furniture[1].pos, PlanPoint(1.5f, 1.5f));
  EXPECT_EQ(app.document.project.furniture[1].name, "Sofa");
  // The lock is kept by id, so the copy with its new id starts unlocked.
  EXPECT_EQ(app.document.project.lockedElements, (std::vector<std::string>{"f1"}));
  EXPECT_TRUE(duplicateElement(app, ElementKind::furniture, "f1"));
  EXPECT_EQ(app.document.project.furniture.size(), 3u);
  // The three steps are the lock, the group copy and the single copy; the refused move and delete
  // added nothing.
  EXPECT_EQ(app.document.undoStack.size(), 3u);
}

TEST(GroupDelete, WallsTakeTheirDoorsAndTheActiveEmitterPassesOn) {
  App app;
  loadTestPlan(app);
  Source e1, e2;
  e1.id = "e1";
  e2.id = "e2";
  app.document.project.extraSources = {e1, e2};
  // Emitter 0 is the primary one. It is both active and about to be deleted, so another emitter
  // has to take its place.
  app.document.project.activeEmitter = 0;
  discardEdit(app.document);
  app.selection.multiSelection = {ref(ElementKind::wall, "w1"),
                                  ref(ElementKind::emitter, "primary")};
  ASSERT_TRUE(editSelection(app, SelectionEditMode::remove, {0.0f, 0.0f}));
  EXPECT_EQ(app.document.project.walls.size(), 2u);
  // Both doors stand on w1, so deleting that wall leaves no opening behind, although no door was
  // selected.
  EXPECT_TRUE(app.document.project.openings.empty());
  EXPECT_EQ(app.document.project.emitterCount(), 2);
  // The first extra emitter moves into the primary place. The active index stays 0 but now means
  // e1.
  EXPECT_EQ(app.document.project.primarySource.id, "e1");
  EXPECT_EQ(app.document.project.activeEmitter, 0);
  EXPECT_TRUE(app.selection.multiSelection.empty());
  EXPECT_EQ(app.document.undoStack.size(), 1u);

  // Through the Delete action, a multi-selection is deleted as a group.
  app.selection.multiSelection = {ref(ElementKind::emitter, "e1"), ref(ElementKind::emitter, "e2")};
  deleteSelection(app);
  // With the last emitter gone the primary record still exists, so it has to be marked as absent
  // and switched off.
  EXPECT_FALSE(app.document.project.hasEmitter);
  EXPECT_FALSE(app.document.project.primarySource.enabled);
  EXPECT_EQ(app.document.undoStack.size(), 2u);
}

TEST(DuplicateElement, ShiftsHalfAMetreAndSelectsTheCopy) {
  App app;
  loadTestPlan(app);
  app.document.project.furniture[0].pos = {99.8f, 1.0f};
  app.document.project.furniture[0].size = {0.1f, 0.1f};
  discardEdit(app.document);
  ASSERT_TRUE(duplicateElement(app, ElementKind::furniture, "f1"));
  ASSERT_EQ(app.document.project.furniture.size(), 2u);
  // A step of +0.5 from 99.8 would give 100.3, so x goes back to 99.3. The axes are handled
  // separately: y still goes from 1.0 to 1.5.
  EXPECT_NEAR(app.document.project.furniture[1].pos.x, 99.3f, 1e-5f);
  EXPECT_EQ(app.document.project.furniture[1].pos.y, 1.5f);
  EXPECT_EQ(app.selection.selectedFurniture, 1);
  EXPECT_EQ(app.selection.selectedId, app.document.project.furniture[1].id);

  ASSERT_TRUE(duplicateElement(app, ElementKind::emitter, "primary"));
  // The copy of an emitter becomes the active one. Index 1 is the first extra emitter, since the
  // primary one is index 0.
  EXPECT_EQ(app.document.project.activeEmitter, 1);
  EXPECT_EQ(app.document.project.emitter(1).name, app.document.project.primarySource.name);
  EXPECT_EQ(app.document.project.emitter(1).pos, PlanPoint(2.5f, 2.5f));

  ASSERT_TRUE(duplicateElement(app, ElementKind::receiver, "receiver"));
  // The copy takes the place of the current receiver, so its new id is found there and not in the
  // list of extra ones.
  EXPECT_NE(app.document.project.currentReceiver.id, "receiver");
  EXPECT_EQ(app.document.project.currentReceiver.position, glm::vec3(7.5f, 5.5f, 1.2f));
  EXPECT_EQ(app.selection.selectedId, app.document.project.currentReceiver.id);
  EXPECT_EQ(app.document.undoStack.size(), 3u);

  // A copy the project rules refuse (here: too thin, as its original) changes nothing.
  app.document.project.furniture[1].size = {0.02f, 0.1f};
  discardEdit(app.document);
  // Selects the other piece first, so that a refused copy which still changed the selection would
  // be noticed.
  select(app, ElementKind::furniture, 0, app.document.project.furniture[0].id);
  EXPECT_FALSE(duplicateElement(app, ElementKind::furniture, app.document.project.furniture[1].id));
  EXPECT_EQ(app.document.project.furniture.size(), 2u);
  EXPECT_EQ(app.selection.selectedFurniture, 0);
  EXPECT_EQ(app.selection.selectedId, app.document.project.furniture[0].id);
  // Still the emitter, receiver and first furniture copy; selecting furniture and the refused copy
  // add no step.
  EXPECT_EQ(app.document.undoStack.size(), 3u);

  PlanNote note;
  note.id = "n1";
  note.text = "Hall";
  app.document.project.notes = {note};
  discardEdit(app.document);
  // Notes cannot be copied by this command, even when the id exists; an unknown id gives the same
  // false.
  EXPECT_FALSE(duplicateElement(app, ElementKind::note, "n1"));
  EXPECT_FALSE(duplicateElement(app, ElementKind::furniture, "missing"));
  EXPECT_EQ(app.document.undoStack.size(), 3u);
}

// Gives the tests below their own suite name on top of the temporary folder fixture.
class DuplicateStructure : public InTemporaryFolder {};

TEST_F(DuplicateStructure, DoorCopyNeedsAFreeGapOnItsWall) {
  struct Case {
    const char* name;
    float wallLength;
    bool copied;
    float center;
  };
  const Case cases[] = {
      {"2 m wall: both gaps are 0.5 m", 2.0f, false, 0.0f},
      {"4 m wall: the first of two equal gaps", 4.0f, true, 0.2625f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    loadTestPlan(app);
    // The wall starts at (6, 0) and runs straight up, so the y of its far end is its length.
    app.document.project.walls[1].b = {6.0f, c.wallLength};  // w2 holds the door alone
    Opening door;
    door.id = "d3";
    door.wall = "w2";
    door.center = 0.5f;
    app.document.project.openings.push_back(door);
    discardEdit(app.document);
    // The copy has to find its own gap here, as no offset is passed in.
    EXPECT_EQ(duplicateElement(app, ElementKind::opening, "d3"), c.copied);
    if (!c.copied) {
      EXPECT_EQ(app.mainWindow.status,
                "No room for a copy on this wall. Make the wall longer or move an existing door "
                "or window.");
      EXPECT_EQ(app.document.project.openings.size(), 3u);
      EXPECT_TRUE(app.document.undoStack.empty());
      // The refused case has no copy, so the checks below would read past the list.
      continue;
    }
    ASSERT_EQ(app.document.project.openings.size(), 4u);
    // On the 4 m wall 0.2625 is 1.05 m from the start, in the gap before the door at 2 m.
    EXPECT_NEAR(app.document.project.openings[3].center, c.center, 1e-6f);
    EXPECT_EQ(app.selection.selectedOpening, 3);
    EXPECT_EQ(app.selection.multiSelection.size(), 1u);
    EXPECT_EQ(app.document.undoStack.size(), 1u);
  }
}

TEST_F(DuplicateStructure, WallCopyBesideItWithItsDoors) {
  App app;
  loadTestPlan(app);
  // Unlike the group copy of w1, which goes half a metre along both axes, this one only steps
  // sideways from the wall.
  ASSERT_TRUE(duplicateSceneStructure(app, ElementKind::wall, "w1"));
  ASSERT_EQ(app.document.project.walls.size(), 4u);
  EXPECT_EQ(app.document.project.walls[3].a,
            PlanPoint(0.0f, 0.5f));  // max(0.18 + 0.2, 0.5) to the left
  EXPECT_EQ(app.document.project.openings.size(), 4u);
  EXPECT_EQ(app.document.project.openings[3].wall, app.document.project.walls[3].id);
  EXPECT_EQ(app.selection.selectedWall, 3);
  EXPECT_EQ(app.selection.selectedId, app.document.project.walls[3].id);
  EXPECT_EQ(app.document.undoStack.size(), 1u);

  // Near the top edge of the plan the copy goes to the other side.
  App edge;
  loadTestPlan(edge);
  edge.document.project.walls = {test::wall("top", {0.0f, 99.8f}, {5.0f, 99.8f})};
  // The doors named w1 as their wall, and that wall has just been replaced.
  edge.document.project.openings.clear();
  discardEdit(edge.document);
  ASSERT_TRUE(duplicateSceneStructure(edge, ElementKind::wall, "top"));
  // A step to the first side would give 99.8 + 0.5 = 100.3, so the copy takes the other side at
  // 99.8 - 0.5 = 99.3.
  EXPECT_NEAR(edge.document.project.walls[1].a.y, 99.3f, 1e-4f);
}

TEST_F(DuplicateStructure, RefusalsChangeNothing) {
  App full;
  loadTestPlan(full);
  // Together with the two doors of the test plan this makes 128 openings, and a copy of w1 would
  // bring two more.
  for (int i = 0; i < 126; ++i) {
    Opening window;
    window.id = "o" + std::to_string(i);
    window.wall = "w3";
    full.document.project.openings.push_back(window);  // not valid, never validated here
  }
  EXPECT_FALSE(duplicateSceneStructure(full, ElementKind::wall, "w1"));
  EXPECT_EQ(full.mainWindow.status,
            "Cannot duplicate this wall: too many doors and windows in the project.");

  App corner;
  loadTestPlan(corner);
  // The ends sit in opposite corners, so either side is blocked. A sideways step of 0.5 m is about
  // 0.35 m on each axis, which takes one end past 100 or the other past -100.
  corner.document.project.walls = {test::wall("diag", {99.8f, -99.8f}, {-99.8f, 99.8f})};
  corner.document.project.openings.clear();
  discardEdit(corner.document);
  EXPECT_FALSE(duplicateSceneStructure(corner, ElementKind::wall, "diag"));
  EXPECT_EQ(corner.mainWindow.status,
            "Cannot duplicate this wall here. Move it away from the edge of the plan first.");
  EXPECT_EQ(corner.document.project.walls.size(), 1u);

  // A copy that fails the project rules reports the rule.
  App tall;
  loadTestPlan(tall);
  // One place below the wall limit, so the copy still fits by number and the refusal must come
  // from the height set below.
  tall.document.project.walls.resize(kMaxWalls - 1, test::wall("x", {0, 0}, {1, 0}));
  // The added walls are equal copies with one id, so each gets its own; the first three keep w1 to
  // w3.
  for (size_t i = 3; i < tall.document.project.walls.size(); ++i)
    tall.document.project.walls[i].id = "x" + std::to_string(i);
  tall.document.project.walls[0].height = 0.1f;  // invalid: the copy carries it
  discardEdit(tall.document);
  EXPECT_FALSE(duplicateSceneStructure(tall, ElementKind::wall, "w1"));
  // The status shows the explained form of the rule, so the expected text goes through
  // explainError too.
  EXPECT_EQ(tall.mainWindow.status, explainError("Invalid wall geometry or material."));
  EXPECT_TRUE(tall.document.undoStack.empty());
}

TEST(DuplicateRoom, CopiesWallsOpeningsAndFurnitureBesideThePlan) {
  App app;
  loadRoom(app);
  // Room 0 is the one that w4 closes; rooms are named by their index.
  ASSERT_TRUE(duplicateRoom(app, 0));
  EXPECT_EQ(app.mainWindow.status,
            "Room copied. Drag the selection in the 2D plan to move it together.");
  // Copies are appended, so walls 4 to 7 belong to the new room and wall 4 matches wall 0.
  ASSERT_EQ(app.document.project.walls.size(), 8u);
  EXPECT_EQ(app.document.project.openings.size(), 4u);
  EXPECT_EQ(app.document.project.furniture.size(), 2u);
  EXPECT_EQ(app.document.project.emitterCount(), 2);   // the emitter stands in the room
  EXPECT_EQ(app.document.project.receiverCount(), 1);  // the receiver at (7, 5) does not
  // To the right of everything (the receiver at x = 7), 1 m beyond and on the grid.
  const PlanPoint shift = app.document.project.walls[4].a - app.document.project.walls[0].a;
  // The same shift holds for the contents: the sofa goes from x = 1 to 9.5.
  EXPECT_EQ(shift, PlanPoint(8.5f, 0.0f));
  EXPECT_EQ(app.document.project.openings[2].wall, app.document.project.walls[4].id);
  EXPECT_EQ(app.document.project.furniture[1].pos, PlanPoint(9.5f, 1.0f));
  EXPECT_EQ(app.document.project.furniture[1].name, "Sofa");
  // Four walls, two doors, the sofa and the emitter, ready to be dragged as one group.
  EXPECT_EQ(app.selection.multiSelection.size(), 4u + 2u + 1u + 1u);
  EXPECT_FALSE(app.sceneView.focusPoints.empty());
  EXPECT_EQ(app.document.undoStack.size(), 1u);
  undo(app);
  EXPECT_EQ(app.document.project.walls.size(), 4u);
}

TEST(DuplicateRoom, NoSideWithSpaceRestoresTheSelection) {
  App app;
  loadTestPlan(app);
  // The room is 120 m wide and deep. A copy beside it would have to reach from 60 to at least 180,
  // far off the plan, and the same holds on the other sides.
  app.document.project.walls = {
      test::wall("s", {-60, -60}, {60, -60}), test::wall("e", {60, -60}, {60, 60}),
      test::wall("n", {60, 60}, {-60, 60}), test::wall("w", {-60, 60}, {-60, -60})};
  app.document.project.openings.clear();
  discardEdit(app.document);
  // Selects something unrelated to the room, so the check below can tell a restored selection from
  // a cleared one.
  app.selection.multiSelection = {ref(ElementKind::furniture, "f1")};
  EXPECT_FALSE(duplicateRoom(app, 0));
  EXPECT_EQ(app.mainWindow.status,
            "Cannot duplicate this room. Free some space in the plan or reduce the number of "
            "elements.");
  ASSERT_EQ(app.selection.multiSelection.size(), 1u);
  EXPECT_EQ(app.selection.multiSelection[0].id, "f1");
  EXPECT_EQ(app.document.project.walls.size(), 4u);
  EXPECT_TRUE(app.document.undoStack.empty());
  // There is no room 5, which gives a plain false.
  EXPECT_FALSE(duplicateRoom(app, 5));
}

TEST(DeleteSelectedRoom, DeletesTheRoomUntilTheSceneChanges) {
  App app;
  loadRoom(app);
  // Without a selected room the command refuses with the same message as for a changed scene.
  EXPECT_FALSE(deleteSelectedRoom(app));
  EXPECT_EQ(app.mainWindow.status, "The scene changed. Select the room again before deleting it.");

  ASSERT_TRUE(selectRoom(app.selection.roomSelection, app.document.planGeometry,
                         app.document.project, 0, translate));
  // The room selection is kept apart from this list. The entry shows that a refused delete leaves
  // the list alone and that a successful one clears it.
  app.selection.multiSelection = {ref(ElementKind::receiver, "receiver")};
  setElementsLocked(app, {ref(ElementKind::wall, "w4")}, true);  // any edit since the selection
  EXPECT_FALSE(deleteSelectedRoom(app));
  EXPECT_EQ(app.selection.multiSelection.size(), 1u);
  // Unlocking gives back the very scene that was selected: the room can go.
  setElementsLocked(app, {ref(ElementKind::wall, "w4")}, false);
  // Put in by hand so that the delete has something to clear; the view must not stay focused on a
  // room that is gone.
  app.sceneView.focusPoints = {{0.0f, 0.0f, 0.0f}};
  // The two lock changes are already on the stack, so the delete is counted from here. In this
  // test the name hides the undo function.
  const size_t undo = app.document.undoStack.size();
  ASSERT_TRUE(deleteSelectedRoom(app));
  EXPECT_TRUE(app.document.project.walls.empty());
  EXPECT_TRUE(app.document.project.openings.empty());
  EXPECT_TRUE(app.document.project.furniture.empty());
  EXPECT_FALSE(app.document.project.hasEmitter);
  EXPECT_TRUE(app.document.project.hasReceiver);  // outside the room
  EXPECT_TRUE(app.selection.roomSelection.elements.empty());
  // The stored scene goes together with the selection, so the same room cannot be deleted a second
  // time.
  EXPECT_FALSE(app.selection.roomSelection.snapshot);
  EXPECT_TRUE(app.sceneView.focusPoints.empty());
  EXPECT_TRUE(app.selection.multiSelection.empty());
  EXPECT_EQ(app.document.undoStack.size(), undo + 1);
}

}  // namespace
}  // namespace pelk
