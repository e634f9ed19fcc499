/*
 * Plays scripted mouse and key input into a test interface, then checks that plan and world points
 * map to the screen positions where they are drawn. A gesture runs in steps: beginInputStep, the
 * press or release, where needed endInputStep to move the mouse to simulatedCursor, and then a
 * frame in which the interface reacts. The mapping tests draw no frame; they set view state on an
 * App and compare the results with PlanTransform and projectToScreen.
 */
#include "validation/simulated_input.hpp"

#include <glm/geometric.hpp>

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/plan_transform.hpp"
#include "render/orbit_camera.hpp"
#include "ui/ui_harness.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk {
namespace {

using testing::TestWindow;
using testing::UiHarness;

// A click given as the scripts give it, a press in one step and a release in the next, reaches
// a real button; a press without a cursor move lands where the mouse last was.
TEST(SimulatedInput, GesturesReachTheInterface) {
  struct Case {
    const char* name;
    bool moveFirst;  // the step ends by putting the mouse at the simulated cursor
    bool usePressScreenPoint;
    int clicks;
  };
  const Case cases[] = {
      {"pressMouseAt with the step's cursor move", true, false, 1},
      {"pressScreenPoint moves itself", false, true, 1},
      {"pressMouseAt alone presses at the old mouse position", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiHarness ui;
    int clicks = 0;
    ui.draw = [&](App&) {
      TestWindow window("Target", ImVec2(300, 200), ImVec2(200, 100));
      if (ui::Button("Press me")) ++clicks;
    };
    // The cursor is shared by the cases, so each one puts it back in the corner before its first
    // step.
    simulatedCursor = {1.0f, 1.0f};
    App& app = ui.app();
    beginInputStep(app);
    endInputStep(app);  // the mouse starts at (1, 1), away from the button
    // A frame has to run before the press, because the button's position is known only once it has
    // been drawn.
    ui.frame();
    const ImVec2 centre = UiHarness::centre(ui.item("Press me"));
    beginInputStep(app);
    if (c.usePressScreenPoint) {
      pressScreenPoint(app, {centre.x, centre.y});
    } else {
      pressMouseAt(app, {centre.x, centre.y});
      // pressMouseAt relies on this call to bring the mouse to the button; without it the press
      // happens at (1, 1) and no click is counted.
      if (c.moveFirst) endInputStep(app);
    }
    // Press and release need a frame each, since the button reports its click on a release that
    // follows a press it has already seen.
    ui.frame();
    beginInputStep(app);
    releaseMouse(app);
    ui.frame();
    EXPECT_EQ(clicks, c.clicks);
  }
}

TEST(SimulatedInput, CtrlShortcutPressesAndReleasesModifierAndKeyTogether) {
  UiHarness ui;
  bool ctrl = false, z = false;
  ui.draw = [&](App&) {
    ctrl = ImGui::GetIO().KeyCtrl;
    z = ImGui::GetIO().KeysDown[kScancodeZ];
  };
  sendCtrlKey(ui.app(), kScancodeZ, true);
  ui.frame();
  EXPECT_TRUE(ctrl && z);
  sendCtrlKey(ui.app(), kScancodeZ, false);
  ui.frame();
  // Neither key may stay down: a modifier left held would turn later key presses into shortcuts.
  EXPECT_FALSE(ctrl || z);
}

TEST(ScreenMapping, PlanPointsLandWhereTheCanvasDrawsThem) {
  struct Case {
    glm::vec2 canvas, pan;
    float zoom;
  };
  const Case cases[] = {{{400, 120}, {55, 65}, 48}, {{0, 0}, {-300, 20}, 0.5f}, {{12, 7}, {3, -9}, 230}};
  for (const Case& c : cases) {
    App app;
    app.plan.planCanvasPos = c.canvas;
    app.plan.planPan = c.pan;
    app.plan.planZoom = c.zoom;
    const PlanTransform drawn{c.canvas, app.plan};
    // The comparison is exact, so the mapping must give the very floats of the drawing transform;
    // a formula that rounds differently would fail.
    for (const PlanPoint p : {PlanPoint(0, 0), PlanPoint(3.5f, -1.25f), PlanPoint(98, 99)})
      EXPECT_EQ(planToScreen(app, p), drawn.planToScreen(p));
    // The plan's origin lands at canvas + pan whatever the zoom, at (455, 185) in the first case.
    // Only distances from it scale, which the doubled zoom below shows.
    EXPECT_EQ(planToScreen(app, {0, 0}), c.canvas + c.pan);
    const glm::vec2 far = planToScreen(app, {7, 5}) - (c.canvas + c.pan);
    app.plan.planZoom *= 2.0f;
    EXPECT_NEAR(glm::length(planToScreen(app, {7, 5}) - (c.canvas + c.pan)), 2 * glm::length(far),
                1e-3f * glm::length(far));
  }
}

TEST(ScreenMapping, WorldPointsFollowTheScenesProjection) {
  struct Case {
    OrbitCamera camera;
    glm::vec2 viewportMin, viewportSize;
  };
  const Case cases[] = {{{0.75f, 0.8f, 20.0f, {0, 0, 0}}, {920, 210}, {430, 460}},
                        {{-2.1f, 0.3f, 6.0f, {1, 0.5f, -2}}, {0, 0}, {1280, 720}},
                        {{3.0f, 1.4f, 55.0f, {0, 0, 0}}, {33, 95}, {801, 599}}};
  for (const Case& c : cases) {
    App app;
    // The look-at point is a fixed point plus the camera's pan; the second case gives (6, 0.9, 2).
    const glm::vec3 target{5.0f + c.camera.pan.x, 0.4f + c.camera.pan.y, 4.0f + c.camera.pan.z};
    const int w = int(c.viewportSize.x), h = int(c.viewportSize.y);
    app.renderer.viewProjection = sceneViewProjection(c.camera, target, 60.0f, 120.0f, w, h);
    app.sceneView.sceneViewportMin = c.viewportMin;
    app.sceneView.sceneViewportSize = c.viewportSize;
    // The look-at point is the viewport centre.
    const glm::vec2 centre = worldToScreen(app, {target.x, target.z}, target.y);
    EXPECT_NEAR(centre.x, c.viewportMin.x + c.viewportSize.x / 2, 1e-2f);
    EXPECT_NEAR(centre.y, c.viewportMin.y + c.viewportSize.y / 2, 1e-2f);
    for (const glm::vec3 world : {glm::vec3(0, 0, 0), glm::vec3(8, 2.7f, 6), glm::vec3(2, 1.2f, 7)}) {
      const glm::vec2 screen = worldToScreen(app, {world.x, world.z}, world.y);
      // projectToScreen counts from the viewport's corner, so viewportMin is added for the
      // comparison and taken off again for the way back. Its z is the depth, without which a
      // screen position would stand for a whole line of world points.
      const glm::vec3 expected = projectToScreen(app.renderer.viewProjection, world, w, h);
      EXPECT_NEAR(screen.x, c.viewportMin.x + expected.x, 1e-2f);
      EXPECT_NEAR(screen.y, c.viewportMin.y + expected.y, 1e-2f);
      const glm::vec3 back = unprojectFromScreen(
          app.renderer.viewProjection,
          {screen.x - c.viewportMin.x, screen.y - c.viewportMin.y, expected.z}, w, h);
      EXPECT_NEAR(glm::length(back - world), 0.0f, 1e-3f);
    }
    // Higher points are higher on screen: screen y grows downwards.
    EXPECT_LT(worldToScreen(app, {5, 4}, 2.0f).y, worldToScreen(app, {5, 4}, 0.0f).y);
  }
}

}  // namespace
}  // namespace pelk
