/*
 * Turns the orbit camera's yaw, pitch, distance and pan into eye directions, pan steps, tour poses
 * and a view-projection matrix, and maps points between scene and pixels. The matrix travels as 16
 * floats: sceneViewProjection writes them and the two projection functions rebuild the GLM matrix
 * from them, so all three must agree on the storage order.
 */
#include "render/orbit_camera.hpp"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/physical_constants.hpp"
#include "render/renderer.hpp"

namespace pelk {
namespace {


// The row-vector matrix stored row by row is the column-vector matrix stored column by column.
glm::mat4 columnMatrix(const std::array<float, 16>& rows) { return glm::make_mat4(rows.data()); }

}  // namespace

Viewpoint viewpointOf(const OrbitCamera& camera) {
  Viewpoint p;
  p.yaw = camera.yaw;
  p.pitch = camera.pitch;
  p.zoom = camera.distance;
  p.pan = camera.pan;
  return p;
}

glm::vec3 cameraDirection(float yaw, float pitch) {
  return {std::cos(yaw) * std::cos(pitch), std::sin(pitch), std::sin(yaw) * std::cos(pitch)};
}

void panCamera(OrbitCamera& camera, float dx, float dy, float viewportHeight) {
  // Scene length of one pixel: a view 20 m high in 1000 pixels gives 0.02 m. The lower limit of 1
  // avoids a division by zero in a collapsed viewport.
  const float f = camera.distance / std::max(viewportHeight, 1.0f);
  const float sinYaw = std::sin(camera.yaw);
  const float cosYaw = std::cos(camera.yaw);
  const float sinPitch = std::sin(camera.pitch);
  // The pan moves by -dx along the view's right axis (sin yaw, 0, -cos yaw) and by dy along its up
  // axis (-cos yaw sin pitch, cos pitch, -sin yaw sin pitch).
  camera.pan.x += (-dx * sinYaw - cosYaw * dy * sinPitch) * f;
  camera.pan.y += std::cos(camera.pitch) * dy * f;
  camera.pan.z += (cosYaw * dx - sinYaw * dy * sinPitch) * f;
}

void Renderer::panCamera(float dx, float dy, float viewportHeight) {
  pelk::panCamera(camera, dx, dy, viewportHeight);
}

Viewpoint evaluateCameraTour(std::span<const Viewpoint> viewpoints, float t) {
  if (viewpoints.empty()) return Viewpoint{};
  if (viewpoints.size() == 1) return viewpoints.front();
  const int n = static_cast<int>(viewpoints.size());
  const float x = float(n - 1) * std::clamp(t, 0.0f, 1.0f);
  // Limiting the segment to n - 2 lets t = 1 end on the last viewpoint: with three viewpoints x =
  // 2, i = 1 and s = 1. At t = 0.75, x = 1.5, so the pose is halfway through the second segment.
  const int i = std::min(static_cast<int>(x), n - 2);
  const float s = x - float(i);
  // Smoothstep has zero slope at both ends, so the motion comes to rest at each viewpoint; s =
  // 0.25 gives e of about 0.156.
  const float e = s * s * (3.0f - 2.0f * s);
  const Viewpoint& a = viewpoints[i];
  const Viewpoint& b = viewpoints[i + 1];
  Viewpoint pose;
  pose.name = a.name;
  // The remainder lies within half a turn either way: from yaw 3 to -3 the difference of -6
  // becomes about +0.28.
  pose.yaw = a.yaw + e * std::remainder(b.yaw - a.yaw, kTwoPiF);
  pose.pitch = std::lerp(a.pitch, b.pitch, e);
  // Interpolating logarithms makes halfway between 10 and 40 equal 20, not 25; both zooms must be
  // positive.
  pose.zoom = std::exp(std::lerp(std::log(a.zoom), std::log(b.zoom), e));
  for (int k = 0; k < 3; ++k) pose.pan[k] = std::lerp(a.pan[k], b.pan[k], e);
  return pose;
}

std::array<float, 16> sceneViewProjection(const OrbitCamera& camera, glm::vec3 target, float far,
                                          float span, int targetWidth, int targetHeight) {
  // The projection is orthographic, so `far` sets where the depth range starts but not how large
  // things appear.
  const glm::vec3 eye = target + far * cameraDirection(camera.yaw, camera.pitch);
  const glm::mat4 view = glm::lookAtRH(eye, target, glm::vec3(0.0f, 1.0f, 0.0f));
  const float height = camera.distance;
  const float width = camera.distance * float(targetWidth) / float(std::max(targetHeight, 1));
  const glm::mat4 projection = glm::orthoRH_ZO(-width / 2.0f, width / 2.0f, -height / 2.0f,
                                               height / 2.0f, kNearPlaneM, span);
  const glm::mat4 viewProjection = projection * view;
  std::array<float, 16> rows;
  // GLM stores columns one after another; read as rows, the same floats are the transposed matrix
  // that the row-vector convention needs, so a plain copy is enough.
  std::memcpy(rows.data(), glm::value_ptr(viewProjection), sizeof rows);
  return rows;
}

glm::vec3 projectToScreen(const std::array<float, 16>& viewProjection, glm::vec3 point,
                          int targetWidth, int targetHeight) {
  const glm::vec4 clip = columnMatrix(viewProjection) * glm::vec4(point, 1.0f);
  const glm::vec3 ndc = glm::vec3(clip) / clip.w;
  // Clip space has y up and pixels have y down, hence the flip: ndc y = 1 lands on pixel row 0.
  return {(ndc.x + 1.0f) * 0.5f * float(targetWidth), (1.0f - ndc.y) * 0.5f * float(targetHeight),
          ndc.z};
}

glm::vec3 unprojectFromScreen(const std::array<float, 16>& viewProjection, glm::vec3 screen,
                              int targetWidth, int targetHeight) {
  const glm::vec4 ndc{screen.x / float(targetWidth) * 2.0f - 1.0f,
                      1.0f - screen.y / float(targetHeight) * 2.0f, screen.z, 1.0f};
  const glm::vec4 world = glm::inverse(columnMatrix(viewProjection)) * ndc;
  return glm::vec3(world) / world.w;
}

}  // namespace pelk
