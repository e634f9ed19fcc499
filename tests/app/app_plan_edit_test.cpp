/*
 * Exercises two plan edits, rescaling the background image from two calibration points and putting
 * a catalogue object on the plan, with a fresh App for each case. The tests prepare the state,
 * make the call and compare the fields it may touch. Refusals are checked as closely as successes:
 * the image, the modified flag, the undo stack and the object count must stay as they were. The
 * rescaling tests share one calibration set-up, while the placement tests start from the loaded
 * test plan, which holds one furniture object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/app.hpp"
#include "app/app_element_edit.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_plan_edit.hpp"
#include "app/document_state.hpp"
#include "model/elements.hpp"
#include "model/furniture_catalogue.hpp"

namespace pelk {
namespace {

using testing::loadTestPlan;

// A 10 m wide image at (0, 0), its scale points at (2, 2) and the second point given.
void calibrated(App& app, PlanPoint second) {
  app.tracing.tracingLayer.width = 10.0f;
  app.tracing.tracingLayer.origin = {0.0f, 0.0f};
  app.tracing.tracingCalibration = 3;
  app.tracing.calibrationPoints = {PlanPoint{2.0f, 2.0f}, second};
  // Cleared last, so that a set flag afterwards can only come from the call under test.
  app.document.modified = false;
}

TEST(TracingScale, ScalesTheImageAboutTheFirstPoint) {
  App app;
  calibrated(app, {6.0f, 2.0f});
  // The points are 4 m apart and declared to be 8 m apart, so the factor is 2: the width goes from
  // 10 to 20 and each origin coordinate to 2 + (0 - 2) * 2 = -2, which keeps the image spot under
  // (2, 2) in place.
  ASSERT_TRUE(applyTracingScale(app.tracing, app.document, app.mainWindow, 8.0f));
  EXPECT_FLOAT_EQ(app.tracing.tracingLayer.width, 20.0f);
  EXPECT_FLOAT_EQ(app.tracing.tracingLayer.origin.x, -2.0f);
  EXPECT_FLOAT_EQ(app.tracing.tracingLayer.origin.y, -2.0f);
  EXPECT_EQ(app.tracing.tracingCalibration, 0);
  EXPECT_TRUE(app.document.modified);
  EXPECT_TRUE(app.document.undoStack.empty());  // the layer is workspace state
}

TEST(TracingScale, RefusesWhatWouldBreakTheImageAndChangesNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    PlanPoint second;
    float known;
    const char* status;
  };
  // The width cases lie just past the limits: 10 * 4001 / 4 = 10002.5 m and 10 * 0.0039 / 4 =
  // 0.00975 m. NaN has its own case because ordered comparisons with it are false, so a plain test
  // for known <= 0 would let it pass.
  const Case cases[] = {
      {"points 0.5 mm apart", {2.0005f, 2.0f}, 1.0f,
       "The two scale points must be at least 1 mm apart."},
      {"the same point", {2.0f, 2.0f}, 1.0f, "The two scale points must be at least 1 mm apart."},
      {"zero distance", {6.0f, 2.0f}, 0.0f, "Enter a known distance greater than zero."},
      {"negative distance", {6.0f, 2.0f}, -4.0f, "Enter a known distance greater than zero."},
      {"not a number", {6.0f, 2.0f}, nan, "Enter a known distance greater than zero."},
      {"infinite distance", {6.0f, 2.0f}, inf, "Enter a known distance greater than zero."},
      {"image wider than 10 km", {6.0f, 2.0f}, 4001.0f,
       "This scale would make the background narrower than 0.01 m or wider than 10000 m."},
      {"image narrower than 1 cm", {6.0f, 2.0f}, 0.0039f,
       "This scale would make the background narrower than 0.01 m or wider than 10000 m."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    calibrated(app, c.second);
    EXPECT_FALSE(applyTracingScale(app.tracing, app.document, app.mainWindow, c.known));
    EXPECT_EQ(app.mainWindow.status, c.status);
    EXPECT_FLOAT_EQ(app.tracing.tracingLayer.width, 10.0f);
    EXPECT_EQ(app.tracing.tracingLayer.origin, glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(app.tracing.tracingCalibration, 3);
    EXPECT_FALSE(app.document.modified);
  }
}

TEST(PlaceObject, PlacesThePendingKindAsOneEditAndSelectsIt) {
  App app;
  loadTestPlan(app);
  // The selected wall, the started measurement and the hidden furniture are all states that
  // placing an object has to undo.
  app.selection.multiSelection = {{ElementKind::wall, "w1"}};
  app.plan.tool = kToolMeasure;
  app.plan.measureStarted = true;
  app.plan.showFurniture = false;
  app.plan.armedObjectKind = 5;
  placeObject(app, {4.0f, 2.0f});
  ASSERT_EQ(app.document.project.furniture.size(), 2u);
  const FurnitureObject& object = app.document.project.furniture[1];
  EXPECT_EQ(object.appearance, 5);
  // The point given is the object's centre, while pos is its corner, hence the half size added on
  // each axis.
  EXPECT_NEAR(object.pos.x + object.size.x / 2.0f, 4.0f, 1e-5f);
  EXPECT_NEAR(object.pos.y + object.size.y / 2.0f, 2.0f, 1e-5f);
  EXPECT_EQ(app.document.undoStack.size(), 1u);
  EXPECT_TRUE(app.selection.multiSelection.empty());
  EXPECT_EQ(app.selection.selectedFurniture, 1);
  EXPECT_EQ(app.selection.selectedId, object.id);
  EXPECT_EQ(app.selection.selectedWall, -1);
  EXPECT_EQ(app.plan.tool, kToolSelect);
  EXPECT_FALSE(app.plan.measureStarted);
  EXPECT_TRUE(app.plan.showFurniture);
  EXPECT_TRUE(app.inspector.openFurnitureSection);
  EXPECT_EQ(app.plan.armedObjectKind, -1);
}

TEST(PlaceObject, NothingIsPlacedWithoutAKindOrRoom) {
  struct Case {
    const char* name;
    int32_t kind;
    size_t objects;
    int32_t pendingAfter;
  };
  const Case cases[] = {
      {"no kind", -1, 1, -1},
      {"kind 0 is none", 0, 1, -1},
      {"beyond the catalogue", kFurnitureKindCount, 1, -1},
      {"the project holds the most objects", 3, kMaxFurniture, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    loadTestPlan(app);
    // Runs only for the full project, as the test plan already holds the one object the other
    // cases ask for. Ids follow the count, so the first copy is "f2".
    while (app.document.project.furniture.size() < c.objects) {
      FurnitureObject copy = app.document.project.furniture[0];
      copy.id = "f" + std::to_string(app.document.project.furniture.size() + 1);
      app.document.project.furniture.push_back(copy);
    }
    discardEdit(app.document);
    app.plan.armedObjectKind = c.kind;
    // Pending depends on the kind alone, so it is true for kind 3 even when the project is full.
    EXPECT_EQ(catalogObjectPending(app.plan), c.kind >= 1 && c.kind < kFurnitureKindCount);
    placeObject(app, {4.0f, 2.0f});
    EXPECT_EQ(app.document.project.furniture.size(), c.objects);
    EXPECT_TRUE(app.document.undoStack.empty());
    // An invalid kind ends as -1, but a valid one refused for lack of room stays armed.
    EXPECT_EQ(app.plan.armedObjectKind, c.pendingAfter);
  }
}

}  // namespace
}  // namespace pelk
