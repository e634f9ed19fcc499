/*
 * Turns the camera, the scene's extent and the look settings into the depth range and the two
 * constant blocks of a scene frame. The functions depend only on their arguments and return plain
 * values, so they make no GL calls and need no order among themselves, except that passConstants
 * takes a depth span such as sceneDepthRange yields.
 */
#include "render/scene_constants.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace pelk {

SceneDepthRange sceneDepthRange(glm::vec3 target, glm::vec3 direction,
                                std::span<const SceneVertex> first,
                                std::span<const SceneVertex> second,
                                const std::array<float, 4>& bounds, float low, float high) {
  float lo = 0.0f;
  float hi = 0.0f;
  auto include = [&](glm::vec3 p) {
    const float d = glm::dot(direction, p - target);
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  };
  for (std::span<const SceneVertex> list : {first, second}) {
    for (const SceneVertex& v : list) include({v.position[0], v.position[1], v.position[2]});
  }
  // Bit 0 of the corner picks max x, bit 1 max plan y, which is the scene's z, and bit 2 the upper
  // height: corner 5 is max x, min y, high.
  for (int corner = 0; corner < 8; ++corner) {
    include({bounds[corner & 1 ? 2 : 0], corner & 4 ? high : low, bounds[corner & 2 ? 3 : 1]});
  }
  // For lo = -300 and hi = 200 the pad is 1, far is 201 and the span 502; a small scene gets the
  // minimum span instead.
  const float pad = std::max(0.001f * (hi - lo), 1.0f);
  SceneDepthRange range;
  range.far = std::max(hi + pad, 1.0f);
  range.span = std::max(range.far - lo + pad, kMinDepthSpanM);
  return range;
}

SceneConstants sceneConstants(const std::array<float, 16>& viewProjection, const OrbitCamera& camera,
                              int targetWidth, int targetHeight, const SceneLook& look) {
  SceneConstants c;
  c.viewProjection = viewProjection;
  c.coverageOn = look.coverageOn ? 1.0f : 0.0f;
  c.passMode = passConstant(SceneSurfaces::opaque);
  // The camera distance serves as the visible height: at distance 10 and 1280 x 720 the width is
  // 17.78, giving scales of 0.1125 and 0.2.
  c.xScale = 2.0f / (camera.distance * float(targetWidth) / float(std::max(targetHeight, 1)));
  c.yScale = 2.0f / camera.distance;
  c.coverageLow = look.coverageLowDbm;
  c.coverageRange = std::max(look.coverageHighDbm - look.coverageLowDbm, 1.0f);
  c.scenePalette = float(look.scenePalette);
  c.heightSlice = look.heightSlice ? 1.0f : 0.0f;
  const glm::vec3 d = cameraDirection(camera.yaw, camera.pitch);
  c.viewDirection = {d.x, d.y, d.z, 0.0f};
  c.style = float(look.style);
  c.materials = look.materials ? 1.0f : 0.0f;
  c.depth = look.depth;
  c.coveragePalette = float(look.coveragePalette);
  return c;
}

PassConstants passConstants(int targetWidth, int targetHeight, float cameraDistance, bool ambient,
                            float depth, float span) {
  PassConstants c;
  c.targetWidth = float(targetWidth);
  c.targetHeight = float(targetHeight);
  c.cameraDistance = cameraDistance;
  // A depth of 0.65 gives 0.72, and even a depth of 0 keeps 0.2 while ambient shading is on.
  c.ambientStrength = ambient ? 0.8f * depth + 0.2f : 0.0f;
  c.depthSpan = span - kNearPlaneM;
  return c;
}

}  // namespace pelk
