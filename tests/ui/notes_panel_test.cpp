// The "Dimensions & notes" section alone in a window, driven with the mouse and keys.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "app/app_fixtures.hpp"
#include "app/app_undo.hpp"
#include "app/edit_commands.hpp"
#include "i18n/translation.hpp"
#include "ui/sidebar_panels.hpp"
#include "ui/ui_harness.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk::testing {
namespace {

constexpr int kScancodeA = 4;
constexpr int kScancodeBackspace = 42;

// Seeds a project with two notes and three dimensions, opens the section and drives it through the
// recorded items. The draw callback keeps a change pending while the left button is down or an
// item is active, and commitEdit closes it after that. This is what lets the tests count undo
// steps per gesture.
class NotesPanel : public UiTest {
 public:
  NotesPanel() {
    ui.setDisplay(ImVec2(800, 900));
    ui.draw = [](App& app) {
      {
        TestWindow window("Inspector", ImVec2(420, 880));
        dimensionsPanel(app.document, app.selection, app.plan, app.tracing, app.mainWindow,
                        app.coverage);
      }
      // The frame closes an edit once its gesture has ended.
      if (app.document.editPending && !ImGui::IsMouseDown(ImGuiMouseButton_Left) &&
          !ImGui::IsAnyItemActive())
        commitEdit(app.document);
    };
    loadTestPlan(app());
    app().document.project.notes = {{"n1", "Hall", {3.0f, 2.5f}, false},
                                    {"n2", "Kitchen", {1.0f, 1.0f}, true}};
    app().document.project.dimensions = {{"m1", {0, 0}, {3.048f, 0}, 0.35f},
                                         {"m2", {0, 1}, {2, 1}, 0.35f},
                                         {"m3", {0, 2}, {1, 2}, 0.35f}};
    // The notes and dimensions above are written straight into the project. Settling that here
    // lets the undo counts in the tests start at their own first action.
    discardEdit(app().document);
    ui.frame();
    ui.clickItem("Dimensions & notes");
  }
  App& app() { return ui.app(); }
  int count(std::string_view label) const {
    int n = 0;
    for (const RecordedItem& item : ui.items()) n += item.label == label;
    return n;
  }
  // Types into a field as a user does: click, select all, type, Enter. `across` picks the
  // field of a group of fields by where it lies along the group.
  void typeInto(std::string_view key, std::string_view text, bool ctrlClick = false,
                float across = 0.5f) {
    const RecordedItem& item = ui.item(key);
    app().input.ctrl = ctrlClick;  // Ctrl turns a drag field into a text field
    // With across at 0.2 and a group from x = 100 to x = 300, the click lands at x = 140, in the
    // left one of two fields.
    ui.click(ImVec2(item.min.x + (item.max.x - item.min.x) * across, (item.min.y + item.max.y) / 2));
    app().input.ctrl = false;
    // Select all makes the typed text replace the old value instead of extending it. Enter then
    // ends the edit, so the draw callback can commit it.
    ui.pressKey(kScancodeA, {.ctrl = true});
    ui.typeText(text);
    ui.pressKey(kScancodeReturn);
  }
};

TEST_F(NotesPanel, FeetAreOneUndoStepAndTheGridFieldFollows) {
  ASSERT_NE(ui.findItem("Grid / m"), nullptr);
  ui.clickItem("Units");
  ui.clickItem(translate("Feet"));  // combo items are recorded as shown
  EXPECT_TRUE(app().document.project.imperial);
  EXPECT_EQ(app().document.undoStack.size(), 1u);
  ui.frame();
  EXPECT_EQ(ui.findItem("Grid / m"), nullptr);
  ASSERT_NE(ui.findItem("Grid / ft"), nullptr);
  // A typed 3 ft grid is stored in metres.
  typeInto("Grid / ft", "3", true);
  // 3 ft x 0.3048 = 0.9144 m.
  EXPECT_NEAR(app().document.project.grid, 0.9144f, 1e-5f);
}

TEST_F(NotesPanel, OneDragOfTheGridIsOneUndoStep) {
  const ImVec2 from = UiHarness::centre(ui.item("Grid / m"));
  // The value changes over eight mouse steps, but the edit stays pending until the button is up,
  // so one undo goes back to 0.5 and not to a value in between.
  ui.drag(from, ImVec2(from.x + 8.0f, from.y), 8);
  EXPECT_GT(app().document.project.grid, 0.5f);
  EXPECT_LE(app().document.project.grid, 2.0f);
  EXPECT_EQ(app().document.undoStack.size(), 1u);
  undo(app());
  EXPECT_FLOAT_EQ(app().document.project.grid, 0.5f);
}

TEST_F(NotesPanel, AToolRowChoosesItsToolAndEndsOtherGestures) {
  struct Case {
    const char* label;
    int32_t tool;
  };
  const Case cases[] = {{"Measure between points", kToolMeasure},
                        {"Place text note", kToolNote},
                        {"Name a room", kToolRoomName}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Set again for each case: a wall chain and a measurement are both under way, so each row has
    // something to end, the measuring tool's own row included.
    app().plan.tool = kToolWalls;
    app().plan.wallChainActive = true;
    app().plan.measureStarted = true;
    ui.clickItem(c.label);
    EXPECT_EQ(app().plan.tool, c.tool);
    EXPECT_FALSE(app().plan.wallChainActive);
    EXPECT_FALSE(app().plan.measureStarted);
  }
}

TEST_F(NotesPanel, TheSelectedNoteIsEditedAndDeleted) {
  app().selection.selectedNote = 0;
  ui.frame();
  typeInto("Text", "Hallway");
  EXPECT_EQ(app().document.project.notes[0].text, "Hallway");
  EXPECT_EQ(app().document.undoStack.size(), 1u);  // one gesture, one step

  ui.clickItem("Text");
  ui.pressKey(kScancodeA, {.ctrl = true});
  // Backspace clears the selected text; Enter then tries to accept an empty note, which is
  // refused.
  ui.pressKey(kScancodeBackspace);
  ui.pressKey(kScancodeReturn);
  EXPECT_EQ(app().document.project.notes[0].text, "Hallway");  // an emptied field keeps the text

  ASSERT_NE(ui.findItem("m"), nullptr);
  // x and y share the label "m", and 0.2 along the group falls in the first of them. A plain click
  // is enough here, without Ctrl.
  typeInto("m", "4.5", false, 0.2f);  // the x field
  EXPECT_FLOAT_EQ(app().document.project.notes[0].pos.x, 4.5f);

  ui.clickItem("Delete note");
  ASSERT_EQ(app().document.project.notes.size(), 1u);
  EXPECT_EQ(app().document.project.notes[0].id, "n2");
  // n2 has moved up to index 0. A selection left at 0 would now point at a note the user never
  // chose.
  EXPECT_EQ(app().selection.selectedNote, -1);
  ui.frame();
  EXPECT_EQ(ui.findItem("Text"), nullptr);
}

TEST_F(NotesPanel, ARoomNoteHasATextFieldButNoPosition) {
  app().selection.selectedNote = 1;
  ui.frame();
  EXPECT_NE(ui.findItem("Text"), nullptr);
  EXPECT_EQ(ui.findItem("m"), nullptr);
}

TEST_F(NotesPanel, DimensionsAreListedRemovedAndOffset) {
  EXPECT_EQ(count("Remove"), 3);
  ui.clickItem("Remove");  // the first row's
  ui.frame();
  EXPECT_EQ(count("Remove"), 2);
  ASSERT_EQ(app().document.project.dimensions.size(), 2u);
  EXPECT_EQ(app().document.project.dimensions[0].id, "m2");
  EXPECT_EQ(app().document.undoStack.size(), 1u);

  app().document.project.imperial = true;
  discardEdit(app().document);
  ui.frame();
  typeInto("Offset", "10", true);  // feet
  EXPECT_NEAR(app().document.project.dimensions[0].offset, 3.048f, 1e-5f);
  typeInto("Offset", "40", true);  // 12.2 m: beyond what a dimension may hold
  // 40 ft x 0.3048 = 12.192 m is refused, so the offset keeps the 10 ft typed before, and the
  // status line no longer reads as it did.
  EXPECT_NEAR(app().document.project.dimensions[0].offset, 3.048f, 1e-5f);
  EXPECT_NE(app().mainWindow.status, "Ready");
}

TEST_F(NotesPanel, TraceAFloorPlanOpensTheTracingWindow) {
  ui.clickItem("Trace a floor plan");
  EXPECT_TRUE(app().tracing.tracingLayer.windowOpen);
}

TEST_F(NotesPanel, ARevealRequestOpensTheSectionOnce) {
  ui.clickItem("Dimensions & notes");  // closed again
  EXPECT_EQ(ui.findItem("Units"), nullptr);
  // The request is a flag that is cleared once served; left set, it would open the section again
  // after the user closes it.
  app().plan.revealSelectedNote = true;
  ui.frame();
  EXPECT_NE(ui.findItem("Units"), nullptr);
  EXPECT_FALSE(app().plan.revealSelectedNote);
}

}  // namespace
}  // namespace pelk::testing
