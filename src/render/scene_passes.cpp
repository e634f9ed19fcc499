#include "render/scene_passes.hpp"

#include <utility>
#include <vector>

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
  if (regions.staticCount > 0) {
    setGlVertexBuffer(r.sceneInput, r.staticVertices, sizeof(SceneVertex));
    drawGlTriangles(0, regions.staticCount);
    setGlVertexBuffer(r.sceneInput, r.sceneVertices, sizeof(SceneVertex));
  }
  if (regions.opaqueEnd > 0) drawGlTriangles(0, regions.opaqueEnd);
}

void drawOpaqueArchitecture(Renderer& r, const SceneFrameDraw& frame) {
  updateGlBuffer(r.wallConstants, 0, sizeof frame.fades.levels, frame.fades.levels.data());
  uploadSceneConstants(r, frame.constants);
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
  bindGlFramebuffer(r.sceneTarget);
  applyGlDepth(r.particleDepth);
  applyGlRaster(r.rasterizer);
  applyGlBlend(r.wallFadeBlend);
  const GlBuffer& pieces = r.renderStages[4] ? r.staticVertices : r.sceneVertices;
  bindSceneDraw(r, pieces);
  SceneConstants constants = frame.constants;
  constants.passMode = 2.0f;
  uploadSceneConstants(r, constants);
  setGlVertexBuffer(r.sceneInput, r.sceneVertices, sizeof(SceneVertex));
  drawSolidGeometry(r, frame.regions);
  setGlVertexBuffer(r.sceneInput, pieces, sizeof(SceneVertex));
  constants.passMode = 1.0f;
  uploadSceneConstants(r, constants);
  if (active) {
    for (int32_t index : r.wallDrawOrder) {
      const WallPieceRange& range = r.wallPieces[size_t(index)];
      if (drawsFadingPiece(frame.fades, range)) drawGlTriangles(range.firstVertex, range.vertexCount);
    }
  }
  constants.passMode = 0.0f;
  uploadSceneConstants(r, constants);
  applyGlBlend({});
}

}  // namespace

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
  std::swap(r.sceneTarget, r.antialiasDepthTarget);
  std::swap(r.sceneColourTarget, r.antialiasTarget);
}

void drawScenePasses(Renderer& r, const SceneFrameDraw& frame) {
  const auto& on = r.scenePasses;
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
  bindGlFramebuffer(r.sceneTarget);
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
}

}  // namespace pelk
