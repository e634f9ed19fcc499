/*
 * Checks the mapping between plan metres and canvas pixels, and the choices that rest on it. A
 * view is a scale in pixels per metre with a pan in pixels; fitting and zooming return new views,
 * applyPlanView stores one in the App's plan state, and PlanTransform reads that state to convert
 * points both ways. Most tests walk a table of named cases through functions that need only their
 * arguments. An App appears where a view is stored or read back, or where a length follows the
 * project's unit.
 */
#include "app/document_state.hpp"
#include "app/plan_transform.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/app.hpp"
#include "app/app_fixtures.hpp"

namespace pelk {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The result is relative to the canvas corner. PlanTransform adds the canvas origin on top of the
// same sum.
glm::vec2 screenOf(const PlanView& view, PlanPoint p) { return view.pan + view.scale * p; }

TEST(PlanFit, CentresTheRectangleWithItsMarginAndMinimumScale) {
  struct Case {
    const char* name;
    PlanRect rect;
    glm::vec2 canvas;
    float scale;
  };
  // The expected scales leave 25 px free on each side. A 50 x 50 canvas has nothing left between
  // its margins, so the lower bound of 8 applies; a plan 500 m wide would get 600 / 500 = 1.2 and
  // is raised to 8 too. The last rectangle is 0.1 m wide: 500 / 0.1 = 5000.
  const Case cases[] = {
      // min(500 / 10, 600 / 12): the default coverage rectangle in a 650 x 550 canvas.
      {"default rectangle", {-1, -1, 11, 9}, {650, 550}, 50.0f},
      {"the height decides", {0, 0, 10, 10}, {1000, 550}, 50.0f},
      {"the smallest canvas", {-1, -1, 11, 9}, {50, 50}, 8.0f},
      {"never below 8 px per m", {0, 0, 500, 400}, {650, 550}, 8.0f},
      {"no upper bound", {2, 2, 2.1f, 2.1f}, {650, 550}, 5000.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlanFit fit = fitPlanView(c.rect, c.canvas);
    ASSERT_TRUE(fit.valid);
    // The tolerance is relative because the expected scales run from 8 to 5000.
    EXPECT_NEAR(fit.view.scale, c.scale, c.scale * 1e-5f);
    // Centred: equal room on both sides of each axis, at least 25 px when the scale allows it.
    const glm::vec2 low = screenOf(fit.view, {c.rect.minX, c.rect.minY});
    const glm::vec2 high = screenOf(fit.view, {c.rect.maxX, c.rect.maxY});
    // This also holds when the rectangle is larger than the canvas. At 8 px per m, 500 m take 4000
    // px, so both sides of a 650 px canvas come to (650 - 4000) / 2 = -1675.
    EXPECT_NEAR(low.x, c.canvas.x - high.x, 1e-2f);
    EXPECT_NEAR(low.y, c.canvas.y - high.y, 1e-2f);
    if (c.scale > kPlanMinFitScale) {
      EXPECT_GE(std::min(low.x, low.y), 25.0f - 1e-3f);
    }
  }
}

TEST(PlanFit, RefusesARectangleWithoutExtentOrNotFinite) {
  // The first row has no width, no height, and a maximum below its minimum. In the last entry both
  // edges are finite, but 3e38 - (-3e38) = 6e38 exceeds the float maximum of about 3.4e38, so
  // checking the edges alone is not enough.
  const PlanRect cases[] = {
      {2, 2, 2, 9},     {0, 3, 10, 3},   {5, 5, 1, 9},
      {kNaN, 0, 10, 8}, {0, 0, kInf, 8}, {-3e38f, 0, 3e38f, 8},  // its width overflows
  };
  for (const PlanRect& rect : cases) {
    SCOPED_TRACE(
        ::testing::PrintToString(std::vector<float>{rect.minX, rect.minY, rect.maxX, rect.maxY}));
    EXPECT_FALSE(fitPlanView(rect, {650, 550}).valid);
  }
}

TEST(PlanFit, TheAppKeepsItsLastGoodView) {
  App app;
  app.plan.planZoom = 30.0f;
  app.plan.planPan = {12.0f, -7.0f};
  // The last two views have a usable scale and one bad pan component. The whole view must be
  // checked before anything is stored: writing x first would leave 1 where 12 is expected.
  const PlanView refused[] = {{0.0f, {1, 1}}, {-2.0f, {1, 1}},    {kNaN, {1, 1}},
                              {kInf, {1, 1}}, {30.0f, {kNaN, 1}}, {30.0f, {1, -kInf}}};
  for (const PlanView& view : refused) {
    EXPECT_FALSE(applyPlanView(app.plan, view));
    EXPECT_EQ(app.plan.planZoom, 30.0f);
    EXPECT_EQ(app.plan.planPan, glm::vec2(12.0f, -7.0f));
  }
  // A scale of 0.5 is accepted although a fit stops at 8; that minimum belongs to the fit, not to
  // the stored view.
  EXPECT_TRUE(applyPlanView(app.plan, {0.5f, {3.0f, 4.0f}}));
  EXPECT_EQ(app.plan.planZoom, 0.5f);
  EXPECT_EQ(app.plan.planPan, glm::vec2(3.0f, 4.0f));
}

TEST(PlanZoom, ScalesAboutTheAnchorWithinTheLimits) {
  struct Case {
    const char* name;
    float scale, middleDrag, wheel, sensitivity, limit;
    float expected;
  };
  // A wheel notch multiplies the scale by 1.15, and a drag by exp(-0.008 * pixels * sensitivity),
  // so -100 px gives exp(0.8). The result is then clamped: 230 * 1.15^3 is about 350 and becomes
  // 240, while 0.011 / 1.15^5 is about 0.0055 and becomes 0.01.
  const Case cases[] = {
      {"one wheel notch", 48, 0, 1, 1, 240, 48 * 1.15f},
      {"two notches out", 48, 0, -2, 1, 240, 48 / (1.15f * 1.15f)},
      {"100 px upward drag", 20, -100, 0, 1, 240, 20 * std::exp(0.8f)},
      {"downward drag zooms out", 20, 50, 0, 1, 240, 20 * std::exp(-0.4f)},
      {"half sensitivity", 20, -100, 0, 0.5f, 240, 20 * std::exp(0.4f)},
      {"floor plan limit", 230, 0, 3, 1, 240, 240},
      {"local field limit", 9000, 0, 3, 1, 10000, 10000},
      {"combined field limit", 90000, 0, 3, 1, 100000, 100000},
      {"a fit above the limit is clamped by the next step", 5000, 0, 1, 1, 240, 240},
      {"never below 0.01", 0.011f, 0, -5, 1, 240, 0.01f},
  };
  const glm::vec2 anchors[] = {{0, 0}, {317.5f, 122.25f}, {-40, 900}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const glm::vec2 anchor : anchors) {
      const PlanView before{c.scale, {55.0f, -65.0f}};
      const PlanView after =
          zoomPlanView(before, anchor, c.middleDrag, c.wheel, c.sensitivity, c.limit);
      EXPECT_NEAR(after.scale, c.expected, c.expected * 1e-5f);
      // The plan point under the anchor stays under it.
      const PlanPoint under = (anchor - before.pan) / before.scale;
      // This has to hold for the clamped cases as well, so the new pan must follow from the scale
      // after clamping, not from the requested factor.
      const glm::vec2 moved = screenOf(after, under);
      EXPECT_NEAR(moved.x, anchor.x, 1e-2f);
      EXPECT_NEAR(moved.y, anchor.y, 1e-2f);
    }
  }
}

TEST(PlanZoom, TheLimitFollowsWhatTheViewShows) {
  EXPECT_EQ(planZoomLimit(false, false), 240.0f);
  EXPECT_EQ(planZoomLimit(false, true), 10000.0f);
  // The first flag outranks the second: with both set the limit is still 100000.
  EXPECT_EQ(planZoomLimit(true, false), 100000.0f);
  EXPECT_EQ(planZoomLimit(true, true), 100000.0f);
}

TEST(PlanTransformMapping, PlanToScreenAndBackRoundTrips) {
  App app;
  struct Case {
    float scale;
    glm::vec2 pan, origin;
  };
  // Screen points are floats: from the smallest fit scale up, a pixel's rounding stays far
  // below 1e-4 m.
  const Case cases[] = {{48, {55, 65}, {0, 0}},
                        {8, {-3000, 1200}, {420, 33}},
                        {240, {-2400, 600}, {7.5f, 80.25f}},
                        {100000, {-2e5f, -1e5f}, {300, 300}}};
  const PlanPoint points[] = {{0, 0}, {10, 8}, {-1.2345f, 7.891f}, {2.0005f, 1.0002f}};
  for (const Case& c : cases) {
    app.plan.planZoom = c.scale;
    app.plan.planPan = c.pan;
    const PlanTransform transform{c.origin, app.plan};
    for (const PlanPoint p : points) {
      const glm::vec2 s = transform.planToScreen(p);
      // The comparison is exact, so the order of the float sum matters: origin plus pan first,
      // then the scaled point. Another grouping may round differently.
      EXPECT_EQ(s, c.origin + c.pan + c.scale * p);
      const PlanPoint back = transform.screenToPlan(s);
      EXPECT_NEAR(back.x, p.x, 1e-4f);
      EXPECT_NEAR(back.y, p.y, 1e-4f);
    }
  }
  // The transform reads the App's view at each use.
  const PlanTransform transform{{10, 20}, app.plan};
  // The view changes after the transform is built: 10 + 1 + 2 * 3 = 17 and 20 + 1 + 2 * 4 = 29. A
  // copied view would still hold the last scale of the loop.
  app.plan.planZoom = 2.0f;
  app.plan.planPan = {1.0f, 1.0f};
  EXPECT_EQ(transform.planToScreen({3, 4}), glm::vec2(17, 29));
}

TEST(PlanGrid, TheStepDoublesUntilLinesAre16PixelsApart) {
  struct Case {
    const char* name;
    double spacing, scale, step;
  };
  // At 20 px per m a 0.5 m spacing is 10 px, so it doubles once to 1.0; at 1 px per m it takes
  // five doublings to reach 16. Unusable input gives 0, as does a spacing of 1e-60 px, which would
  // need about 200 doublings.
  const Case cases[] = {
      {"0.5 m at 20 px per m", 0.5, 20, 1.0},
      {"0.5 m at 40 px per m", 0.5, 40, 0.5},
      {"exactly 16 px", 0.5, 32, 0.5},
      {"far out", 0.5, 1, 16.0},
      {"zoomed far in keeps the spacing", 0.25, 5000, 0.25},
      {"no spacing", 0, 48, 0},
      {"negative spacing", -0.5, 48, 0},
      {"spacing not a number", std::nan(""), 48, 0},
      {"no scale", 0.5, 0, 0},
      {"infinite scale", 0.5, std::numeric_limits<double>::infinity(), 0},
      {"too small to reach 16 px", 1e-30, 1e-30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(planGridStep(c.spacing, c.scale), c.step);
  }
}

TEST(PlanGrid, LinesStartAtOrBeforeTheEdgeAndStayBounded) {
  struct Case {
    const char* name;
    double from, to, step, first;
    int32_t count;
  };
  // The first line is the multiple of the step at or below the start: -1.3 gives -2, and the lines
  // -2, -1, 0, 1 and 2 lie before 2.1. The count stops at 4096, and a step of 0 gives no lines.
  const Case cases[] = {
      {"from a fraction", -1.3, 2.1, 1.0, -2.0, 5},
      {"the far edge is left out", 0.0, 2.0, 1.0, 0.0, 2},
      {"half metres", 0.2, 1.6, 0.5, 0.0, 4},
      {"empty range", 3.0, 3.0, 1.0, 0.0, 0},
      {"no step", 0.0, 10.0, 0.0, 0.0, 0},
      {"an absurd range is cut", -1e9, 1e9, 1.0, -1e9, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlanGridLines lines = planGridLines(c.from, c.to, c.step);
    EXPECT_EQ(lines.count, c.count);
    // Without lines the first position carries no meaning, so it is left unchecked.
    if (c.count > 0) {
      EXPECT_EQ(lines.first, c.first);
    }
  }
}

TEST(PlanPresentationChoice, SectionsOnlyForVerticalStacksOfAHeldSlice) {
  struct Case {
    const char* name;
    bool guideOpen;
    CombinedFieldView combined;
    PlanPresentation shown;
  };
  using enum SlicePlane;
  // An open guide outranks the rest, hiding both the section and the notice. Otherwise a section
  // needs a shown slice with several layers in an upright plane: eight layers in xz qualify, one
  // layer in xz or eight in xy do not.
  const Case cases[] = {
      {"nothing held", false, {}, PlanPresentation::floorPlan},
      {"vertical XZ stack", false, {true, true, true, 8, xz}, PlanPresentation::fieldSection},
      {"vertical YZ stack", false, {true, true, true, 8, yz}, PlanPresentation::fieldSection},
      {"one layer is never a section",
       false,
       {true, true, true, 1, xz},
       PlanPresentation::floorPlan},
      {"a horizontal stack stays on the plan",
       false,
       {true, true, true, 8, xy},
       PlanPresentation::floorPlan},
      {"hidden", false, {true, false, false, 8, xz}, PlanPresentation::floorPlan},
      {"switched on without a slice",
       false,
       {false, true, false, 1, xy},
       PlanPresentation::combinedUnavailable},
      {"the guide shows the plan", true, {true, true, true, 8, xz}, PlanPresentation::floorPlan},
      {"the guide hides the notice",
       true,
       {false, true, false, 1, xy},
       PlanPresentation::floorPlan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(planPresentation(c.guideOpen, c.combined), c.shown);
  }
}

TEST(PlanHelpers, RectanglesAreInclusiveAndLengthsFollowTheUnit) {
  EXPECT_TRUE(rectContains({0, 0}, {0, 0}, {2, 1}));
  EXPECT_TRUE(rectContains({2, 1}, {0, 0}, {2, 1}));
  EXPECT_FALSE(rectContains({2.001f, 0.5f}, {0, 0}, {2, 1}));
  EXPECT_FALSE(rectContains({1, -0.001f}, {0, 0}, {2, 1}));
  EXPECT_FLOAT_EQ(length2D({3, -4}), 5.0f);

  App app;
  EXPECT_EQ(formatLength(app.document, 2.5f), "2.50 m");
  app.document.project.imperial = true;
  // Lengths go in as metres whatever the unit: 3.048 / 0.3048 = 10 ft. The language changes only
  // the unit's name, from ft to pi.
  const testing::InterfaceLanguage english(1);
  EXPECT_EQ(formatLength(app.document, 3.048f), "10.00 ft");
  const testing::InterfaceLanguage french(0);
  EXPECT_EQ(formatLength(app.document, 0.3048f), "1.00 pi");
}

}  // namespace
}  // namespace pelk
