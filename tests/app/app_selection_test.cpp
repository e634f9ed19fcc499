/*
 * Checks how elements are selected, looked up and picked in the plan, and how a middle-button drag
 * is captured. The selection has two forms: one index per kind with an id for a single element,
 * and a list for several, and the tests follow the change from one to the other. Some indices are
 * left stale or set together on purpose to show which one wins. The picking tests turn pixel
 * distances into metres through the zoom, and the drag tests feed input frame by frame, since a
 * drag depends on the frame before.
 */
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_selection.hpp"
#include "app/app_undo.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/selection_state.hpp"

namespace pelk {
namespace {

using testing::InterfaceLanguage;
using testing::loadTestPlan;

ElementRef wallRef(const char* id) { return {ElementKind::wall, id}; }

// The name equals the id, so a lookup by name shows which emitter was found.
Source extraEmitter(const char* id) {
  Source source;
  source.id = id;
  source.name = id;
  return source;
}

TEST(AppSelection, ToggleStartsFromTheSingleSelectionAndResolvesBack) {
  App app;
  loadTestPlan(app);
  select(app, ElementKind::wall, 1, "w2");
  EXPECT_EQ(app.selection.selectedWall, 1);
  EXPECT_TRUE(app.selection.multiSelection.empty());

  // The single selection w2 goes into the list first and the new element after it. With two
  // entries the single fields are cleared, so the two forms do not disagree.
  toggleSelection(app.selection, app.plan, app.document.project, {ElementKind::furniture, "f1"});
  ASSERT_EQ(app.selection.multiSelection.size(), 2u);
  EXPECT_EQ(app.selection.multiSelection[0], wallRef("w2"));
  EXPECT_EQ(app.selection.multiSelection[1].id, "f1");
  EXPECT_EQ(app.selection.selectedWall, -1);
  EXPECT_EQ(app.selection.selectedFurniture, -1);
  EXPECT_TRUE(app.selection.selectedId.empty());

  // A second toggle takes the element out again. The one entry left is turned back into an index
  // and an id.
  toggleSelection(app.selection, app.plan, app.document.project, {ElementKind::furniture, "f1"});
  ASSERT_EQ(app.selection.multiSelection.size(), 1u);
  EXPECT_EQ(app.selection.selectedWall, 1);
  EXPECT_EQ(app.selection.selectedId, "w2");

  // One emitter entry: known by its identifier alone.
  app.selection.multiSelection = {{ElementKind::emitter, "primary"}};
  // The list was written directly, so the single fields have to be brought in line by hand.
  resolveSelection(app.selection, app.plan, app.document.project);
  EXPECT_EQ(app.selection.selectedId, "primary");
  EXPECT_EQ(selectedElementId(app.selection, app.document.project), "primary");
  EXPECT_EQ(app.selection.selectedWall, -1);
}

TEST(AppSelection, SelectingResetsToolsAndAsksForTheInspectorSection) {
  App app;
  loadTestPlan(app);
  // The tool, the wall chain, the measurement and the drag are all set away from their idle
  // values, so each reset below can be seen.
  app.plan.tool = 2;
  app.plan.wallChainActive = true;
  app.plan.measureStarted = true;
  app.plan.canvasDrag = PlanDrag::furniture;
  app.selection.multiSelection = {wallRef("w1"), wallRef("w3")};
  select(app, ElementKind::furniture, 0, "f1");
  EXPECT_EQ(app.plan.tool, 0);
  EXPECT_FALSE(app.plan.wallChainActive);
  EXPECT_FALSE(app.plan.measureStarted);
  EXPECT_EQ(app.plan.canvasDrag, PlanDrag::none);
  EXPECT_TRUE(app.selection.multiSelection.empty());
  EXPECT_EQ(app.selection.selectedFurniture, 0);
  EXPECT_EQ(app.selection.selectedId, "f1");
  EXPECT_TRUE(app.inspector.openFurnitureSection);

  // The kind has no index here, so -1 is passed and the id alone names the dimension.
  select(app, ElementKind::dimension, -1, "dim");
  EXPECT_EQ(app.selection.selectedFurniture, -1);
  EXPECT_EQ(app.selection.selectedId, "dim");
  EXPECT_TRUE(app.inspector.openAnnotationSection);

  clearSelection(app.selection, app.selector);
  EXPECT_TRUE(app.selection.selectedId.empty());
  EXPECT_TRUE(selectedElementId(app.selection, app.document.project).empty());
}

TEST(AppSelection, SelectingAnEmitterOrReceiverIsOneUndoStepOnlyWhenItChangesTheSlot) {
  App app;
  loadTestPlan(app);
  // Slot 0 is the primary emitter and the extra ones follow, so e2 is slot 2.
  app.document.project.extraSources = {extraEmitter("e1"), extraEmitter("e2")};
  Receiver second;
  second.id = "r1";
  app.document.project.extraReceivers = {second};
  discardEdit(app.document);

  select(app, ElementKind::emitter, 2, "e2");
  EXPECT_EQ(app.document.project.activeEmitter, 2);
  EXPECT_EQ(app.document.undoStack.size(), 1u);
  EXPECT_TRUE(app.inspector.openEmitterSection);
  // The emitter is already active, so selecting it again changes nothing in the project and adds
  // no undo step.
  select(app, ElementKind::emitter, 2, "e2");
  EXPECT_EQ(app.document.undoStack.size(), 1u);

  // This receiver is already the current one, so the stack stays at one step; r1 below does change
  // the project.
  select(app, ElementKind::receiver, 0, "receiver");
  EXPECT_EQ(app.document.undoStack.size(), 1u);
  select(app, ElementKind::receiver, 1, "r1");
  EXPECT_EQ(app.document.project.currentReceiver.id, "r1");
  EXPECT_EQ(app.document.undoStack.size(), 2u);
  EXPECT_TRUE(app.inspector.openReceiverSection);
  // The choice of receiver is part of the project, so undo brings the old one back.
  undo(app);
  EXPECT_EQ(app.document.project.currentReceiver.id, "receiver");
}

TEST(AppSelection, SelectedElementIdSkipsStaleIndices) {
  App app;
  loadTestPlan(app);
  app.selection.selectedId = "fallback";
  // The plan has three walls, so index 99 points at nothing and the lookup must fall back to the
  // id without reading there.
  app.selection.selectedWall = 99;
  EXPECT_EQ(selectedElementId(app.selection, app.document.project), "fallback");
  app.selection.selectedFurniture = 0;
  // A valid index wins over the stored id.
  EXPECT_EQ(selectedElementId(app.selection, app.document.project), "f1");
  app.selection.selectedOpening = 1;
  // The furniture index is still set, so this also shows that an opening is looked up before
  // furniture.
  EXPECT_EQ(selectedElementId(app.selection, app.document.project), "d2");
}

TEST(AppSelection, TheAnchorOfEachKindOfElement) {
  // Kept for the whole test, because the labels below are compared with English words.
  const InterfaceLanguage english(testing::kEnglish);
  App app;
  loadTestPlan(app);
  app.document.project.walls[0].height = 3.0f;
  app.document.project.openings[1].bottom = 0.5f;
  app.document.project.openings[1].height = 1.0f;
  app.document.project.openings[1].width = 1.2f;
  app.document.project.openings[1].window = true;
  app.document.project.furniture[0].elevation = 0.2f;
  app.document.project.furniture[0].height = 0.8f;
  app.document.project.primarySource.pos = {2.0f, 3.0f};
  app.document.project.primarySource.height = 2.1f;
  app.document.project.notes = {{"n1", "Hall", {3.0f, 2.5f}, false}};
  app.document.project.dimensions = {{"m1", {1.0f, 5.0f}, {4.0f, 5.0f}, 0.5f}};
  discardEdit(app.document);
  struct Case {
    const char* id;
    PlanPoint point;
    float height, size;
    std::string label;
  };
  // Points are the middle of the element and heights the middle of its body: w1 gives 3.0 / 2 =
  // 1.5, d2 gives 0.5 + 1.0 / 2 = 1.0, and f1 gives 0.2 + 0.8 / 2 = 0.6. The size is the length of
  // a wall or dimension and the width of an opening.
  const Case cases[] = {
      {"w1", {3.0f, 0.0f}, 1.5f, 6.0f, "Wall"},
      {"d2", {4.5f, 0.0f}, 1.0f, 1.2f, "Window"},
      {"f1", {2.0f, 1.45f}, 0.6f, 2.0f, "Sofa"},
      {app.document.project.primarySource.id.c_str(), {2.0f, 3.0f}, 2.1f, 2.0f, "Router 1"},
      {"n1", {3.0f, 2.5f}, 0.4f, 2.0f, "Hall"},
      {"m1", {2.5f, 5.0f}, 0.4f, 3.0f, formatLength(app.document, 3.0f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // An index left from the case before would win over the new id.
    clearSelection(app.selection, app.selector);
    app.selection.selectedId = c.id;
    // The emitter and the dimension get no index and must be found by their id alone.
    if (std::string(c.id) == "w1") app.selection.selectedWall = 0;
    if (std::string(c.id) == "d2") app.selection.selectedOpening = 1;
    if (std::string(c.id) == "f1") app.selection.selectedFurniture = 0;
    if (std::string(c.id) == "n1") app.selection.selectedNote = 0;
    const auto anchor = selectedElementAnchor(app.selection, app.document);
    ASSERT_TRUE(anchor.has_value());
    EXPECT_NEAR(anchor->point.x, c.point.x, 1e-5f);
    EXPECT_NEAR(anchor->point.y, c.point.y, 1e-5f);
    EXPECT_NEAR(anchor->height, c.height, 1e-5f);
    EXPECT_NEAR(anchor->size, c.size, 1e-5f);
    EXPECT_EQ(anchor->label, c.label);
  }
  clearSelection(app.selection, app.selector);
  // With nothing selected there is no anchor at all, not one at the origin.
  EXPECT_FALSE(selectedElementAnchor(app.selection, app.document).has_value());
}

TEST(AppSelection, FindElementNameByKindAndSlot) {
  App app;
  loadTestPlan(app);
  app.document.project.extraSources = {extraEmitter("e1")};
  ASSERT_NE(findElementName(app.document.project, ElementKind::furniture, "f1"), nullptr);
  EXPECT_EQ(*findElementName(app.document.project, ElementKind::furniture, "f1"), "Sofa");
  EXPECT_EQ(*findElementName(app.document.project, ElementKind::emitter, "e1"), "e1");
  EXPECT_EQ(*findElementName(app.document.project, ElementKind::receiver, "receiver"), "Receiver");
  // Walls carry no name, so a valid wall id still gives null.
  EXPECT_EQ(findElementName(app.document.project, ElementKind::wall, "w1"), nullptr);
  // The kind has to match too: f1 exists, but not as an emitter.
  EXPECT_EQ(findElementName(app.document.project, ElementKind::emitter, "f1"), nullptr);
  app.document.project.hasReceiver = false;
  // The receiver record is still filled in, but it no longer counts once the project has no
  // receiver.
  EXPECT_EQ(findElementName(app.document.project, ElementKind::receiver, "receiver"), nullptr);
}

class SceneSelectorClicks : public ::testing::Test {
 protected:
  void SetUp() override {
    loadTestPlan(app);
    // The tests name rows by their position in this list, so its order matters to every click.
    app.selector.selectorRows =
        elementList(app.document.project);  // w1 w2 w3 d1 d2 f1 primary receiver
  }
  void click(size_t row, bool ctrl, bool shift) {
    app.input.ctrl = ctrl;
    app.input.shift = shift;
    // The index is 0 whatever the row, so the tests read the ids in the list and not the single
    // indices.
    sceneSelectorClick(app, app.selector.selectorRows[row], 0);
  }
  std::vector<std::string> ids() const {
    std::vector<std::string> list;
    for (const ElementRef& ref : app.selection.multiSelection) list.push_back(ref.id);
    return list;
  }
  App app;
};

TEST_F(SceneSelectorClicks, PlainShiftAndCtrlShiftRanges) {
  click(1, false, false);
  EXPECT_EQ(ids(), (std::vector<std::string>{"w2"}));
  EXPECT_EQ(app.selector.selectionAnchor, "w2");
  EXPECT_EQ(app.selection.selectedWall, 0);  // the index passed with the row

  // The range runs from the anchor in row 1 to row 4, both included.
  click(4, false, true);
  EXPECT_EQ(ids(), (std::vector<std::string>{"w2", "w3", "d1", "d2"}));
  EXPECT_EQ(app.selector.selectionAnchor, "w2");  // a range keeps the anchor

  click(0, false, true);  // the range runs backwards too, and replaces
  EXPECT_EQ(ids(), (std::vector<std::string>{"w1", "w2"}));

  // Ctrl adds the row and moves the anchor there, so the next range starts at f1.
  click(5, true, false);
  EXPECT_EQ(ids(), (std::vector<std::string>{"w1", "w2", "f1"}));
  EXPECT_EQ(app.selector.selectionAnchor, "f1");

  click(7, true, true);  // added, without the anchor row twice
  EXPECT_EQ(ids(), (std::vector<std::string>{"w1", "w2", "f1", "primary", "receiver"}));

  // Only w2 goes; the order of the others stays.
  click(1, true, false);  // Ctrl on a selected row takes it out
  EXPECT_EQ(ids(), (std::vector<std::string>{"w1", "f1", "primary", "receiver"}));
}

TEST_F(SceneSelectorClicks, ShiftWithoutAnchorIsAPlainClick) {
  // Nothing was clicked before, so the range has no start. The row is selected alone and becomes
  // the anchor for later ranges.
  click(3, false, true);
  EXPECT_EQ(ids(), (std::vector<std::string>{"d1"}));
  EXPECT_EQ(app.selector.selectionAnchor, "d1");
}

TEST(AppSelectionShapes, SingleOrMultiSelection) {
  App app;
  loadTestPlan(app);
  EXPECT_TRUE(selectionShapes(app.selection, app.document.project).empty());
  // With nothing selected there is nothing to focus, and the command says so with false.
  EXPECT_FALSE(focusSelection(app));
  app.selection.selectedWall = 1;  // w2 hosts nothing
  EXPECT_EQ(selectionShapes(app.selection, app.document.project).size(), 8u);
  app.selection.multiSelection = {{ElementKind::furniture, "f1"},
                                  {ElementKind::receiver, "receiver"}};
  EXPECT_EQ(selectionShapes(app.selection, app.document.project).size(), 12u);
  EXPECT_TRUE(focusSelection(app));
  // The view receives as many points as the selected shapes have.
  EXPECT_EQ(app.sceneView.focusPoints.size(), 12u);
}

TEST(AppPicking, ZoomSetsThePickAndSnapRadii) {
  App app;
  loadTestPlan(app);
  app.plan.planZoom = 100.0f;  // 12 px = 0.12 m, 10 px = 0.1 m
  // The wall w1 lies on y = 0, so the y of the pointer is its distance: 0.11 m is inside the 0.12
  // m radius and 0.13 m is outside.
  EXPECT_EQ(nearestWall(app.plan, app.document.project, {3.0f, 0.11f}), 0);
  EXPECT_EQ(nearestWall(app.plan, app.document.project, {3.0f, 0.13f}), -1);

  const PlanPoint snapped =
      snapPoint(app.plan, app.selection, app.document.project, app.input, {1.26f, 0.74f}, false);
  // On the 0.5 m grid 1.26 is 2.52 steps and goes up to 1.5, while 0.74 is 1.48 steps and goes
  // down to 0.5.
  EXPECT_FLOAT_EQ(snapped.x, 1.5f);
  EXPECT_FLOAT_EQ(snapped.y, 0.5f);
  // The pointer is about 0.07 m from the corner at (6, 0), inside the 0.1 m snap radius.
  EXPECT_FLOAT_EQ(
      snapPoint(app.plan, app.selection, app.document.project, app.input, {5.95f, 0.05f}, true).x,
      6.0f);  // wall end
  app.input.alt = true;
  EXPECT_FLOAT_EQ(
      snapPoint(app.plan, app.selection, app.document.project, app.input, {1.26f, 0.74f}, false).x,
      1.26f);
}

TEST(AppPicking, DraggedWallEndIsNotItsOwnSnapTarget) {
  App app;
  loadTestPlan(app);
  app.plan.planZoom = 10.0f;       // 1 m snap radius
  app.selection.selectedWall = 1;  // w2, (6, 0) - (6, 4)
  app.plan.canvasDrag = PlanDrag::wallEndB;  // dragging end b
  // The end of w3 at (6, 4) is skipped with it: the grid point wins.
  EXPECT_EQ(snapPoint(app.plan, app.selection, app.document.project, app.input, {6.3f, 4.3f}, true),
            PlanPoint(6.5f, 4.5f));
  app.plan.canvasDrag = PlanDrag::none;
  // Without a drag the same pointer snaps to the corner, although the wall is still selected.
  EXPECT_EQ(snapPoint(app.plan, app.selection, app.document.project, app.input, {6.3f, 4.3f}, true),
            PlanPoint(6.0f, 4.0f));
}

TEST(AppMiddleDrag, CaptureOnPressMovementAfterwardsAndRelease) {
  // Fills in the parts of the App that each call needs, so the steps below differ only in canvas
  // and hovering.
  const auto middleDrag = [](App& a, int32_t canvas, bool hovered) {
    return canvasMiddleDrag(a.mainWindow, a.input, a.video.exportRunning, canvas, hovered);
  };
  App app;
  InputFrame& in = app.input;
  moveMouse(in, {100.0f, 100.0f});
  startInputFrame(in);
  setMouseButton(in, MouseButton::middle, true);
  // The press only records the canvas and the position; movement counts from the next frame on.
  EXPECT_EQ(middleDrag(app, 0, true), 0.0f);  // the press frame
  EXPECT_EQ(app.mainWindow.middleCaptureOwner, 0);
  EXPECT_EQ(app.mainWindow.middleCapturePress, glm::vec2(100.0f, 100.0f));

  startInputFrame(in);
  moveMouse(in, {112.0f, 90.0f});
  // Held: hovering no longer matters; the vertical movement, upward negative.
  EXPECT_EQ(middleDrag(app, 0, false), -10.0f);
  EXPECT_EQ(middleDrag(app, 1, true), 0.0f);   // the other canvas gets nothing

  struct Case {
    const char* name;
    void (*end)(App&);
  };
  // Each entry ends a running drag in its own way, and in all but one of them the middle button is
  // still held down.
  const Case cases[] = {
      {"left button", [](App& a) { setMouseButton(a.input, MouseButton::left, true); }},
      {"Escape", [](App& a) { setKey(a.input, kScancodeEscape, true); }},
      {"focus lost", [](App& a) { a.input.focusLost = true; }},
      {"middle released", [](App& a) { setMouseButton(a.input, MouseButton::middle, false); }},
      {"view mode changed", [](App& a) { a.mainWindow.viewMode = ViewMode::plan; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new App for each case, since the endings change the input or the view mode.
    App fresh;
    setMouseButton(fresh.input, MouseButton::middle, true);
    middleDrag(fresh, 0, true);
    startInputFrame(fresh.input);
    c.end(fresh);
    moveMouse(fresh.input, {5.0f, 0.0f});
    moveMouse(fresh.input, {9.0f, 0.0f});
    EXPECT_EQ(middleDrag(fresh, 0, true), 0.0f);
    // The capture is given up, and in this frame the hovered canvas does not take it again, even
    // with the button still down.
    EXPECT_EQ(fresh.mainWindow.middleCaptureOwner, -1);
  }
}

}  // namespace
}  // namespace pelk
