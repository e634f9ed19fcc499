/*
 * Checks the commands that move the plan and scene views onto a selection or a field region. A
 * test puts points into sceneView.focusPoints or selects elements, runs a fit, and then projects
 * the same points through the resulting plan or camera state to see where they land on screen.
 * Comparing screen boxes tests zoom and pan together. The scene checks need the same
 * coverageBounds for the fit and the projection, because the camera's pan is an offset from a
 * reference point taken from them.
 */
#include <glm/common.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "app/app_fixtures.hpp"
#include "app/app_selection.hpp"
#include "app/plan_transform.hpp"
#include "app/view_commands.hpp"
#include "render/orbit_camera.hpp"
#include "render/scene_render.hpp"

namespace pelk::testing {
namespace {

// Starts inside out, so the first point sets both corners. Without points it stays that way and
// has no usable centre or size.
struct ScreenBox {
  glm::vec2 min{std::numeric_limits<float>::max()};
  glm::vec2 max{std::numeric_limits<float>::lowest()};
};

// Where the points land in a view of that size, through the renderer's own camera.
ScreenBox sceneBox(const App& app, const std::vector<glm::vec3>& points, glm::vec2 view) {
  const Renderer& r = app.renderer;
  const glm::vec3 target = sceneOrbitTarget(r.coverageBounds, nullptr, r.camera.pan);
  const auto vp = sceneViewProjection(r.camera, target, 200.0f, 400.0f, int(view.x), int(view.y));
  ScreenBox box;
  for (const glm::vec3& p : points) {
    const glm::vec2 s(projectToScreen(vp, p, int(view.x), int(view.y)));
    box.min = glm::min(box.min, s);
    box.max = glm::max(box.max, s);
  }
  return box;
}

ScreenBox planBox(const App& app, const std::vector<glm::vec3>& points) {
  // With the origin at zero, screen positions count from the canvas corner, so a centred box has
  // its middle at half the canvas size. Height (y) plays no part in the plan.
  const PlanTransform t{{0.0f, 0.0f}, app.plan};
  ScreenBox box;
  for (const glm::vec3& p : points) {
    const glm::vec2 s = t.planToScreen({p.x, p.z});
    box.min = glm::min(box.min, s);
    box.max = glm::max(box.max, s);
  }
  return box;
}

void expectNear(glm::vec3 a, glm::vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-6f);
  EXPECT_NEAR(a.y, b.y, 1e-6f);
  EXPECT_NEAR(a.z, b.z, 1e-6f);
}

// Centred, and filling 82 % of the view on the tighter axis.
void expectFramed(const ScreenBox& box, glm::vec2 view) {
  // This is the middle of the projected box, not the projection of the 3D middle; perspective
  // makes the two differ.
  const glm::vec2 centre = (box.min + box.max) * 0.5f;
  EXPECT_NEAR(centre.x, view.x * 0.5f, 0.5f);
  EXPECT_NEAR(centre.y, view.y * 0.5f, 0.5f);
  const glm::vec2 fill = (box.max - box.min) / view;
  EXPECT_NEAR(std::max(fill.x, fill.y), 0.82f, 0.005f);
  EXPECT_LE(std::min(fill.x, fill.y), 0.825f);
}

// The eight corners of an upright box standing on the floor, with plan y stored as z. column({1,
// 3}, 4, 1, 2) gives x 1 and 5, height 0 and 2, z 3 and 4.
std::vector<glm::vec3> column(glm::vec2 at, float width, float depth, float height) {
  std::vector<glm::vec3> points;
  for (float x : {at.x, at.x + width})
    for (float y : {at.y, at.y + depth})
      for (float z : {0.0f, height}) points.push_back({x, z, y});
  return points;
}

TEST(ViewFraming, ThePlanFitsTheSelectionIntoItsCanvas) {
  struct Case {
    const char* name;
    std::vector<glm::vec3> points;
    glm::vec2 canvas;
    float scale;
  };
  const Case cases[] = {
      // 4 m wide, 1 m deep: the width limits, 700 x 0.82 / 4 px per m.
      {"wide", column({1.0f, 3.0f}, 4.0f, 1.0f, 2.0f), {700.0f, 600.0f}, 143.5f},
      // 3 m deep, narrow: the height limits, 500 x 0.82 / 3.
      {"tall", column({6.0f, 1.0f}, 0.3f, 3.0f, 2.0f), {900.0f, 500.0f}, 136.6667f},
      // A point: the box is widened to 2 m and the scale stops at 180 px per m.
      {"one point", {{2.0f, 1.2f, 2.0f}}, {700.0f, 600.0f}, 180.0f},
      // A short wall in a small canvas: 2 m fill 82 % of 200 px.
      {"short wall", column({2.0f, 2.0f}, 0.2f, 0.1f, 2.5f), {200.0f, 300.0f}, 82.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    // A whole-plan fit that is still waiting would undo this one, so fitting the selection has to
    // clear the request.
    app.plan.fitPlanRequested = true;
    app.sceneView.focusPoints = c.points;
    fitPlanToSelection(app.plan, app.sceneView, c.canvas);
    // For "one point" the 2 m box alone would give 600 x 0.82 / 2 = 246 px per m, so the limit of
    // 180 decides.
    EXPECT_NEAR(app.plan.planZoom, c.scale, 1e-3f);
    EXPECT_FALSE(app.plan.fitPlanRequested);
    const ScreenBox box = planBox(app, c.points);
    EXPECT_NEAR((box.min.x + box.max.x) * 0.5f, c.canvas.x * 0.5f, 1e-3f);
    EXPECT_NEAR((box.min.y + box.max.y) * 0.5f, c.canvas.y * 0.5f, 1e-3f);
  }
}

TEST(ViewFraming, TheSceneFitsTheSelectionThroughTheCamera) {
  struct Case {
    const char* name;
    std::vector<glm::vec3> points;
    glm::vec2 view;
    float yaw, pitch;
  };
  const Case cases[] = {
      {"wide room in a tall view", column({0.0f, 0.0f}, 10.0f, 0.5f, 2.7f), {400.0f, 700.0f},
       0.75f, 0.8f},
      {"tall column in a wide view", column({3.0f, 2.0f}, 0.3f, 0.3f, 6.0f), {900.0f, 400.0f},
       -2.0f, 0.3f},
      {"from above", column({-4.0f, 5.0f}, 3.0f, 1.0f, 1.0f), {640.0f, 480.0f}, 1.2f, 1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    // The centre is (6, 4), away from the origin, so a pan computed without the reference point
    // would put the selection off centre.
    app.renderer.coverageBounds = {-2.0f, -1.0f, 14.0f, 9.0f};
    app.renderer.camera.yaw = c.yaw;
    app.renderer.camera.pitch = c.pitch;
    app.sceneView.focusPoints = c.points;
    fitSceneToSelection(app.renderer, app.sceneView, c.view);
    EXPECT_EQ(app.renderer.camera.yaw, c.yaw);
    EXPECT_EQ(app.renderer.camera.pitch, c.pitch);
    expectFramed(sceneBox(app, c.points, c.view), c.view);
  }
}

TEST(ViewFraming, TinySelectionsAndEmptyViewsKeepTheirLimits) {
  App app;
  app.sceneView.focusPoints = {{1.0f, 1.0f, 1.0f}};
  fitSceneToSelection(app.renderer, app.sceneView, {800.0f, 600.0f});
  // A single point has no size to fill the view with, so the distance stops at this lower limit.
  EXPECT_FLOAT_EQ(app.renderer.camera.distance, 0.25f);
  // The look-at point is the selected point: the centre of the view.
  const ScreenBox box = sceneBox(app, app.sceneView.focusPoints, {800.0f, 600.0f});
  EXPECT_NEAR(box.min.x, 400.0f, 0.05f);
  EXPECT_NEAR(box.min.y, 300.0f, 0.05f);

  struct Case {
    const char* name;
    glm::vec2 size;
    bool points;
  };
  // A row has one reason to be refused: either the points are missing or the size is unusable.
  // Half a pixel counts as no width. NaN needs its own row because comparisons such as size < 1
  // are false for it.
  const Case unchanged[] = {
      {"no points", {800.0f, 600.0f}, false},
      {"zero width", {0.5f, 600.0f}, true},
      {"zero height", {800.0f, 0.0f}, true},
      {"not a number", {std::nanf(""), 600.0f}, true},
  };
  for (const Case& c : unchanged) {
    SCOPED_TRACE(c.name);
    App other;
    if (c.points) other.sceneView.focusPoints = column({0.0f, 0.0f}, 1.0f, 1.0f, 1.0f);
    const OrbitCamera camera = other.renderer.camera;
    const PlanView plan = planViewOf(other.plan);
    fitSceneToSelection(other.renderer, other.sceneView, c.size);
    fitPlanToSelection(other.plan, other.sceneView, c.size);
    // Exact comparison, since a refused fit must leave zoom, distance and pan untouched rather
    // than merely close.
    EXPECT_EQ(other.renderer.camera.distance, camera.distance);
    EXPECT_EQ(other.renderer.camera.pan, camera.pan);
    EXPECT_EQ(other.plan.planZoom, plan.scale);
    EXPECT_EQ(other.plan.planPan, plan.pan);
  }
}

TEST(ViewFraming, FocusSelectionFramesBothViewsAndAsksForASecondFit) {
  App app;
  loadTestPlan(app);
  // The width decides for this selection: 700 x 0.82 / 6.15 = 93.3 px per m, against 600 x 0.82 /
  // 4.15 = 118.6 for the height.
  app.plan.planCanvasSize = {700.0f, 600.0f};
  app.sceneView.sceneViewportSize = {600.0f, 500.0f};
  // A refused focus must leave the tour running; a successful one has to stop it.
  app.viewTools.tourPlaying = true;
  const PlanView before = planViewOf(app.plan);
  EXPECT_FALSE(focusSelection(app));  // nothing selected
  EXPECT_EQ(app.plan.planZoom, before.scale);
  EXPECT_TRUE(app.viewTools.tourPlaying);

  app.selection.multiSelection = {{ElementKind::furniture, "f1"},
                                  {ElementKind::receiver, "receiver"}};
  app.liveFieldDisplay.volumetric = true;
  EXPECT_FALSE(focusSelection(app));  // the local field owns the views
  EXPECT_FALSE(app.sceneView.sceneRefitPending);
  app.liveFieldDisplay.volumetric = false;

  ASSERT_TRUE(focusSelection(app));
  EXPECT_FALSE(app.viewTools.tourPlaying);
  EXPECT_TRUE(app.plan.planRefitPending);
  EXPECT_TRUE(app.sceneView.sceneRefitPending);
  EXPECT_EQ(app.sceneView.focusPoints, selectionShapes(app.selection, app.document.project));
  expectFramed(sceneBox(app, app.sceneView.focusPoints, app.sceneView.sceneViewportSize),
               app.sceneView.sceneViewportSize);
  // Plan: the sofa (1..3, 1..1.9) and the receiver (6.85..7.15, 4.85..5.15) span 6.15 m by
  // 4.15 m.
  EXPECT_NEAR(app.plan.planZoom, std::min(600.0f * 0.82f / 4.15f, 700.0f * 0.82f / 6.15f), 1e-3f);
}

TEST(ViewFraming, TheLocalRegionAndTheCombinedFieldAimTheCamera) {
  App app;
  loadTestPlan(app);
  app.renderer.coverageBounds = {-1.0f, -1.0f, 11.0f, 9.0f};  // centre (5, 4)
  app.renderer.camera.yaw = 2.0f;

  app.volumeSettings.span = 0.4f;
  // At the emitter, (2, 2) and 1.2 m high.
  focusLocalVolume(app.renderer, app.volumeSettings, app.document);
  // The pan is the target minus the reference point: (2, 1.2, 2) - (5, 0.4, 4). The custom centre
  // below becomes (6, 0.9, 1) and gives (1, 0.5, -3) in the same way.
  expectNear(app.renderer.camera.pan, {-3.0f, 0.8f, -2.0f});
  EXPECT_FLOAT_EQ(app.renderer.camera.distance, 0.72f);

  app.volumeSettings.customCenter = true;
  app.volumeSettings.center = {6.0f, 1.0f, 0.9f};  // plan x, plan y, height
  app.volumeSettings.span = 0.0f;
  focusLocalVolume(app.renderer, app.volumeSettings, app.document);
  expectNear(app.renderer.camera.pan, {1.0f, 0.5f, -3.0f});
  // Even a span of zero keeps the camera a little away from its target.
  EXPECT_FLOAT_EQ(app.renderer.camera.distance, 0.04f);
  EXPECT_EQ(app.renderer.camera.yaw, 2.0f);

  // Without a combined-field result only the target returns to the reference point.
  focusCombinedField(app.renderer, app.localVolume);
  EXPECT_EQ(app.renderer.camera.pan, glm::vec3(0.0f));
  EXPECT_FLOAT_EQ(app.renderer.camera.distance, 0.04f);
  EXPECT_EQ(app.renderer.camera.yaw, 2.0f);
}

}  // namespace
}  // namespace pelk::testing
