// The plan's multi-selection gestures driven with the mouse: the rectangle, Ctrl-click, the
// group drag and the "Selection actions" popup.
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "app/app_undo.hpp"
#include "app/edit_commands.hpp"
#include "app/element_geometry.hpp"
#include "ui/plan_editing_fixture.hpp"

namespace pelk::testing {
namespace {

// Outline colour of selected elements, looked up with its alpha included.
constexpr ImU32 kHighlight = IM_COL32(90, 235, 200, 255);

// Drops the kind and the order of the selection, so the tests can compare sets without depending
// on the order in which elements were picked.
std::set<std::string> selectedIds(const App& app) {
  std::set<std::string> ids;
  for (const ElementRef& ref : app.selection.multiSelection) ids.insert(ref.id);
  return ids;
}

// The position is the corner of the unturned box, and yaw in degrees turns it about its middle: a
// 1 m box at (4, 1.5) turns about (4.5, 2).
FurnitureObject box(const std::string& id, PlanPoint pos, glm::vec2 size, float yaw = 0.0f) {
  FurnitureObject object;
  object.id = id;
  object.name = id;
  object.pos = pos;
  object.size = size;
  object.yaw = yaw;
  return object;
}

// The test plan with a second object f2 turned by 45 degrees about (4.5, 2), a second emitter e2
// at (3, 3) that is not the active one, the emitter at (2, 3), the receiver at (5, 3), a note
// n1 at (1, 3) and a dimension m1 from (0.5, 3.5) to (2.5, 3.5).
Project selectionPlan() {
  Project p = testPlan();
  p.furniture.push_back(box("f2", {4.0f, 1.5f}, {1.0f, 1.0f}, 45.0f));
  p.primarySource.pos = {2.0f, 3.0f};
  // Copied after the primary emitter has been placed, then given its own id and position; the
  // other properties stay equal.
  Source second = p.primarySource;
  second.id = "e2";
  second.pos = {3.0f, 3.0f};
  p.extraSources = {second};
  p.currentReceiver.position = {5.0f, 3.0f, 1.2f};
  p.notes = {{"n1", "Hall", {1.0f, 3.0f}, false}};
  p.dimensions = {{"m1", {0.5f, 3.5f}, {2.5f, 3.5f}, 0.0f}};
  return p;
}

TEST_F(PlanEditing, TheRectangleSelectsWhatLiesWhollyInside) {
  struct Case {
    const char* name;
    std::function<void(App&)> setUp;
    PlanPoint from, to;
    std::set<std::string> ids;
  };
  // Turned by 45 degrees, f2 reaches 0.707 m from its middle: x from 3.79 to 5.21 and y from 1.29
  // to 2.71. A rectangle starting at x = 3.9 cuts off its left corner although the unturned box
  // would fit, and one starting at 3.7 holds it. The whole-plan case lacks e2, since that emitter
  // joins when the view shows all emitters. The last case moves 0.04 m each way, too little to
  // count as a drag.
  const Case cases[] = {
      {"the whole plan",
       nullptr,
       {-0.5f, -0.5f},
       {6.5f, 4.5f},
       {"w1", "w2", "w3", "d1", "d2", "f1", "f2", "primary", "receiver", "n1", "m1"}},
      {"one end of a wall", nullptr, {-0.5f, -0.5f}, {3.0f, 0.5f}, {"d1"}},
      {"a corner of the turned object outside", nullptr, {3.9f, 1.2f}, {5.3f, 2.8f}, {}},
      {"the turned object inside", nullptr, {3.7f, 1.2f}, {5.3f, 2.8f}, {"f2"}},
      {"hidden layers keep receivers, notes and dimensions",
       [](App& a) { a.plan.showStructure = a.plan.showFurniture = false; },
       {-0.5f, -0.5f},
       {6.5f, 4.5f},
       {"primary", "receiver", "n1", "m1"}},
      {"every emitter shown",
       [](App& a) { a.document.project.emitterView = EmitterView::all; },
       {1.5f, 2.5f},
       {3.5f, 3.2f},
       {"primary", "e2"}},
      {"a hidden emitter",
       [](App& a) { a.document.project.primarySource.visible = false; },
       {1.5f, 2.5f},
       {3.5f, 3.2f},
       {}},
      {"no real drag", nullptr, {-0.5f, -0.5f}, {-0.46f, -0.46f}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(selectionPlan());
    // One case hides both layers, so they are switched on again before each case.
    app().plan.showStructure = app().plan.showFurniture = true;
    // Cases without preparation hold an empty function, and calling that would throw.
    if (c.setUp) c.setUp(app());
    drag(c.from, c.to, 4);
    EXPECT_EQ(selectedIds(app()), c.ids);
    EXPECT_FALSE(app().plan.selectionDrag.marquee);
    // A single element becomes the single selection.
    EXPECT_EQ(selectedElementId(app().selection, app().document.project), c.ids.size() == 1 ? *c.ids.begin() : "");
  }
}

TEST_F(PlanEditing, CtrlClicksToggleAndACtrlRectangleKeepsTheSingleSelection) {
  load(selectionPlan());
  click({2.0f, 1.4f});  // f1, a plain click
  ASSERT_EQ(app().selection.selectedFurniture, 0);
  // Ctrl is held for the whole drag and let go by hand, so the rectangle adds to the selection. f1
  // was picked by a plain click and has to be taken over into the group.
  app().input.ctrl = true;
  drag({3.7f, 1.2f}, {5.3f, 2.8f});
  app().input.ctrl = false;
  EXPECT_EQ(selectedIds(app()), (std::set<std::string>{"f1", "f2"}));

  ctrlClick({5.0f, 3.0f});  // the receiver joins
  EXPECT_EQ(selectedIds(app()), (std::set<std::string>{"f1", "f2", "receiver"}));
  ctrlClick({2.0f, 1.4f});  // f1 leaves
  ctrlClick({5.0f, 3.0f});
  EXPECT_EQ(selectedIds(app()), std::set<std::string>{"f2"});
  // With f2 alone left, the group falls back to the single selection: index 1 in the furniture
  // list.
  EXPECT_EQ(app().selection.selectedFurniture, 1);

  click({3.0f, 2.6f});  // empty plan: everything is cleared, even without a drag
  EXPECT_TRUE(app().selection.multiSelection.empty());
  EXPECT_EQ(selectedElementId(app().selection, app().document.project), "");
}

TEST_F(PlanEditing, RectangleSelectThenMoveAndDeleteTheGroup) {
  Project project = testPlan();
  project.furniture.push_back(box("f2", {4.0f, 1.5f}, {1.0f, 1.0f}));
  // Moved out of the rectangle that ends at (5.5, 3), so the group holds the two objects alone.
  project.primarySource.pos = {8.0f, 6.0f};
  load(project);
  drag({0.5f, 0.5f}, {5.5f, 3.0f});
  ASSERT_EQ(selectedIds(app()), (std::set<std::string>{"f1", "f2"}));
  ui.frame();
  EXPECT_FALSE(ui.verticesOfColour(kHighlight).empty());

  // The anchor and the cursor are snapped: (2, 1.4) to (3.1, 2.4) is one metre each way.
  drag({2.0f, 1.4f}, {3.1f, 2.4f}, 6);
  const std::vector<FurnitureObject>& objects = app().document.project.furniture;
  EXPECT_EQ(objects[0].pos, glm::vec2(2.0f, 2.0f));
  // From (4, 1.5) by one metre each way. Both objects move by the same step, which keeps their
  // distance.
  EXPECT_EQ(objects[1].pos, glm::vec2(5.0f, 2.5f));
  // The drag passes through several mouse moves but leaves one undo step for the whole group.
  EXPECT_EQ(undoCount(), 1u);
  EXPECT_FALSE(app().plan.selectionDrag.dragging);
  EXPECT_FALSE(app().plan.selectionDrag.start);

  // The point (7, 1) lies clear of both objects: the popup acts on the selection, not on what is
  // under the cursor.
  ui.click(at({7.0f, 1.0f}), MouseButton::right);
  ui.frame();
  ui.clickItem("Delete selection");
  EXPECT_TRUE(objects.empty());
  EXPECT_TRUE(app().selection.multiSelection.empty());
  EXPECT_EQ(undoCount(), 2u);
  // Takes back the deletion alone, so f2 returns to where the drag had put it and not to its first
  // place.
  undo(app());
  ASSERT_EQ(app().document.project.furniture.size(), 2u);
  EXPECT_EQ(app().document.project.furniture[1].pos, glm::vec2(5.0f, 2.5f));
}

TEST_F(PlanEditing, TheSelectionActionsOpenOnARightClickOverAGroupOnly) {
  struct Case {
    const char* name;
    std::vector<ElementRef> selection;
    PlanPoint releaseAt;  // a right press at (7, 1) released here
    bool opens;
  };
  const Case cases[] = {
      {"right click over a group", {{ElementKind::furniture, "f1"}, {ElementKind::wall, "w1"}},
       {7.0f, 1.0f}, true},
      {"right drag pans instead", {{ElementKind::furniture, "f1"}, {ElementKind::wall, "w1"}},
       {8.0f, 2.0f}, false},
      {"a single element", {{ElementKind::furniture, "f1"}}, {7.0f, 1.0f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(testPlan());
    app().selection.multiSelection = c.selection;
    // Press and release at the same point make a click. A release one metre away in each direction
    // makes it a pan, and the popup must stay closed even though a group is selected.
    ui.drag(at({7.0f, 1.0f}), at(c.releaseAt), 3, MouseButton::right);
    ui.frame();
    EXPECT_EQ(ui.findItem("Duplicate selection") != nullptr, c.opens);
    // Closes the popup, so that one left open cannot be found in the next case.
    ui.pressKey(kScancodeEscape);
  }
}

TEST_F(PlanEditing, EscapePutsAGroupDragBackAndALockedMemberHoldsItStill) {
  struct Case {
    const char* name;
    bool locked;
  };
  for (const Case& c : {Case{"escape", false}, Case{"locked member", true}}) {
    SCOPED_TRACE(c.name);
    Project project = testPlan();
    project.furniture.push_back(box("f2", {4.0f, 1.5f}, {1.0f, 1.0f}));
    // One locked member is enough: f1 is free but must stay put as well, since the group moves as
    // a whole or not at all.
    if (c.locked) project.lockedElements = {"f2"};
    load(project);
    app().selection.multiSelection = {{ElementKind::furniture, "f1"},
                                      {ElementKind::furniture, "f2"}};
    // A full copy taken before the gesture, used for comparison once the project has been changed
    // and put back.
    const Project before = app().document.project;
    // The press, moves and release are sent one by one because Escape has to arrive while the
    // button is still down.
    ui.moveMouse(at({2.0f, 1.4f}));
    ui.press();
    ui.moveMouse(at({3.0f, 2.4f}));
    ui.moveMouse(at({4.0f, 2.4f}));
    if (c.locked) {
      EXPECT_EQ(app().mainWindow.status, kLockedElementStatus);
    } else {
      // Makes sure the drag had really moved something; otherwise the comparison after Escape
      // would prove nothing.
      EXPECT_NE(app().document.project.furniture[0].pos, before.furniture[0].pos);
      escape();
    }
    // The release comes after Escape and must not apply the cancelled move, so the geometry stays
    // as before and no undo step appears.
    ui.release();
    EXPECT_EQ(elementGeometryMap(app().document.project), elementGeometryMap(before));
    EXPECT_EQ(undoCount(), 0u);
    EXPECT_FALSE(app().plan.selectionDrag.dragging);
  }
}

TEST_F(PlanEditing, AnElementDeletedElsewhereLeavesTheSelection) {
  load(selectionPlan());
  app().selection.multiSelection = {
      {ElementKind::furniture, "f1"}, {ElementKind::note, "n1"}, {ElementKind::furniture, "f2"}};
  // Removes the note directly from the project, without any selection command, so the stale
  // reference has to be noticed by the next frame.
  app().document.project.notes.clear();
  ui.frame();
  // Compared as a list: the note goes from the middle and the remaining elements keep their order.
  EXPECT_EQ(
      app().selection.multiSelection,
      (std::vector<ElementRef>{{ElementKind::furniture, "f1"}, {ElementKind::furniture, "f2"}}));
}

}  // namespace
}  // namespace pelk::testing
