#pragma once
#include <glm/vec3.hpp>

#include <array>
#include <span>
#include <string>

namespace pelk {

// Near plane of the scene's orthographic projection.
constexpr float kNearPlaneM = 0.001f;

// The orbit camera of the 3D view. Scene axes: x plan x, y height, z plan y (m); angles in radians.
struct OrbitCamera {
  float yaw = 0.75f;                // from the look-at point toward the camera, in the plan
  float pitch = 0.8f;               // elevation of the camera above the horizontal
  float distance = 20.0f;           // height of the orthographic view
  glm::vec3 pan{0.0f, 0.0f, 0.0f};  // offset of the look-at point
  bool operator==(const OrbitCamera&) const = default;
};

// One saved camera position of a tour: the camera's yaw, pitch, distance (zoom) and pan.
struct Viewpoint {
  std::string name;
  float yaw = 0.75f;
  float pitch = 0.8f;
  float zoom = 20.0f;
  glm::vec3 pan{0.0f, 0.0f, 0.0f};
};

// The camera's pose as an unnamed viewpoint.
Viewpoint viewpointOf(const OrbitCamera& camera);

// (cos yaw cos pitch, sin pitch, sin yaw cos pitch): from the look-at point toward the eye.
glm::vec3 cameraDirection(float yaw, float pitch);

// Moves the pan by a mouse movement of (dx, dy) pixels in a viewport `viewportHeight` pixels
// high, so that the scene follows the pointer.
void panCamera(OrbitCamera& camera, float dx, float dy, float viewportHeight);

// The pose at fraction t of the tour, eased between neighbouring viewpoints: yaw turns the short
// way, zoom changes at a constant ratio. No viewpoints give the default camera.
Viewpoint evaluateCameraTour(std::span<const Viewpoint> viewpoints, float t);

// The view-projection of the frame in the row-vector convention (a point p maps to p V P), stored
// row by row: right-handed look-at from target + far x direction toward the target, right-handed
// orthographic `distance` high with the target's aspect, depth 0..1 from 0.001 to `span`.
std::array<float, 16> sceneViewProjection(const OrbitCamera& camera, glm::vec3 target, float far,
                                          float span, int targetWidth, int targetHeight);

// Pixel position (x right, y down from the top) and depth 0..1 of a scene point under a
// row-vector view-projection, and back.
glm::vec3 projectToScreen(const std::array<float, 16>& viewProjection, glm::vec3 point,
                          int targetWidth, int targetHeight);
glm::vec3 unprojectFromScreen(const std::array<float, 16>& viewProjection, glm::vec3 screen,
                              int targetWidth, int targetHeight);

}  // namespace pelk
