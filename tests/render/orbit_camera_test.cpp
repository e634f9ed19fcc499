/*
 * Pins the orbit camera to numbers worked out by hand: the pose along a camera tour, the pan
 * caused by a drag, and the projection to screen pixels and back. Pan and projection have to
 * agree, because a drag must shift the look-at point by just the amount that makes projected
 * points follow the pointer. Screen y grows downward, and the drag test adds the pan to the target
 * before it builds the matrix.
 */
#include "render/orbit_camera.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/renderer.hpp"

namespace pelk {
namespace {

Viewpoint viewpoint(const char* name, float yaw, float pitch, float zoom, glm::vec3 pan) {
  return {name, yaw, pitch, zoom, pan};
}

TEST(CameraTour, PosesEaseBetweenNeighbouringViewpoints) {
  const std::vector<Viewpoint> turn = {viewpoint("a", 3.0f, 0.3f, 10.0f, {0, 0, 0}),
                                       viewpoint("b", -3.0f, 0.7f, 40.0f, {2, 4, -6})};
  const std::vector<Viewpoint> three = {viewpoint("one", 0.0f, 0.5f, 10.0f, {0, 0, 0}),
                                        viewpoint("two", 1.0f, 0.6f, 20.0f, {1, 1, 1}),
                                        viewpoint("three", 2.0f, 0.9f, 5.0f, {3, 2, 1})};
  const std::vector<Viewpoint> none;
  const std::vector<Viewpoint> one = {viewpoint("only", 1.0f, 1.1f, 7.0f, {1, 2, 3})};
  struct Case {
    const char* name;
    const std::vector<Viewpoint>* tour;
    float t;
    Viewpoint pose;
  };
  // The eased fraction is 3t^2 - 2t^3 within a segment, so t = 0.25 gives 0.1875 - 0.03125 =
  // 0.15625 and a pitch of 0.3 + 0.15625 * 0.4 = 0.3625. Zoom is interpolated by ratio: halfway
  // from 10 to 40 is 20, not 25. Yaw goes from 3 to -3 through pi and is not wrapped back, so the
  // halfway value is about 3.1416. The name is that of the segment's first viewpoint.
  const Case cases[] = {
      {"the short way round and a constant zoom ratio", &turn, 0.5f,
       viewpoint("a", 3.0f + (6.2831853f - 6.0f) / 2.0f, 0.5f, 20.0f, {1, 2, -3})},
      {"start of a segment", &turn, 0.0f, viewpoint("a", 3.0f, 0.3f, 10.0f, {0, 0, 0})},
      {"eased quarter", &turn, 0.25f,
       viewpoint("a", 3.0f + 0.15625f * (6.2831853f - 6.0f), 0.3625f, 12.4186f,
                 {0.3125f, 0.625f, -0.9375f})},
      {"end of the tour keeps the last segment's name", &three, 1.0f,
       viewpoint("two", 2.0f, 0.9f, 5.0f, {3, 2, 1})},
      {"middle viewpoint", &three, 0.5f, viewpoint("two", 1.0f, 0.6f, 20.0f, {1, 1, 1})},
      {"before the start", &three, -0.5f, viewpoint("one", 0.0f, 0.5f, 10.0f, {0, 0, 0})},
      {"after the end", &three, 7.0f, viewpoint("two", 2.0f, 0.9f, 5.0f, {3, 2, 1})},
      {"no viewpoints", &none, 0.5f, viewpoint("", 0.75f, 0.8f, 20.0f, {0, 0, 0})},
      {"one viewpoint", &one, 0.9f, one[0]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Viewpoint v = evaluateCameraTour(*c.tour, c.t);
    EXPECT_EQ(v.name, c.pose.name);
    EXPECT_NEAR(v.yaw, c.pose.yaw, 1e-5f);
    EXPECT_NEAR(v.pitch, c.pose.pitch, 1e-5f);
    // The tolerance is relative because zooms run from 5 to 40 and the eased one is written with
    // rounded decimals.
    EXPECT_NEAR(v.zoom, c.pose.zoom, 1e-3f * c.pose.zoom);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v.pan[k], c.pose.pan[k], 1e-5f);
  }
}

TEST(OrbitCamera, PanMovesByTheViewHeightPerPixel) {
  struct Case {
    const char* name;
    float yaw, pitch, dx, dy, height;
    glm::vec3 pan;
  };
  // The default view is 20 m high, so 100 of 500 pixels are 100 / 500 * 20 = 4 m and 50 pixels are
  // 2 m. The look-at point moves against the drag: at yaw 0 the screen's right is -z, and a drag
  // to the right pans toward +z.
  const Case cases[] = {
      {"right along plan y at yaw 0", 0.0f, 0.8f, 100.0f, 0.0f, 500.0f, {0.0f, 0.0f, 4.0f}},
      {"zero viewport height counts as one pixel",
       0.0f,
       0.8f,
       1.0f,
       0.0f,
       0.0f,
       {0.0f, 0.0f, 20.0f}},
      {"down from a level camera raises the look-at point",
       0.0f,
       0.0f,
       0.0f,
       50.0f,
       500.0f,
       {0.0f, 2.0f, 0.0f}},
      {"down from straight above moves along the plan",
       1.5707964f,
       1.5707964f,
       0.0f,
       50.0f,
       500.0f,
       {0.0f, 0.0f, -2.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renderer renderer;
    renderer.camera.yaw = c.yaw;
    renderer.camera.pitch = c.pitch;
    renderer.panCamera(c.dx, c.dy, c.height);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(renderer.camera.pan[k], c.pan[k], 1e-5f);
  }
}

TEST(OrbitCamera, ScenePointsFollowAPanDrag) {
  const glm::vec3 centre{5.0f, 0.4f, 4.0f};
  const glm::vec3 point{7.0f, 1.3f, 2.5f};
  struct Case {
    float yaw, pitch, dx, dy;
  };
  for (const Case& c : {Case{0.75f, 0.8f, 40.0f, -25.0f}, Case{-2.0f, 0.3f, -10.0f, 60.0f},
                        Case{3.0f, 1.4f, 0.0f, 15.0f}}) {
    SCOPED_TRACE(c.yaw);
    OrbitCamera camera;
    camera.yaw = c.yaw;
    camera.pitch = c.pitch;
    camera.distance = 12.0f;
    // The 500 passed to panCamera must equal the height used for projection, or the point would
    // move by another number of pixels than the drag. Depth stays the same because a pan runs at
    // right angles to the view direction.
    const glm::vec3 before = projectToScreen(
        sceneViewProjection(camera, centre + camera.pan, 60.0f, 200.0f, 800, 500), point, 800, 500);
    panCamera(camera, c.dx, c.dy, 500.0f);
    const glm::vec3 after = projectToScreen(
        sceneViewProjection(camera, centre + camera.pan, 60.0f, 200.0f, 800, 500), point, 800, 500);
    EXPECT_NEAR(after.x - before.x, c.dx, 1e-2f);
    EXPECT_NEAR(after.y - before.y, c.dy, 1e-2f);
    EXPECT_NEAR(after.z, before.z, 1e-5f);
  }
}

TEST(OrbitCamera, ProjectionFramesTheTargetAndRoundTrips) {
  OrbitCamera camera;
  camera.distance = 20.0f;
  const glm::vec3 target{5.0f, 0.4f, 4.0f};
  const auto m = sceneViewProjection(camera, target, 50.0f, 200.0f, 1600, 900);
  // The target sits in the middle, 50 m from the eye of a 0.001..200 m depth range.
  const glm::vec3 middle = projectToScreen(m, target, 1600, 900);
  EXPECT_NEAR(middle.x, 800.0f, 1e-3f);
  EXPECT_NEAR(middle.y, 450.0f, 1e-3f);
  EXPECT_NEAR(middle.z, (50.0f - 0.001f) / (200.0f - 0.001f), 1e-6f);
  // The view is 20 m high and 35.56 m wide; a point toward the eye is nearer.
  const glm::vec3 up{-std::cos(0.75f) * std::sin(0.8f), std::cos(0.8f),
                     -std::sin(0.75f) * std::sin(0.8f)};
  // Half the view height above the target is the top edge, row 0. The up and right vectors are
  // written out for yaw 0.75 and pitch 0.8, the angles the camera starts with.
  EXPECT_NEAR(projectToScreen(m, target + 10.0f * up, 1600, 900).y, 0.0f, 1e-2f);
  const glm::vec3 right{std::sin(0.75f), 0.0f, -std::cos(0.75f)};
  EXPECT_NEAR(projectToScreen(m, target - (20.0f * 1600.0f / 900.0f / 2.0f) * right, 1600, 900).x,
              0.0f, 1e-2f);
  EXPECT_LT(projectToScreen(m, target + cameraDirection(0.75f, 0.8f), 1600, 900).z, middle.z);
  for (const glm::vec3 p : {glm::vec3{0, 0, 0}, glm::vec3{9, 2.7f, -1}, glm::vec3{-3, 5, 12}}) {
    // The screen point keeps its depth in z; without it the way back would give a line, not one
    // point.
    const glm::vec3 back = unprojectFromScreen(m, projectToScreen(m, p, 1600, 900), 1600, 900);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], p[k], 1e-4f);
  }
}

}  // namespace
}  // namespace pelk
