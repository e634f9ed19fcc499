/*
 * Moves the plan view or the orbit camera so that a selection, the local region or the combined
 * field fills the view. The two selection fits take the box around the focus points, centre it and
 * derive a scale or a distance from its size; without points, or with a view under one pixel, they
 * change nothing. Focus points and camera targets are (x, height, plan y), so the plan uses x and
 * z. The camera's pan is an offset from the centre of the plan bounds, not a world position.
 */
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "app/combined_field_state.hpp"
#include "app/document_state.hpp"
#include "app/plan_view_state.hpp"
#include "app/scene_view_state.hpp"
#include "app/view_commands.hpp"
#include "render/renderer.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

constexpr float kFramedFraction = 0.82f;  // of the view the selection fills
constexpr float kMinFramedPlanExtentM = 2.0f;
constexpr float kMaxFramedPlanScale = 180.0f;  // px per m
constexpr float kMinSceneDistanceM = 0.25f;
// A zero pan looks at this height above the centre of the plan bounds.
constexpr float kSceneReferenceHeightM = 0.4f;
constexpr float kLocalRegionDistanceFactor = 1.8f;
constexpr float kMinLocalRegionDistanceM = 0.04f;
constexpr double kCombinedFieldDistanceFactor = 1.65;
constexpr OrbitCamera kResetCamera{};

// The scene reference point's plan position: the centre of the renderer's plan bounds.
glm::vec2 planBoundsCentre(const Renderer& renderer) {
  // Elements 0 and 2 are the bounds in plan x, 1 and 3 those in plan y.
  const std::array<float, 4>& b = renderer.coverageBounds;
  return {(b[0] + b[2]) * 0.5f, (b[1] + b[3]) * 0.5f};
}

// The camera offset that puts the look-at point on a world point (x, height, plan y).
glm::vec3 targetOffset(const Renderer& renderer, glm::vec3 world) {
  const glm::vec2 centre = planBoundsCentre(renderer);
  return {world.x - centre.x, world.y - kSceneReferenceHeightM, world.z - centre.y};
}

}  // namespace

void fitPlanToSelection(PlanViewState& plan, const SceneViewState& sceneView,
                        glm::vec2 canvasSize) {
  const float w = canvasSize.x;
  const float h = canvasSize.y;
  // Written as !(w >= 1) so that a NaN size is turned away too.
  if (sceneView.focusPoints.empty() || !(w >= 1.0f) || !(h >= 1.0f)) return;
  glm::vec2 low(std::numeric_limits<float>::max());
  glm::vec2 high(std::numeric_limits<float>::lowest());
  for (const glm::vec3& p : sceneView.focusPoints) {
    low = glm::min(low, glm::vec2(p.x, p.z));
    high = glm::max(high, glm::vec2(p.x, p.z));
  }
  // Cleared only past the guard, so a call that returns early leaves the request standing.
  plan.fitPlanRequested = false;
  // The tighter direction decides: points 8 m by 4 m on a 1000 x 800 canvas give min(164, 102.5,
  // 180) = 102.5 px per m. A single point counts as 2 m wide and high, and the cap then holds it
  // at 180.
  const float scale =
      std::min({h * kFramedFraction / std::max(high.y - low.y, kMinFramedPlanExtentM),
                w * kFramedFraction / std::max(high.x - low.x, kMinFramedPlanExtentM),
                kMaxFramedPlanScale});
  const glm::vec2 middle = (low + high) * 0.5f;
  applyPlanView(plan, {scale, glm::vec2(w, h) * 0.5f - middle * scale});
}

void fitSceneToSelection(Renderer& renderer, const SceneViewState& sceneView,
                         glm::vec2 viewSize) {
  const float w = viewSize.x;
  const float h = viewSize.y;
  if (sceneView.focusPoints.empty() || !(w >= 1.0f) || !(h >= 1.0f)) return;
  OrbitCamera& camera = renderer.camera;
  // The view axes of the camera: right, up, and toward the eye.
  const glm::vec3 toEye = cameraDirection(camera.yaw, camera.pitch);
  glm::vec3 right = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), toEye);
  // Looking straight up or down, the cross product vanishes and normalizing it would give NaN; the
  // yaw still tells which way is right.
  right = glm::length(right) > 1e-6f
              ? glm::normalize(right)
              : glm::vec3(std::sin(camera.yaw), 0.0f, -std::cos(camera.yaw));
  const glm::vec3 up = glm::cross(toEye, right);

  glm::vec3 low(std::numeric_limits<float>::max());
  glm::vec3 high(std::numeric_limits<float>::lowest());
  for (const glm::vec3& p : sceneView.focusPoints) {
    // Measured along the view axes, so the box's x and y are the width and height as seen on
    // screen, whatever the camera's angles.
    const glm::vec3 v(glm::dot(p, right), glm::dot(p, up), glm::dot(p, toEye));
    low = glm::min(low, v);
    high = glm::max(high, v);
  }
  const glm::vec3 mid = (low + high) * 0.5f;
  // The midpoint goes back from view axes to world axes before it becomes an offset.
  camera.pan = targetOffset(renderer, right * mid.x + up * mid.y + toEye * mid.z);
  const glm::vec3 extent = high - low;
  // The width is converted to the height that needs the same distance: 6 m by 2 m in a 1600 x 800
  // view gives max(3, 2) / 0.82 = 3.66. Depth toward the eye does not count.
  camera.distance =
      std::max(std::max(extent.x * h / w, extent.y) / kFramedFraction, kMinSceneDistanceM);
}

void focusLocalVolume(Renderer& renderer, const VolumeStudySettings& volumeSettings,
                      const DocumentState& document) {
  glm::vec3 centre;
  if (volumeSettings.customCenter) {
    // The custom centre keeps its height in z, the scene in y, so the two are swapped.
    centre = {volumeSettings.center.x, volumeSettings.center.z,
              volumeSettings.center.y};
  } else {
    const Source& emitter = document.project.selectedEmitter();
    centre = {emitter.pos.x, emitter.height, emitter.pos.y};
  }
  renderer.camera.pan = targetOffset(renderer, centre);
  // A span of 2 gives 3.6; a span of 0.01 would give 0.018 and is raised to 0.04.
  renderer.camera.distance =
      std::max(volumeSettings.span * kLocalRegionDistanceFactor, kMinLocalRegionDistanceM);
}

void focusCombinedField(Renderer& renderer, const LocalVolumeState& localVolume) {
  OrbitCamera& camera = renderer.camera;
  // While the combined field is drawn the box centre is the scene reference point.
  camera.pan = glm::vec3(0.0f);
  const CombinedFieldState combined = combinedFieldState(localVolume);
  // Without a field the pan is already reset, while the angles and the distance stay.
  if (!combined.available) return;
  const glm::dvec3 extent = combined.boxHigh - combined.boxLow;
  camera.yaw = kResetCamera.yaw;
  camera.pitch = kResetCamera.pitch;
  // The longest side decides: a box of 4 x 3 x 2 gives a distance of 6.6.
  camera.distance =
      float(kCombinedFieldDistanceFactor * std::max({extent.x, extent.y, extent.z}));
}

}  // namespace pelk
