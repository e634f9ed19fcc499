/*
 * Creates the GL objects that frames draw with, keeps the back buffer and the scene targets at the
 * right size, and drops state when the engine or the project changes. Renderer::initialize comes
 * first, since it sets the context and the engine that the later steps read. The creation helpers
 * empty the old object, make the new one and hand the pending GL error to Renderer::check under a
 * label, so a failure throws at the step that caused it. The reset functions share the field
 * steppers and the architectural cache state, which have to change together.
 */
#include "render/renderer.hpp"

#include <algorithm>
#include <cmath>

#include "platform/sysinfo.hpp"
#include "render/wave_particle_pass.hpp"

namespace pelk {

void Renderer::check(std::string_view label) { check(takeGlError(), label); }

void createConstantBuffer(Renderer& renderer, std::size_t bytes, GlBuffer& target) {
  // Emptying the target first means the old and the new buffer do not take memory together, and a
  // creation that throws leaves an empty target instead of a stale one.
  target = GlBuffer{};
  target = createGlBuffer(bytes);
  renderer.check("Create buffer");
}

void createStructuredBuffer(Renderer& renderer, GlBuffer& target, std::size_t stride,
                            std::size_t count) {
  target = GlBuffer{};
  target = createGlBuffer(stride * count);
  renderer.check("Create structured buffer");
  renderer.check("Create buffer view");
}

void createColourTarget(Renderer& renderer, int width, int height, GlTexture& texture,
                        GlFramebuffer& target, std::string_view textureLabel,
                        std::string_view targetLabel, const GlTexture* depth) {
  // The framebuffer goes before the texture it draws into. A caller's depth texture is only
  // attached, not made here, so it must exist already.
  target = {};
  texture = {};
  texture = createGlTexture2d(width, height, GlFormat::rgba8);
  renderer.check(textureLabel);
  target = createGlFramebuffer(&texture, depth);
  renderer.check(targetLabel);
}

void Renderer::initialize(GlContext& device) {
  // The pointer stays null until the context is current, so a throw in between leaves
  // resizeBackBuffer with nothing to do.
  context = nullptr;
  makeGlContextCurrent(device);
  context = &device;
  check("Create hardware graphics device");
  adapterName = device.info.renderer;
  const ComputeEngineChoice choice =
      chooseComputeEngine(adapterName, environmentValue("PELK_COMPUTE"));
  computeEngine = choice.engine;
  computeEngineReason = choice.reason;
  scenePassChoice = chooseScenePasses(adapterName, environmentValue("PELK_RENDER"));
  resizeBackBuffer();

  sceneInput = createGlVertexArray(kSceneVertexAttributes);
  check("Create input layout");
  emptyInput = createGlVertexArray({});
  check("Create input layout");

  createConstantBuffer(*this, 48, particleConstants);
  createConstantBuffer(*this, 32, passConstants);
  reserveParticleStorage(0);

  using Factor = GlBlendState::Factor;
  // Colour is source + destination x (1 - source): 0.5 over 0.5 gives 0.75, so overlapping
  // particles brighten towards 1 without passing it.
  particleBlend = {true, Factor::one, Factor::oneMinusSourceColour, Factor::one,
                   Factor::oneMinusSourceAlpha};
  // Premultiplied-alpha compositing.
  wallFadeBlend = {true, Factor::one, Factor::oneMinusSourceAlpha, Factor::one,
                   Factor::oneMinusSourceAlpha};
  // Particles are tested against the scene's depth but do not write their own, so walls hide them
  // while they do not hide each other.
  particleDepth = {true, false, GlCompare::lessEqual};

  createConstantBuffer(*this, 176, propagationConstants);
  createConstantBuffer(*this, 128, sceneConstants);
  // One float per wall number.
  createConstantBuffer(*this, 2048, wallConstants);
  reserveSceneVertices(0);

  // Both tables run parallel to sceneRecords and need an entry for each of its elements; entry 2,
  // for example, makes a buffer of 32 x 1024 = 32768 bytes.
  const std::size_t strides[] = {48, 32, 32, 48};
  const std::size_t counts[] = {128, 128, 1024, 256};
  for (std::size_t i = 0; i < sceneRecords.size(); ++i) {
    createStructuredBuffer(*this, sceneRecords[i], strides[i], counts[i]);
  }

  linearSampler = createGlLinearClampSampler();
  check("Create sampler");
  rasterizer = {false, true, true, false};
  check("Create rasterizer");
  depthState = {true, true, GlCompare::less};
  check("Create depth state");

  // Needs the context and the engine chosen above, because attaching passes both on.
  resetFields();

  // A hardware device builds the kernels while the interface starts, so that their first use
  // waits for nothing (where the driver cannot build them in the background, they are built
  // here, before the first frame).
  if (computeEngine == ComputeEngine::gpu) {
    startCoverageKernels();
    startRadioMapKernels();
    startWaveParticleKernel(*this);
  }
}

std::string Renderer::deviceReport() const {
  return computeEngineReport(adapterName, computeEngine, computeEngineReason,
                             sharedWorkerPoolSize()) +
         scenePassReport(scenePassChoice);
}

void Renderer::resetFields() {
  // Whole new steppers replace the old ones, so no field state carries over. They take the workers
  // pointer as it is now; a later change of it does not reach them by itself.
  field = FieldStepper{};
  comparisonField = FieldStepper{};
  field.attach(context, computeEngine);
  comparisonField.attach(context, computeEngine);
  field.workers = comparisonField.workers = workers;
}

void Renderer::setComputeEngine(ComputeEngine engine) {
  // Set before resetFields, which attaches the new steppers with this value.
  computeEngine = engine;
  resetFields();
  coverage.cpuGeneration.advance();
  coverage.refinement.reset();
  coverage.cpuField = {};
  resetRadioMap();
  // The cache kernels or the CPU's records fill the cache again for the new engine.
  architecturalCacheIdentity.clear();
  architecturalCacheValid = {};
  architecturalCpu.generation.advance();
  architecturalCpu.pending.reset();
}

void sceneTargetSize(int viewWidth, int viewHeight, int& width, int& height) {
  const double w = std::max(viewWidth, 1);
  const double h = std::max(viewHeight, 1);
  // The factor is capped at 1, so views are only ever reduced. A 5120 x 1440 view gives min(1,
  // 0.5, 1) = 0.5 and a target of 2560 x 720.
  const double s = std::min({1.0, kMaxSceneTargetWidth / w, kMaxSceneTargetHeight / h});
  // std::lround rounds halves away from zero.
  width = std::max(1, int(std::lround(s * w)));
  // A very flat view can round to nothing: 10000 x 1 scales by 0.256, which rounds to 0 and is
  // raised to 1.
  height = std::max(1, int(std::lround(s * h)));
}

void Renderer::createSceneTargets(int viewWidth, int viewHeight) {
  int w = 0;
  int h = 0;
  sceneTargetSize(viewWidth, viewHeight, w, h);
  // The comparison uses the reduced size, so views of 3840 x 2160 and 5120 x 2880 share the same
  // 2560 x 1440 targets.
  if (w == sceneTargetWidth && h == sceneTargetHeight && sceneTexture && sceneTarget &&
      sceneDepth && baseSceneTexture && baseSceneTarget && antialiasTarget &&
      antialiasDepthTarget && sceneColourTarget) {
    return;
  }
  // A failure part-way leaves the size at zero, so the next call rebuilds every target.
  sceneTargetWidth = 0;
  sceneTargetHeight = 0;
  // The depth texture comes first: a GL framebuffer is made with its attachments.
  sceneTarget = {};
  sceneColourTarget = {};
  baseSceneTarget = {};
  antialiasDepthTarget = {};
  // The framebuffers that attach this texture have been released above, so none is left holding
  // the old depth.
  sceneDepth = {};
  sceneDepth = createGlTexture2d(w, h, GlFormat::depth32f);
  check("Create scene depth");
  createColourTarget(*this, w, h, sceneTexture, sceneTarget, "Create scene target",
                     "Create scene RTV", &sceneDepth);
  createColourTarget(*this, w, h, baseSceneTexture, baseSceneTarget, "Base scene", "Base target",
                     &sceneDepth);
  createColourTarget(*this, w, h, antialiasTexture, antialiasTarget, "Antialias scene",
                     "Antialias target");
  antialiasDepthTarget = createGlFramebuffer(&antialiasTexture, &sceneDepth);
  check("Antialias target");
  // The full-screen passes draw into the scene texture while they read the depth.
  sceneColourTarget = createGlFramebuffer(&sceneTexture, nullptr);
  check("Create scene RTV");

  sceneTargetWidth = w;
  sceneTargetHeight = h;
}

void Renderer::clearBackBuffer(std::span<const PixelRect> within) {
  bindGlFramebuffer(backBufferTarget);
  const auto& c = kBackBufferClearColour;
  // An empty list means the whole buffer, not nothing, so a caller with no rectangles to repaint
  // must skip the call.
  if (within.empty()) clearGlColour(c[0], c[1], c[2], c[3]);
  for (const PixelRect& part : within)
    clearGlColourIn(part.x, part.y, part.width, part.height, c[0], c[1], c[2], c[3]);
}

void Renderer::present() {
  if (hasGlWindow(*context)) {
    int width = 0;
    int height = 0;
    glDrawableSize(*context, width, height);
    // The blit goes to the window's own framebuffer, so no offscreen one may stay bound.
    unbindGlFramebuffer();
    blitGlFramebufferToWindow(backBufferTarget, width, height);
    swapGlWindow(*context);
  } else {
    // Without a window no swap submits the queued commands, so they are flushed here.
    flushGl();
  }
  check("Present frame");
}

void Renderer::resizeBackBuffer() {
  if (!context) return;
  int width = 0;
  int height = 0;
  glDrawableSize(*context, width, height);
  // The framebuffer about to be replaced may be the bound one.
  unbindGlFramebuffer();
  // A window without area still gets a 1 x 1 buffer, as a zero-sized attachment would make the
  // framebuffer incomplete.
  createColourTarget(*this, std::max(width, 1), std::max(height, 1), backBuffer, backBufferTarget,
                     "Resize backbuffer", "Create backbuffer view");
}

void Renderer::resetProjectResources() {
  resetFields();
  liveFades.clear();
  timelineFades.clear();
  resetRadioMap();
  releaseRadioMapVolume();
  // The CPU engine's records belong to the old project: its volume is not shown over the new one.
  architecturalCpu.generation.advance();
  architecturalCpu.pending.reset();
  architecturalCpu.records = {};
  architecturalCpu.cells = 0;
  architecturalCpu.identity.clear();
  // Without adaptive budgets the buffers and their capacities stay for the next project; with them
  // all of it is released below.
  if (!adaptiveBudgets()) return;
  // The vertex array lets go of its buffer before the buffer is released.
  clearGlVertexBuffer(sceneInput);
  sceneVertices = {};
  particleStorage = {};
  staticVertices = {};
  // Each capacity returns to zero with its buffer; a leftover value would claim room that no
  // longer exists.
  staticVertexCapacity = 0;
  architecturalCache = {};
  vertexCapacity = 0;
  particleCapacity = 0;
  architecturalCapacity = 0;
  architecturalCacheValid = {};
  architecturalCacheIdentity.clear();
  geometryHash = 0;
  staticVertexCache.clear();
}

}  // namespace pelk
