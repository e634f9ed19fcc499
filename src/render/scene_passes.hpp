#pragma once
// The GPU passes of a scene frame after its vertex lists are uploaded.
#include <cstdint>

#include "render/renderer.hpp"
#include "render/scene_constants.hpp"
#include "render/translucent_walls.hpp"
#include "render/wave_particle_pass.hpp"

namespace pelk {

// Vertex regions of the frame: s static vertices in their own buffer, and in the scene vertex
// buffer opaque triangles [0, o), lines [o, l), slice triangles [l, q), lines [q, t).
struct SceneDrawRegions {
  int32_t staticCount = 0;
  int32_t opaqueEnd = 0;
  int32_t firstLinesEnd = 0;
  int32_t sliceEnd = 0;
  int32_t secondLinesEnd = 0;
};

// What the passes take from the frame besides the renderer's own state.
struct SceneFrameDraw {
  SceneDrawRegions regions;
  SceneConstants constants;
  PassConstants pass;
  WallFadeTable fades;
  bool radioMap = false;
  RadioMapView radioMapView;
  const SceneFieldSurface* field = nullptr;  // drawn when given
  float receiverHeight = 0.0f;
  const WaveParticleFrame* particles = nullptr;  // the sprites, drawn when given
};

// The scene, ambient and antialias programs, made once ("Create vertex shader", "Create pixel
// shader", "Ambient vertex shader", "Ambient pixel shader", "Scene antialias shader").
void createScenePrograms(Renderer& renderer);

// The six draw passes from "opaque_architecture" to "antialiasing", each in its profiler scope
// unless switched off; the result is in the scene texture.
void drawScenePasses(Renderer& renderer, const SceneFrameDraw& frame);

// The full-screen passes on their own, for a frame whose base colour and depth are in place.
void drawAmbientShading(Renderer& renderer, const PassConstants& pass);
void drawAntialiasing(Renderer& renderer, const PassConstants& pass);

}  // namespace pelk
