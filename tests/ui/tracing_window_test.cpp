/*
 * Draws the floor plan tracing window on its own and checks which controls it offers, what its
 * buttons change and how two points set the scale. State is shared through app.tracing: a test
 * puts the layer, page count or calibration step in place, draws a frame so the controls exist,
 * then clicks and reads the state back. Calibration goes from 1, when the button starts it, to 3,
 * when both points are set, and back to 0 once the scale is applied.
 */
#include <gtest/gtest.h>

#include "app/app_fixtures.hpp"
#include "ui/tracing_window.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

constexpr const char* kTitle = "Trace a floor plan";

struct TracingWindowTest : UiTest {
  App& app = ui.app();
  TracingWindowTest() {
    ui.draw = [](App& a) {
      tracingWindow(a.tracing, a.document, a.plan, a.mainWindow, tracingWindowCommands(a));
    };
    app.tracing.tracingLayer.windowOpen = true;
  }
  // A layer holding an image, as an import leaves it.
  void withImage(int pages = 1) {
    // Non-empty data is what makes the window treat the layer as holding an image; removing the
    // background empties it again.
    app.tracing.tracingLayer.encoded = "89504e47";
    app.tracing.tracingLayer.name = "ground floor.png";
    app.tracing.tracingPageCount = pages;
  }
  bool shows(std::string_view label) const { return ui.findItem(label, kTitle) != nullptr; }
};

TEST_F(TracingWindowTest, WithoutAnImageOnlyTheImportIsOffered) {
  ui.frames(2);
  EXPECT_TRUE(shows("Import image or PDF"));
  EXPECT_FALSE(shows("Show background"));
  EXPECT_FALSE(shows("Remove background"));
  app.tracing.tracingLayer.windowOpen = false;
  ui.frame();
  EXPECT_FALSE(shows("Import image or PDF"));
}

TEST_F(TracingWindowTest, APageSliderOnlyForADocumentOfSeveralPages) {
  withImage(1);
  ui.frames(2);
  EXPECT_TRUE(shows("Show background"));
  EXPECT_FALSE(shows("PDF page"));
  EXPECT_FALSE(shows("Load page"));
  withImage(3);
  ui.frame();
  EXPECT_TRUE(shows("PDF page"));
  EXPECT_TRUE(shows("Load page"));
}

TEST_F(TracingWindowTest, ChangesOfTheBackgroundMarkTheProjectModified) {
  withImage();
  ui.frames(2);
  ui.clickItem("Lock background");
  // The background starts out locked, so the first click unlocks it.
  EXPECT_FALSE(app.tracing.tracingLayer.locked);
  EXPECT_TRUE(app.document.modified);

  // Reset so that the check below is about the removal alone.
  app.document.modified = false;
  ui.clickItem("Remove background");
  EXPECT_TRUE(app.tracing.tracingLayer.encoded.empty());
  EXPECT_TRUE(app.document.modified);
  ui.frame();
  EXPECT_TRUE(shows("Import image or PDF"));
  EXPECT_FALSE(shows("Show background"));
}

TEST_F(TracingWindowTest, TwoPointsAndAKnownDistanceSetTheScale) {
  withImage();
  // Start from another view and tool, so that the switch to the plan view and tool 0 can be seen.
  app.mainWindow.viewMode = ViewMode::split;
  app.plan.tool = 4;
  ui.frames(2);
  ui.clickItem("Set scale from two points");
  EXPECT_EQ(app.tracing.tracingCalibration, 1);
  EXPECT_EQ(app.mainWindow.viewMode, ViewMode::plan);
  EXPECT_EQ(app.plan.tool, 0);

  // The plan canvas takes the two points; the window then asks for the distance.
  struct Case {
    const char* name;
    bool imperial;
    float known;
    float width;
  };
  // The points are 2 m apart and known to be 4 m, so the width doubles from 10 to 20. In feet, 4 /
  // 0.3048 = 13.12 gives the same result.
  const Case cases[] = {
      {"metres", false, 4.0f, 20.0f},
      {"feet", true, 4.0f / 0.3048f, 20.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.document.project.imperial = c.imperial;
    // Applying the scale changes all of this, so every case sets it again.
    app.tracing.tracingLayer.width = 10.0f;
    app.tracing.tracingLayer.origin = {0.0f, 0.0f};
    app.tracing.calibrationPoints = {glm::vec2(3.0f, 1.0f), glm::vec2(3.0f, 3.0f)};
    app.tracing.tracingCalibration = 3;
    app.tracing.tracingKnownDistance = c.known;
    app.document.modified = false;
    ui.frame();
    EXPECT_TRUE(shows(c.imperial ? "Known distance / ft" : "Known distance / m"));
    ui.clickItem("Apply scale");
    EXPECT_NEAR(app.tracing.tracingLayer.width, c.width, 1e-3f);
    // The first point (3, 1) stays where it is while the image grows around it: 3 + (0 - 3) x 2 =
    // -3 and 1 + (0 - 1) x 2 = -1.
    EXPECT_NEAR(app.tracing.tracingLayer.origin.x, -3.0f, 1e-4f);
    EXPECT_NEAR(app.tracing.tracingLayer.origin.y, -1.0f, 1e-4f);
    EXPECT_EQ(app.tracing.tracingCalibration, 0);
    EXPECT_TRUE(app.document.modified);
  }

  // Coinciding points give no scale: the button does nothing.
  app.tracing.calibrationPoints = {glm::vec2(1.0f, 1.0f), glm::vec2(1.0f, 1.0f)};
  app.tracing.tracingCalibration = 3;
  app.document.modified = false;
  ui.frame();
  ui.clickItem("Apply scale");
  // Still the width left by the last case; calibration also stays at 3, so new points or another
  // distance can follow.
  EXPECT_EQ(app.tracing.tracingLayer.width, 20.0f);
  EXPECT_EQ(app.tracing.tracingCalibration, 3);
  EXPECT_FALSE(app.document.modified);
}

}  // namespace
}  // namespace pelk::testing
