/*
 * Checks what cancelInteraction leaves behind when it interrupts an idle tool, a single-element
 * drag or a group drag. The drag tests share one helper that opens an edit and moves two elements,
 * so a restored project can be told from an untouched one. Each test builds its own App from the
 * test plan, so no state carries over between them.
 */
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_escape.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_selection.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/element_geometry.hpp"

namespace pelk {
namespace {

using testing::loadTestPlan;

// An edit under way: the sofa moved to x = 4 and the end a of w1 to (0, 1).
void dragUnderWay(App& app) {
  // The edit is opened before anything moves, so the state a cancel can return to is the one
  // without the moves.
  beginEdit(app.document);
  app.document.project.furniture[0].pos.x = 4.0f;
  app.document.project.walls[0].a = {0.0f, 1.0f};
  changed(app);
  // Cleared last, so a true flag after the cancel can only come from the cancel itself.
  app.coverage.fieldDirty = false;
}

TEST(Escape, EndsTheToolTheChainAndThePlacement) {
  App app;
  loadTestPlan(app);
  select(app, ElementKind::wall, 0, "w1");
  app.plan.tool = 1;
  app.plan.wallChainActive = true;
  app.plan.measureStarted = true;
  app.plan.armedObjectKind = 5;
  cancelInteraction(app.plan, app.document, app.selection, app.selector, app.coverage);
  EXPECT_EQ(app.plan.tool, 0);
  EXPECT_FALSE(app.plan.wallChainActive);
  EXPECT_FALSE(app.plan.measureStarted);
  EXPECT_EQ(app.plan.armedObjectKind, -1);
  EXPECT_EQ(app.selection.selectedWall, -1);
  EXPECT_TRUE(app.selection.selectedId.empty());
}

// A furniture move or handle is taken back; emitters, receivers, wall ends and openings stay
// where the drag left them.
TEST(Escape, TakesBackAFurnitureDragOnly) {
  struct Case {
    PlanDrag drag;
    bool takenBack;
  };
  const Case cases[] = {{PlanDrag::emitter, false},       {PlanDrag::wallEndA, false},
                        {PlanDrag::opening, false},       {PlanDrag::furniture, true},
                        {PlanDrag::furnitureRight, true}, {PlanDrag::furnitureBottom, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int32_t(c.drag));
    App app;
    loadTestPlan(app);
    dragUnderWay(app);
    app.plan.canvasDrag = c.drag;
    cancelInteraction(app.plan, app.document, app.selection, app.selector, app.coverage);
    // For furnitureRight x goes from 4 back to the plan's 1, while for wallEndA it stays 4.
    EXPECT_EQ(app.document.project.furniture[0].pos.x, c.takenBack ? 1.0f : 4.0f);
    // The wall end returns with the furniture, since taking back restores the whole edit and not
    // just the dragged element.
    EXPECT_EQ(app.document.project.walls[0].a.y, c.takenBack ? 0.0f : 1.0f);
    EXPECT_EQ(app.document.editPending, !c.takenBack);
    EXPECT_EQ(app.coverage.fieldDirty, c.takenBack);
    EXPECT_EQ(app.plan.canvasDrag, c.takenBack ? PlanDrag::none : c.drag);
  }
}

TEST(Escape, PutsAGroupDragBackWhereItStarted) {
  App app;
  loadTestPlan(app);
  // The copy must be taken before dragUnderWay moves anything, or the moved positions would count
  // as the start.
  app.plan.selectionDrag.start = app.document.project;
  app.plan.selectionDrag.dragging = true;
  app.plan.selectionDrag.marquee = true;
  dragUnderWay(app);
  cancelInteraction(app.plan, app.document, app.selection, app.selector, app.coverage);
  EXPECT_EQ(elementGeometryMap(app.document.project), elementGeometryMap(testing::testPlan()));
  EXPECT_FALSE(app.document.editPending);
  EXPECT_FALSE(app.document.editChanged);
  EXPECT_TRUE(app.coverage.fieldDirty);
  EXPECT_FALSE(app.plan.selectionDrag.dragging);
  EXPECT_FALSE(app.plan.selectionDrag.marquee);
  EXPECT_FALSE(app.plan.selectionDrag.start);
  // Nothing to undo: the drag never happened.
  commitEdit(app.document);
  EXPECT_TRUE(app.document.undoStack.empty());
}

}  // namespace
}  // namespace pelk
