#pragma once
// The inputs of a 3D scene frame, the display modes they give, and the change hash that decides
// when the static building geometry is rebuilt.
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "model/project.hpp"
#include "platform/gl/gl_objects.hpp"
#include "radio/radio_map_settings.hpp"
#include "radio/ray_paths.hpp"
#include "render/scene_meshes.hpp"
#include "render/scene_section.hpp"

namespace pelk {

struct Renderer;

struct SceneSlice;  // render/scene_overlays.hpp

// The display settings a scene frame reads (a render-side copy of the view settings, with the
// process-wide coverage palette).
struct SceneRenderView {
  SceneMeshView mesh;  // wall appearance, field display, probes
  bool architecturalVolume = false;
  float volumeWaveSpacing = 2.0f;  // m
  float architecturalOpacity = 0.6f;
  int32_t architecturalDetail = 1;  // 0 low .. 3 very high
  bool radioMap = false;
  RadioMapSettings radioMapSettings;
  bool fieldRaised = false;  // the field settings' raised surface and its relief
  float fieldRelief = 0.35f;
  bool heightSlice = false;
  float sliceHeight = 1.2f;
  int32_t scenePalette = 0;
  bool materials = true;
  int32_t style = 0;
  float depth = 0.65f;
  bool ambient = true;
  bool visible = true;
  bool clean = false;
  bool inspect = false;
  bool reflected = true;
  bool direct = true;
  int32_t pathLimit = 3;
  float minimumPathDbm = -95.0f;
  float coverageLowDbm = -95.0f;
  float coverageHighDbm = -30.0f;
  SceneSection section = SceneSection::off;
  float sectionPosition = 0.5f;
  int32_t coveragePalette = 0;
  // The wave particles and sprites.
  bool bands = true;
  bool contacts = true;
  bool isolate = false;
  int32_t density = 2;
  float particleSize = 0.5f;
  float verticalSpacing = 0.15f;  // m
  float trailNs = 3.0f;
  float pulseIntervalNs = 0.0f;
};

// Draws the 2D wave field as a surface into the bound target and depth, given the scene constants
// buffer, the linear sampler and the current receiver's height.
using SceneFieldSurface = std::function<void(const GlBuffer&, const GlSampler&, float)>;

struct SceneRenderInputs {
  int32_t width = 0;  // view size in pixels
  int32_t height = 0;
  bool showCoverage = false;
  bool showFurniture = true;
  bool showWalls = true;
  bool waveVisualsAllowed = true;
  float pulseTimeNs = 0.0f;
  std::optional<RadioPath> selectedPath;
  bool animateAllPaths = false;
  SceneRenderView view;
  SceneFieldSurface field;            // empty: no 2D field
  const SceneSlice* slice = nullptr;  // a combined-field slice
  std::optional<PlanPoint> walker;
  bool liveVolumeView = false;
  double timelineTime = -1.0;  // s; negative: the live fades on the steady clock
};

// The display modes of a frame, decided before any work.
struct SceneFrameModes {
  bool radioMap = false;
  bool architectural = false;
  bool coverage = false;
  bool wavesAllowed = false;
  bool fieldSurface = false;
  bool clean = false;
  bool wavesVisible = false;
};

SceneFrameModes sceneFrameModes(const SceneRenderView& view, bool showCoverage,
                                bool waveVisualsAllowed, bool fieldGiven, bool sliceGiven);

// Keeps the scene texture as the last render left it under `key` (not 0), which names what it
// shows.
void keepSceneImage(Renderer& renderer, uint64_t key);
// Puts the image kept under `key` back into the scene texture, over whatever was drawn over it
// since; false (nothing done) when none is kept under that key, or the kept image or the scene
// depth it was drawn with was written since.
bool restoreSceneImage(Renderer& renderer, uint64_t key);

// Counts the renderer keeps of its scene frames.
struct SceneStatistics {
  std::uint64_t rebuilds = 0;
  std::uint64_t architecturalCacheBuilds = 0;
  std::uint64_t architecturalCells = 0;
  // Reset by every frame.
  std::int32_t availableSliceSamples = 0;
  std::int32_t missingSliceSamples = 0;
  std::int32_t energyFlowArrows = 0;
};

// The 64-bit FNV-1a hash of every input of the static geometry, from the project's wall geometry
// hash. `perWallLowering` hashes each wall's lowering decision instead of the camera angles (the
// static geometry lives in its own buffer).
uint64_t sceneChangeHash(const Project& project, const SceneMeshView& view, const SceneFrame& frame,
                         std::string_view sliceEmitterId, bool perWallLowering);

// The point the camera orbits: the centre of the coverage bounds at 0.4 m, or of the slice box,
// moved by the pan.
glm::vec3 sceneOrbitTarget(const std::array<float, 4>& bounds, const SceneSlice* slice,
                           glm::vec3 pan);

}  // namespace pelk
