/*
 * Draws a scene frame as a chain of GL passes that hand their results on through textures and
 * buffers held in the Renderer. The opaque architecture goes into a base image, ambient shading or
 * a plain copy carries it into the scene texture, and the later passes draw over that before
 * antialiasing filters the whole. Two caches save work: a digest lets unchanged architecture be
 * copied back, and a key does the same for a whole scene image. Both compare texture content
 * versions, so a draw into a tracked texture makes the cached image unusable.
 */
#include "render/scene_passes.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "model/fnv_hash.hpp"
#include "render/embedded_shaders.hpp"

// Bindings of the passes: uniform blocks 0 scene constants (scene.glsl) or pass constants
// (ambient.glsl, scene_antialias.glsl), 1 wall fades; texture units 0 coverage field, base colour
// or scene colour, 1 scene depth. Framebuffer writes are read by later draws without a barrier:
// GL orders them itself.

namespace pelk {
namespace {

constexpr float kBaseClearColour[4] = {0.075f, 0.09f, 0.12f, 1.0f};
constexpr unsigned kColourUnit = 0;
constexpr unsigned kDepthUnit = 1;

GlProgram makeProgram(Renderer& r, std::string_view file, std::string_view vertexEntry,
                      std::string_view pixelFile, std::string_view pixelEntry,
                      std::string_view vertexLabel, std::string_view pixelLabel) {
  const std::vector<std::uint8_t> vs = loadEmbeddedShader(file, vertexEntry, "vs_5_0");
  const std::vector<std::uint8_t> ps = loadEmbeddedShader(pixelFile, pixelEntry, "ps_5_0");
  const GlShaderCode stages[] = {{GlStage::vertex, vs}, {GlStage::fragment, ps}};
  GlProgram program = createGlProgram(stages);
  if (!vertexLabel.empty()) r.check(vertexLabel);
  r.check(pixelLabel);
  return program;
}

void uploadSceneConstants(Renderer& r, const SceneConstants& constants) {
  updateGlBuffer(r.sceneConstants, 0, sizeof constants, &constants);
}

// The scene program reading `vertices`, with its constants and the coverage field.
void bindSceneDraw(Renderer& r, const GlBuffer& vertices) {
  setGlVertexBuffer(r.sceneInput, vertices, sizeof(SceneVertex));
  bindGlVertexArray(r.sceneInput);
  useGlProgram(r.sceneProgram);
  bindGlUniformBuffer(kSceneConstantsBinding, r.sceneConstants);
  bindGlUniformBuffer(kWallFadesBinding, r.wallConstants);
  bindGlTexture(kColourUnit, r.coverage.powerField);
  bindGlSampler(kColourUnit, r.linearSampler);
}

// The static vertices from their own buffer, then the opaque region of the frame's list.
void drawSolidGeometry(Renderer& r, const SceneDrawRegions& regions) {
  // Static vertices count from 0 in their own buffer, whereas the region offsets index the frame's
  // buffer. That buffer is therefore put back before returning, or the caller's line draws would
  // read the wrong vertices.
  if (regions.staticCount > 0) {
    setGlVertexBuffer(r.sceneInput, r.staticVertices, sizeof(SceneVertex));
    drawGlTriangles(0, regions.staticCount);
    setGlVertexBuffer(r.sceneInput, r.sceneVertices, sizeof(SceneVertex));
  }
  if (regions.opaqueEnd > 0) drawGlTriangles(0, regions.opaqueEnd);
}

void drawOpaqueArchitecture(Renderer& r, const SceneFrameDraw& frame) {
  // Fades and constants are uploaded before the pass switch is tested, because the wave and
  // translucent passes read the same buffers even when this pass is off.
  updateGlBuffer(r.wallConstants, 0, sizeof frame.fades.levels, frame.fades.levels.data());
  uploadSceneConstants(r, frame.constants);
  // Sampling a texture while rendering into it is undefined in GL, so the unit is emptied before
  // the base target is bound.
  unbindGlTexture(kColourUnit);
  bindGlFramebuffer(r.baseSceneTarget);
  clearGlColour(kBaseClearColour[0], kBaseClearColour[1], kBaseClearColour[2],
                kBaseClearColour[3]);
  clearGlDepth(1.0f);
  if (!r.scenePasses[kOpaqueArchitecturePass]) return;
  setGlViewport(0, 0, r.sceneTargetWidth, r.sceneTargetHeight);
  applyGlRaster(r.rasterizer);
  applyGlDepth(r.depthState);
  applyGlBlend({});
  bindSceneDraw(r, r.sceneVertices);
  const SceneDrawRegions& g = frame.regions;
  drawSolidGeometry(r, g);
  if (g.firstLinesEnd > g.opaqueEnd) drawGlLines(g.opaqueEnd, g.firstLinesEnd - g.opaqueEnd);
}

// The caller binds the target and the input textures first. No vertex buffer is set here, so the
// vertex shader has to produce the three corners itself. Depth, blend, program and vertex array
// are all replaced, which is why later passes set their own again.
void drawFullScreenTriangle(Renderer& r, const GlProgram& program, const PassConstants& pass) {
  updateGlBuffer(r.passConstants, 0, sizeof pass, &pass);
  bindGlUniformBuffer(kPassConstantsBinding, r.passConstants);
  applyGlDepth({});
  applyGlBlend({});
  applyGlRaster(r.rasterizer);
  bindGlVertexArray(r.emptyInput);
  useGlProgram(program);
  drawGlTriangles(0, 3);
}

void drawWaveVisuals(Renderer& r, const SceneFrameDraw& frame) {
  if (frame.field) (*frame.field)(r.sceneConstants, r.linearSampler, frame.receiverHeight);
  const SceneDrawRegions& g = frame.regions;
  if (g.sliceEnd > g.firstLinesEnd || g.secondLinesEnd > g.sliceEnd) {
    applyGlDepth(r.particleDepth);
    applyGlBlend({});
    applyGlRaster(r.rasterizer);
    bindSceneDraw(r, r.sceneVertices);
    if (g.sliceEnd > g.firstLinesEnd) drawGlTriangles(g.firstLinesEnd, g.sliceEnd - g.firstLinesEnd);
    if (g.secondLinesEnd > g.sliceEnd) drawGlLines(g.sliceEnd, g.secondLinesEnd - g.sliceEnd);
  }
  if (frame.particles) drawWaveSprites(r, *frame.particles);
}

void drawTranslucentArchitecture(Renderer& r, const SceneFrameDraw& frame) {
  const bool active = frame.fades.active;
  if (active) sortWallPieces(r.wallDrawOrder, r.wallPieces, r.camera.yaw);
  // Bound again because the radio volume pass composites into sceneColourTarget.
  bindGlFramebuffer(r.sceneTarget);
  applyGlDepth(r.particleDepth);
  applyGlRaster(r.rasterizer);
  applyGlBlend(r.wallFadeBlend);
  // Wall piece ranges count from the start of the static vertices. These have their own buffer
  // when stage 4 is on and otherwise stand at the head of the frame's list, so the same ranges
  // work on either buffer.
  const GlBuffer& pieces = r.renderStages[4] ? r.staticVertices : r.sceneVertices;
  bindSceneDraw(r, pieces);
  SceneConstants constants = frame.constants;
  constants.passMode = passConstant(SceneSurfaces::glass);
  uploadSceneConstants(r, constants);
  setGlVertexBuffer(r.sceneInput, r.sceneVertices, sizeof(SceneVertex));
  // The glass draw sends the whole solid geometry again and relies on passMode to pick the
  // surfaces. Its offsets need the frame's buffer, hence the switch before it and the switch back
  // for the wall pieces.
  drawSolidGeometry(r, frame.regions);
  setGlVertexBuffer(r.sceneInput, pieces, sizeof(SceneVertex));
  constants.passMode = passConstant(SceneSurfaces::fadingWalls);
  uploadSceneConstants(r, constants);
  if (active) {
    for (int32_t index : r.wallDrawOrder) {
      const WallPieceRange& range = r.wallPieces[size_t(index)];
      if (drawsFadingPiece(frame.fades, range)) drawGlTriangles(range.firstVertex, range.vertexCount);
    }
  }
  // The buffer is left in opaque mode because a frame that reuses the kept architecture uploads no
  // constants before its wave visuals draw with them.
  constants.passMode = passConstant(SceneSurfaces::opaque);
  uploadSceneConstants(r, constants);
  applyGlBlend({});
}

// A digest of everything the opaque architecture and ambient passes draw with: the target, the
// static geometry and the frame's opaque overlays, the constants, the wall fades and the
// coverage they colour the floor with.
uint64_t architectureDigest(const Renderer& r, const SceneFrameDraw& frame) {
  uint64_t h = kFnvOffsetBasis;
  // Bytes are hashed as they lie in memory, so a new field in the constants is covered at once,
  // but other state the two passes come to depend on must be added here by hand.
  auto add = [&](const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) h = fnv1aStep(h, p[i]);
  };
  const SceneDrawRegions& g = frame.regions;
  // Static vertices at the head of the frame's list are skipped, since geometryHash stands for
  // them. With 300 of them and firstLinesEnd at 340, just the last 40 vertices are hashed.
  const size_t staticInFrame = r.renderStages[4] ? 0 : r.staticVertexCache.size();
  const size_t end = std::min(size_t(std::max(g.firstLinesEnd, 0)), r.frameVertices.size());
  if (end > staticInFrame)
    add(r.frameVertices.data() + staticInFrame, (end - staticInFrame) * sizeof(SceneVertex));
  const std::array<uint64_t, 9> words{
      r.geometryHash,
      uint64_t(r.renderStages[4]),
      uint64_t(r.sceneTargetWidth),
      uint64_t(r.sceneTargetHeight),
      uint64_t(r.scenePasses[kOpaqueArchitecturePass]) | uint64_t(r.scenePasses[kAmbientShadingPass]) << 1,
      uint64_t(g.staticCount),
      uint64_t(g.opaqueEnd) << 32 | uint64_t(uint32_t(g.firstLinesEnd)),
      glTextureContentVersion(r.coverage.powerField.handle.name),
      r.staticVertices ? uint64_t(r.staticVertices.handle.name) : 0};
  add(words.data(), sizeof words);
  add(&frame.constants, sizeof frame.constants);
  add(&frame.pass, sizeof frame.pass);
  add(frame.fades.levels.data(), sizeof frame.fades.levels);
  // Zero is reserved for "no digest", so a real hash of zero becomes 1.
  return h != 0 ? h : 1;
}

std::array<uint64_t, 3> architectureVersions(const Renderer& r) {
  return {glTextureContentVersion(r.baseSceneTexture.handle.name),
          glTextureContentVersion(r.sceneDepth.handle.name),
          glTextureContentVersion(r.keptArchitecture.colour.handle.name)};
}

// The opaque architecture and its ambient shading into the scene texture, or what the last frames
// drew of them when they would draw it again and nothing else drew into their textures since.
void drawArchitecture(Renderer& r, const SceneFrameDraw& frame) {
  const auto& on = r.scenePasses;
  Renderer::KeptArchitecture& kept = r.keptArchitecture;
  const uint64_t digest = r.keepStillArchitecture ? architectureDigest(r, frame) : 0;
  // Only colour is copied back. The later passes also need the depth of that architecture, so its
  // content version must be unchanged as well.
  if (digest != 0 && digest == kept.digest && kept.versions == architectureVersions(r)) {
    copyGlTexture(kept.colour, r.sceneTexture);
    return;
  }
  {
    // The base target and depth are cleared even with the pass off, so later passes read a
    // defined frame.
    GpuProfiler* profiler = on[kOpaqueArchitecturePass] ? &r.profiler : nullptr;
    GpuPassScope scope(profiler, kOpaqueArchitecturePass);
    drawOpaqueArchitecture(r, frame);
  }
  if (on[kAmbientShadingPass]) {
    GpuPassScope scope(&r.profiler, kAmbientShadingPass);
    drawAmbientShading(r, frame.pass);
  } else {
    copyGlTexture(r.baseSceneTexture, r.sceneTexture);
  }
  // For a still view, the first frame draws and sets seen, the second draws and fills the copy,
  // and the third just copies. A changed digest clears the kept one here, so coming back to the
  // earlier view takes two full draws again.
  kept.digest = 0;
  // Kept once the same architecture comes twice in a row: a moving camera copies nothing.
  if (digest != 0 && digest == kept.seen) {
    if (!kept.colour || kept.colour.width != r.sceneTargetWidth ||
        kept.colour.height != r.sceneTargetHeight) {
      kept.colour = createGlTexture2d(r.sceneTargetWidth, r.sceneTargetHeight, GlFormat::rgba8);
    }
    copyGlTexture(r.sceneTexture, kept.colour);
    kept.digest = digest;
  }
  kept.seen = digest;
}

}  // namespace

void keepSceneImage(Renderer& r, uint64_t key) {
  Renderer::KeptScene& kept = r.keptScene;
  if (!kept.colour || kept.colour.width != r.sceneTargetWidth ||
      kept.colour.height != r.sceneTargetHeight) {
    kept.colour = {};
    kept.colour = createGlTexture2d(r.sceneTargetWidth, r.sceneTargetHeight, GlFormat::rgba8);
  }
  copyGlTexture(r.sceneTexture, kept.colour);
  kept.key = key;
  // Versions are read after the copy, because the copy itself changes the content of kept.colour.
  kept.versions = {glTextureContentVersion(kept.colour.handle.name),
                   glTextureContentVersion(r.sceneDepth.handle.name)};
}

// Restores colour alone, so the scene depth must still be the one present when the image was kept.
// Key 0 never matches, and on false the scene texture is untouched and the caller has to draw the
// frame.
bool restoreSceneImage(Renderer& r, uint64_t key) {
  const Renderer::KeptScene& kept = r.keptScene;
  if (key == 0 || kept.key != key || !kept.colour || !r.sceneTexture ||
      kept.colour.width != r.sceneTexture.width || kept.colour.height != r.sceneTexture.height)
    return false;
  const std::array<uint64_t, 2> versions{glTextureContentVersion(kept.colour.handle.name),
                                         glTextureContentVersion(r.sceneDepth.handle.name)};
  if (versions != kept.versions) return false;
  copyGlTexture(kept.colour, r.sceneTexture);
  return true;
}

void createScenePrograms(Renderer& r) {
  if (!r.sceneProgram) {
    r.sceneProgram = makeProgram(r, "shaders/scene.glsl", "VS", "shaders/scene.glsl", "PS",
                                 "Create vertex shader", "Create pixel shader");
  }
  if (!r.ambientProgram) {
    r.ambientProgram = makeProgram(r, "shaders/ambient.glsl", "VS", "shaders/ambient.glsl", "PS",
                                   "Ambient vertex shader", "Ambient pixel shader");
  }
  if (!r.antialiasProgram) {
    r.antialiasProgram = makeProgram(r, "shaders/ambient.glsl", "VS",
                                     "shaders/scene_antialias.glsl", "PS", "",
                                     "Scene antialias shader");
  }
}

void drawAmbientShading(Renderer& r, const PassConstants& pass) {
  // Depth is sampled in this pass, so it draws into the colour target instead of sceneTarget,
  // which the depth-tested passes use. Both textures are unbound afterwards because later draws
  // render into them.
  bindGlFramebuffer(r.sceneColourTarget);
  bindGlTexture(kColourUnit, r.baseSceneTexture);
  bindGlTexture(kDepthUnit, r.sceneDepth);
  drawFullScreenTriangle(r, r.ambientProgram, pass);
  unbindGlTexture(kColourUnit);
  unbindGlTexture(kDepthUnit);
}

void drawAntialiasing(Renderer& r, const PassConstants& pass) {
  bindGlFramebuffer(r.antialiasTarget);
  bindGlTexture(kColourUnit, r.sceneTexture);
  bindGlSampler(kColourUnit, r.linearSampler);
  drawFullScreenTriangle(r, r.antialiasProgram, pass);
  unbindGlTexture(kColourUnit);
  unbindGlFramebuffer();
  // The filtered image becomes the scene texture; the old one takes the next frame's filter.
  std::swap(r.sceneTexture, r.antialiasTexture);
  // The targets must be swapped together with the textures: a framebuffer stays attached to its
  // own texture, so swapping the textures alone would send the next draws into the wrong image.
  std::swap(r.sceneTarget, r.antialiasDepthTarget);
  std::swap(r.sceneColourTarget, r.antialiasTarget);
}

void drawScenePasses(Renderer& r, const SceneFrameDraw& frame) {
  const auto& on = r.scenePasses;
  drawArchitecture(r, frame);
  bindGlFramebuffer(r.sceneTarget);
  // The field surface is drawn before drawWaveVisuals sets any state of its own, so target and
  // depth state have to be ready here.
  applyGlDepth(r.particleDepth);
  if (on[kWaveVisualsPass]) {
    GpuPassScope scope(&r.profiler, kWaveVisualsPass);
    drawWaveVisuals(r, frame);
  }
  if (on[kRadioVolumePass]) {
    GpuPassScope scope(&r.profiler, kRadioVolumePass);
    if (frame.radioMap)
      r.compositeRadioMap(frame.radioMapView, r.sceneColourTarget, r.sceneDepth,
                          radioMapLayerBlock(r.sceneTargetWidth, r.sceneTargetHeight,
                                             r.scenePassChoice.passes == ScenePasses::reduced));
  }
  if (on[kTranslucentArchitecturePass]) {
    GpuPassScope scope(&r.profiler, kTranslucentArchitecturePass);
    drawTranslucentArchitecture(r, frame);
  }
  if (on[kAntialiasingPass]) {
    GpuPassScope scope(&r.profiler, kAntialiasingPass);
    drawAntialiasing(r, frame.pass);
  }
  unbindGlFramebuffer();
  // Recorded after the last pass, so that the next frame's comparison notices just what was drawn
  // into these textures between the two frames.
  r.keptArchitecture.versions = architectureVersions(r);
}

}  // namespace pelk
