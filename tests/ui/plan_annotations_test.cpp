// Notes and dimensions on the plan: their three tools driven with the mouse, the note picked by
// a click, what is drawn, and the labels of the 3D view.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>

#include "ui/plan_editing.hpp"
#include "ui/plan_editing_fixture.hpp"
#include "ui/widgets/label_layer.hpp"

namespace pelk::testing {
namespace {

constexpr ImU32 kNoteText = IM_COL32(238, 228, 174, 255);
constexpr ImU32 kDimensionColour = IM_COL32(139, 196, 238, 240);
constexpr ImU32 kDimensionPreview = IM_COL32(139, 196, 238, 255);
constexpr ImU32 kSceneLabelSelected = IM_COL32(100, 235, 200, 255);
constexpr ImU32 kSceneLabelText = IM_COL32(221, 225, 211, 255);

TEST_F(PlanEditing, TheMeasureToolMakesADimensionFromTwoClicks) {
  app().plan.tool = kToolMeasure;
  click({1.02f, 5.04f});
  EXPECT_TRUE(app().plan.measureStarted);
  ui.moveMouse(at({3.0f, 5.0f}));
  EXPECT_FALSE(ui.verticesOfColour(kDimensionPreview).empty());
  click({3.48f, 5.04f});
  ASSERT_EQ(app().document.project.dimensions.size(), 1u);
  const PlanDimension& d = app().document.project.dimensions[0];
  EXPECT_EQ(d.a, glm::vec2(1.0f, 5.0f));  // both ends snapped to the grid
  EXPECT_EQ(d.b, glm::vec2(3.5f, 5.0f));
  EXPECT_FLOAT_EQ(d.offset, 0.35f);
  EXPECT_FALSE(app().plan.measureStarted);
  EXPECT_EQ(app().plan.tool, kToolMeasure);  // ready for the next one
  EXPECT_EQ(undoCount(), 1u);

  click({1.0f, 6.0f});
  click({1.06f, 6.04f});  // the same grid point: no dimension
  EXPECT_EQ(app().document.project.dimensions.size(), 1u);
  EXPECT_TRUE(app().plan.measureStarted);
  escape();
  EXPECT_FALSE(app().plan.measureStarted);
  EXPECT_EQ(app().plan.tool, kToolSelect);
}

TEST_F(PlanEditing, ThePlaceNoteToolAddsASelectedNote) {
  app().plan.tool = kToolNote;
  app().inspector.inspectorTab = 1;
  click({2.1f, 5.2f});
  ASSERT_EQ(app().document.project.notes.size(), 1u);
  const PlanNote& note = app().document.project.notes[0];
  EXPECT_EQ(note.text, "Note");
  EXPECT_EQ(note.pos, glm::vec2(2.0f, 5.0f));
  EXPECT_FALSE(note.room);
  EXPECT_EQ(app().selection.selectedNote, 0);
  EXPECT_EQ(app().inspector.inspectorTab, 0) << "the sidebar turned to the note";
  EXPECT_EQ(app().plan.tool, kToolSelect);
  EXPECT_EQ(undoCount(), 1u);
}

TEST_F(PlanEditing, TheNameRoomToolNamesEachRoomOnce) {
  load(boxRoom());
  ASSERT_EQ(app().document.planGeometry.geometry.rooms.size(), 1u);
  const PlanPoint label = app().document.planGeometry.geometry.rooms[0].label;
  app().plan.tool = kToolRoomName;
  click({6.0f, 5.0f});  // outside every room
  EXPECT_TRUE(app().document.project.notes.empty());
  EXPECT_EQ(app().plan.tool, kToolRoomName);

  click({1.0f, 1.0f});
  ASSERT_EQ(app().document.project.notes.size(), 1u);
  EXPECT_EQ(app().document.project.notes[0].text, "Room");
  EXPECT_EQ(app().document.project.notes[0].pos, label);
  EXPECT_TRUE(app().document.project.notes[0].room);
  EXPECT_EQ(app().selection.selectedNote, 0);
  EXPECT_EQ(app().plan.tool, kToolSelect);
  EXPECT_EQ(undoCount(), 1u);

  app().selection.selectedNote = -1;
  app().plan.tool = kToolRoomName;
  click({3.0f, 2.0f});  // the room has its name: it is selected instead
  EXPECT_EQ(app().document.project.notes.size(), 1u);
  EXPECT_EQ(app().selection.selectedNote, 0);
  EXPECT_EQ(undoCount(), 1u);

  // A room note moved out of its room no longer names it.
  app().document.project.notes[0].pos = {6.0f, 5.0f};
  discardEdit(app().document);
  app().plan.tool = kToolRoomName;
  click({3.0f, 2.0f});
  EXPECT_EQ(app().document.project.notes.size(), 2u);
  EXPECT_EQ(app().selection.selectedNote, 1);
}

// The note "Hall" at (3, 2.5) on the test plan, whose emitter stands at (2, 2).
TEST_F(PlanEditing, AClickOnANoteSelectsItUnlessCtrlOrAGroupHoldsTheClick) {
  struct Case {
    const char* name;
    bool ctrl;
    bool group;
    int32_t note;
    bool revealed;
  };
  const Case cases[] = {
      {"plain click", false, false, 0, true},
      {"Ctrl groups it with the selected wall instead", true, false, -1, false},
      {"a group of two keeps the click", false, true, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project = testPlan();
    project.notes = {{"n1", "Hall", {3.0f, 2.5f}, false}};
    load(project);
    app().selection.selectedWall = 0;
    if (c.group)
      app().selection.multiSelection = {{ElementKind::furniture, "f1"}, {ElementKind::wall, "w2"}};
    app().plan.revealSelectedNote = false;
    app().inspector.inspectorTab = 1;
    if (c.ctrl)
      ctrlClick({3.1f, 2.6f});
    else
      click({3.1f, 2.6f});
    EXPECT_EQ(app().selection.selectedNote, c.note);
    EXPECT_EQ(app().inspector.inspectorTab == 0, c.revealed) << "the sidebar turned to the note";
    if (c.note >= 0) {
      EXPECT_EQ(app().selection.selectedWall, -1);
    }
  }
}

TEST_F(PlanEditing, TheCleanViewShowsNoAnnotationAndRunsNoTool) {
  Project project = testPlan();
  project.notes = {{"n1", "Hall", {3.0f, 2.5f}, false}};
  project.dimensions = {{"m1", {1.0f, 5.0f}, {4.0f, 5.0f}, 0.5f}};
  load(project);
  EXPECT_FALSE(ui.verticesOfColour(kNoteText).empty());
  EXPECT_FALSE(ui.verticesOfColour(kDimensionColour).empty());
  app().viewSettings.clean = true;
  app().plan.tool = kToolNote;
  click({5.0f, 3.0f});
  EXPECT_TRUE(ui.verticesOfColour(kNoteText).empty());
  EXPECT_TRUE(ui.verticesOfColour(kDimensionColour).empty());
  EXPECT_EQ(app().document.project.notes.size(), 1u);
}

// A dimension from (1, 5) to (4, 5): its left normal points down the screen, so the extension
// line at (1, 5) runs along one pixel column to 0.1 m past the dimension line.
TEST_F(PlanEditing, ExtensionLinesRunPastTheDimensionLineOnEitherSide) {
  struct Case {
    const char* name;
    PlanPoint b;
    float offset;
    float farEnd;  // plan y, or NaN: nothing drawn
  };
  const float none = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"positive offset", {4.0f, 5.0f}, 0.5f, 5.6f},
      {"negative offset", {4.0f, 5.0f}, -0.5f, 4.4f},
      {"shorter than 1 mm", {1.0005f, 5.0f}, 0.5f, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(blankProject());
    app().document.project.dimensions = {{"m1", {1.0f, 5.0f}, c.b, c.offset}};
    ui.frame();
    const std::vector<ImVec2> vertices = ui.verticesOfColour(kDimensionColour);
    if (std::isnan(c.farEnd)) {
      EXPECT_TRUE(vertices.empty());
      continue;
    }
    // Lines are drawn through pixel centres; the ticks lie more than 2.5 px to the side.
    const float column = at({1.0f, 5.0f}).x + 0.5f;
    float low = 1e9f, high = -1e9f;
    for (const ImVec2& v : vertices) {
      if (std::abs(v.x - column) > 1.6f) continue;  // thin lines are drawn 3 px wide
      low = std::min(low, v.y);
      high = std::max(high, v.y);
    }
    const float start = at({1.0f, 5.0f}).y + 0.5f;
    const float end = at({1.0f, c.farEnd}).y + 0.5f;
    EXPECT_NEAR(low, std::min(start, end), 0.01f);
    EXPECT_NEAR(high, std::max(start, end), 0.01f);
  }
}

// Plan (2, 4) under a view-projection that maps plan x to ndc x / 10 and plan y to -ndc y / 10
// lies at 60 % across and 70 % down the viewport.
TEST(SceneAnnotationLabel, StandsAtTheProjectedPointAndWinsTheMouse) {
  std::array<float, 16> viewProjection{};
  viewProjection[0] = 0.1f;   // row 0, column 0
  viewProjection[9] = -0.1f;  // row 2 (plan y), column 1
  viewProjection[15] = 1.0f;
  const glm::vec2 origin{100.0f, 50.0f};
  const glm::vec2 size{400.0f, 300.0f};
  const ImVec2 corner(340.0f, 260.0f);
  struct Case {
    const char* name;
    ImVec2 mouse;
    bool selected;
    bool hit;
  };
  const Case cases[] = {
      {"mouse on the label", ImVec2(345.0f, 265.0f), false, true},
      {"mouse just outside its box", ImVec2(336.0f, 265.0f), false, false},
      {"selected element", ImVec2(10.0f, 10.0f), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiHarness ui;
    ui.app().document.project.dimensions = {{"m1", {0, 0}, {1, 0}, 0.0f}};
    if (c.selected) ui.app().selection.multiSelection = {{ElementKind::dimension, "m1"}};
    SceneHit hit;
    hit.distance = 0.3f;  // a wall behind the label
    ui.draw = [&](App& app) {
      TestWindow window("3D", ImVec2(600, 400));
      sceneAnnotationLabel(app.selection, app.document.project, ImGui::GetWindowDrawList(), viewProjection, origin, size, 6, 0,
                           "m1", {2.0f, 4.0f}, "1.00 m", hit);
    };
    ui.moveMouse(c.mouse);
    const std::vector<ImVec2> text =
        ui.verticesOfColour(c.selected ? kSceneLabelSelected : kSceneLabelText);
    ASSERT_FALSE(text.empty());
    float left = 1e9f, top = 1e9f;
    for (const ImVec2& v : text) {
      left = std::min(left, v.x);
      top = std::min(top, v.y);
    }
    EXPECT_GE(left, corner.x);
    EXPECT_LT(left, corner.x + 4.0f);
    EXPECT_GE(top, corner.y);
    EXPECT_LT(top, corner.y + 8.0f);
    EXPECT_EQ(hit.kind, c.hit ? 6 : -1);
    if (c.hit) {
      EXPECT_EQ(hit.id, "m1");
      EXPECT_FLOAT_EQ(hit.distance, -1.0f);
    }
  }
}

}  // namespace
}  // namespace pelk::testing
