#pragma once
// The camera of a scene frame and the two constant blocks its passes read.
#include <glm/vec3.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "render/orbit_camera.hpp"
#include "render/scene_vertex.hpp"

namespace pelk {

// Uniform bindings of shaders/scene.glsl and of the full-screen passes (ambient.glsl,
// scene_antialias.glsl); texture units 0 (coverage field or colour) and 1 (depth).
constexpr unsigned kSceneConstantsBinding = 0;
constexpr unsigned kWallFadesBinding = 1;
constexpr unsigned kPassConstantsBinding = 0;

// What a draw of the scene shader shades: opaque geometry and overlays, the fading walls or glass.
// The shader reads it as a float.
enum class SceneSurfaces : int32_t { opaque = 0, fadingWalls = 1, glass = 2 };
constexpr float passConstant(SceneSurfaces pass) { return float(static_cast<int32_t>(pass)); }

// std140 twin of SceneConstants in shaders/scene.glsl.
struct SceneConstants {
  std::array<float, 16> viewProjection{};  // row-vector convention, rows in order
  float coverageOn = 0.0f;
  float passMode = passConstant(SceneSurfaces::opaque);
  float xScale = 0.0f;
  float yScale = 0.0f;
  float coverageLow = 0.0f;    // dBm
  float coverageRange = 1.0f;  // dB, at least 1
  float scenePalette = 0.0f;
  float heightSlice = 0.0f;
  std::array<float, 4> viewDirection{};  // toward the eye
  float style = 0.0f;
  float materials = 0.0f;
  float depth = 0.0f;
  float coveragePalette = 0.0f;
};
static_assert(sizeof(SceneConstants) == 128);
static_assert(offsetof(SceneConstants, coverageOn) == 64);
static_assert(offsetof(SceneConstants, coverageLow) == 80);
static_assert(offsetof(SceneConstants, viewDirection) == 96);
static_assert(offsetof(SceneConstants, style) == 112);
static_assert(offsetof(SceneConstants, coveragePalette) == 124);

// Depth samples per pixel of the ambient pass: all of them, and the reduced passes' estimate.
constexpr int kFullAmbientSamples = 32;
constexpr int kReducedAmbientSamples = 8;

// std140 twin of PassConstants in shaders/ambient.glsl and shaders/scene_antialias.glsl.
struct PassConstants {
  float targetWidth = 0.0f;
  float targetHeight = 0.0f;
  float cameraDistance = 0.0f;
  float ambientStrength = 0.0f;
  float depthSpan = 0.0f;  // m from the near to the far plane
  float ambientSamples = float(kFullAmbientSamples);
  std::array<float, 2> zeros{};
};
static_assert(sizeof(PassConstants) == 32);
static_assert(offsetof(PassConstants, depthSpan) == 16);
static_assert(offsetof(PassConstants, ambientSamples) == 20);

constexpr float kOrbitTargetHeightM = 0.4f;
constexpr float kSceneFloorDepthM = -0.2f;
constexpr float kMinSceneTopM = 3.0f;
constexpr float kMinDepthSpanM = 200.0f;

// The far plane (eye distance from the target) and the depth span of the projection.
struct SceneDepthRange {
  float far = 1.0f;
  float span = kMinDepthSpanM;
};

// The extent along `direction` (unit, toward the eye) of the vertices and of the box over `bounds`
// (min x, min y, max x, max y in plan) from height `low` to `high`, measured from `target`
// (0 included), padded by 0.1 % and at least 1 m, with a span of at least 200 m.
SceneDepthRange sceneDepthRange(glm::vec3 target, glm::vec3 direction,
                                std::span<const SceneVertex> first,
                                std::span<const SceneVertex> second,
                                const std::array<float, 4>& bounds, float low, float high);

// What the scene constants take from the view and the frame besides the matrix.
struct SceneLook {
  bool coverageOn = false;
  float coverageLowDbm = -95.0f;
  float coverageHighDbm = -30.0f;
  int32_t scenePalette = 0;
  bool heightSlice = false;
  int32_t style = 0;
  bool materials = true;
  float depth = 0.65f;
  int32_t coveragePalette = 0;
};

SceneConstants sceneConstants(const std::array<float, 16>& viewProjection, const OrbitCamera& camera,
                              int targetWidth, int targetHeight, const SceneLook& look);

// Ambient strength 0.8 x depth + 0.2 with ambient shading on, else 0; depth span far - near.
PassConstants passConstants(int targetWidth, int targetHeight, float cameraDistance, bool ambient,
                            float depth, float span);

}  // namespace pelk
