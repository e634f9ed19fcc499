// Picking in the 3D scene: the pick segment, the box test, and whole App frames that pick and
// drag at known pixels.
#include "ui/scene_picking.hpp"

#include <gtest/gtest.h>

#include "app/app_fixtures.hpp"
#include "render/orbit_camera.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

TEST(ScenePicking, ScreenPointsUnprojectOntoTheirWorldPoint) {
  OrbitCamera camera;
  camera.yaw = -1.2f;
  camera.pitch = 0.6f;
  camera.distance = 9.0f;
  const auto vp = sceneViewProjection(camera, {4.0f, 0.5f, 3.0f}, 60.0f, 200.0f, 900, 600);
  const ImVec2 min(300.0f, 40.0f), size(900.0f, 600.0f);
  for (const glm::vec3 world : {glm::vec3(4, 0.5f, 3), glm::vec3(1, 2.4f, 6), glm::vec3(7, 0, 0)}) {
    SCOPED_TRACE(world.x);
    const ImVec2 pixel = worldToScreen(vp, {world.x, world.z}, world.y, min, size);
    const glm::vec3 near = unprojectCursor(vp, pixel, min, size, 0.0f);
    const glm::vec3 far = unprojectCursor(vp, pixel, min, size, 1.0f);
    // The world point lies on the segment between the two.
    const glm::vec3 d = far - near;
    const float t = glm::dot(world - near, d) / glm::dot(d, d);
    const glm::vec3 closest = near + t * d;
    EXPECT_GT(t, 0.0f);
    EXPECT_LT(t, 1.0f);
    EXPECT_NEAR(glm::length(closest - world), 0.0f, 2e-3f);
  }
}

TEST(ScenePicking, SegmentBoxHitEntersTheTurnedBox) {
  struct Case {
    const char* name;
    glm::vec3 near, far;
    float yaw;
    float t;
  };
  // The box 2..4 x 1..2 in the plan (centre (3, 1.5)), between heights 0 and 1.
  const Case cases[] = {
      {"straight down through the middle", {3, 3, 1.5f}, {3, -1, 1.5f}, 0.0f, 0.5f},
      {"along x at mid height", {0, 0.5f, 1.5f}, {10, 0.5f, 1.5f}, 0.0f, 0.2f},
      {"beside the box", {5, 3, 1.5f}, {5, -1, 1.5f}, 0.0f, 2.0f},
      {"above the top", {0, 1.5f, 1.5f}, {10, 1.5f, 1.5f}, 0.0f, 2.0f},
      {"turned 90 degrees the box reaches y 0.5", {3, 3, 0.6f}, {3, -1, 0.6f}, 90.0f, 0.5f},
      {"unturned it does not", {3, 3, 0.6f}, {3, -1, 0.6f}, 0.0f, 2.0f},
      {"starting inside", {3, 0.5f, 1.5f}, {3, 5, 1.5f}, 0.0f, 0.0f},
      {"ending before the box", {0, 0.5f, 1.5f}, {1, 0.5f, 1.5f}, 0.0f, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(segmentBoxHit(c.near, c.far, {2, 1}, {2, 1}, 0.0f, 1.0f, c.yaw), c.t, 1e-5f);
  }
}

// The test plan in the 3D view alone, rendered with a graphics device.
class GpuScenePicking : public GpuUiTest {
 protected:
  GpuScenePicking() {
    ui.setDisplay(ImVec2(1280, 720));
    ui.draw = [](App& a) { a.frame(); };
    loadTestPlan(app());
    app().viewMode = 1;
    app().showFurniture = false;
    ui.frames(3);
  }
  App& app() { return ui.app(); }
  ImVec2 pixel(PlanPoint p, float height) {
    const glm::vec2 min = app().sceneViewportMin, size = app().sceneViewportSize;
    return worldToScreen(app().renderer.viewProjection, p, height, ImVec2(min.x, min.y),
                         ImVec2(size.x, size.y));
  }
};

TEST_F(GpuScenePicking, AClickPicksAWallOrTheEmitterAndAMoveDragMovesTheEmitter) {
  const Source emitter = app().project.primarySource;
  constexpr ImU32 kEmitterOutline = IM_COL32(102, 219, 176, 255);
  EXPECT_TRUE(ui.verticesOfColour(kEmitterOutline).empty());
  ui.click(pixel(emitter.pos, emitter.height));
  ui.frame();
  EXPECT_EQ(app().selectedId, emitter.id);
  EXPECT_FALSE(ui.verticesOfColour(kEmitterOutline).empty()) << "the selection is outlined";
  ui.writeScreenshot("scene_picked_emitter");

  // The middle of the far wall w2 (x = 6), half way up; the camera looks from +x +y.
  app().clearSelection();
  ui.click(pixel({6.0f, 2.0f}, 1.2f));
  ui.frame();
  EXPECT_EQ(app().selectedWall, 1);
  EXPECT_EQ(app().selectedId, "w2");

  // Camera mode selects and orbits; Move objects drags the emitter on its height's plane.
  app().moveObjectsMode = true;
  const std::size_t steps = app().undoStack.size();
  const PlanPoint to{emitter.pos.x + 1.0f, emitter.pos.y + 1.0f};
  ui.drag(pixel(emitter.pos, emitter.height), pixel(to, emitter.height), 6);
  ui.frames(2);
  EXPECT_NEAR(app().project.primarySource.pos.x, to.x, 0.06f);
  EXPECT_NEAR(app().project.primarySource.pos.y, to.y, 0.06f);
  EXPECT_FLOAT_EQ(app().project.primarySource.height, emitter.height);
  EXPECT_EQ(app().undoStack.size(), steps + 1);
  app().undo();
  EXPECT_EQ(app().project.primarySource.pos, emitter.pos);
}

TEST_F(GpuScenePicking, EscapeDuringADragPutsTheEmitterBack) {
  app().moveObjectsMode = true;
  const Source emitter = app().project.primarySource;
  const ImVec2 from = pixel(emitter.pos, emitter.height);
  ui.moveMouse(from);
  ui.press();
  ui.moveMouse(ImVec2(from.x + 60.0f, from.y + 20.0f));
  ui.moveMouse(ImVec2(from.x + 80.0f, from.y + 30.0f));
  EXPECT_NE(app().project.primarySource.pos, emitter.pos);
  ui.pressKey(kScancodeEscape);
  ui.release();
  ui.frame();
  EXPECT_EQ(app().project.primarySource.pos, emitter.pos);
  EXPECT_FALSE(app().editPending);
}

}  // namespace
}  // namespace pelk::testing
