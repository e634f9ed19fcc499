#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/project.hpp"
#include "platform/gl/gl_context.hpp"
#include "platform/gl/gl_objects.hpp"
#include "render/architectural_volume.hpp"
#include "render/compute_engine.hpp"
#include "render/coverage_slice.hpp"
#include "render/field_stepper.hpp"
#include "render/frame_pixels.hpp"
#include "render/gpu_profiler.hpp"
#include "render/imgui_renderer.hpp"
#include "render/orbit_camera.hpp"
#include "render/radio_map_gpu.hpp"
#include "render/scene_render.hpp"
#include "render/scene_vertex.hpp"
#include "render/wall_fades.hpp"
#include "render/wave_particles.hpp"

namespace pelk {

// Scene targets never exceed this size; larger views render reduced with their aspect kept.
constexpr int kMaxSceneTargetWidth = 2560;
constexpr int kMaxSceneTargetHeight = 1440;
constexpr std::array<float, 4> kBackBufferClearColour = {0.06f, 0.07f, 0.09f, 1.0f};

constexpr std::uint32_t kMinGpuCapacity = 256;
constexpr std::uint32_t kMaxSceneVertices = 500000;
constexpr std::uint32_t kMaxParticles = 589824;
constexpr std::uint32_t kMaxParticlesExtended = 655360;
constexpr std::uint32_t kMaxArchitecturalRecords = 131072;
constexpr std::size_t kParticleRecordBytes = 48;
constexpr std::size_t kArchitecturalRecordBytes = 80;

// The one GPU object of the process. The device is the GL context, which outlives the renderer
// and is current whenever it is used; the "swap chain" is an offscreen back-buffer texture that
// presenting blits to the window (headless runs have the back buffer and no window).
struct Renderer {
  GlContext* context = nullptr;
  GlTexture backBuffer;
  GlFramebuffer backBufferTarget;

  // Scene colour target with the scene depth; the depth texture is both the depth view and the
  // depth shader view.
  GlTexture sceneTexture;
  GlFramebuffer sceneTarget;
  GlTexture sceneDepth;

  GlVertexArray sceneInput;  // layout of SceneVertex
  GlBuffer propagationConstants;
  GlBuffer sceneConstants;
  GlBuffer sceneVertices;
  // Scene records bound at storage bindings 0, 1, 3 and 4 of the propagation, particle and
  // architectural kernels.
  std::array<GlBuffer, 4> sceneRecords;

  GlSampler linearSampler;
  GlRasterState rasterizer;
  GlDepthState depthState;

  std::string adapterName;
  // The engine of the coverage slice and the 3D radio map, chosen at initialize.
  ComputeEngine computeEngine = ComputeEngine::gpu;
  std::string computeEngineReason;
  // The scene's full-screen passes, chosen at initialize.
  ScenePassChoice scenePassChoice;
  // The adapter, the compute engine, the pool's threads and the scene passes, for the
  // diagnostics and the benchmarks.
  std::string deviceReport() const;
  // The CPU engine's threads: the shared pool unless set (tests and benchmarks choose one).
  WorkerPool* workers = nullptr;
  WorkerPool& workerPool() const { return workers ? *workers : sharedWorkerPool(); }
  std::array<float, 4> coverageBounds = {-1.0f, -1.0f, 11.0f, 9.0f};
  std::array<float, 16> viewProjection{};
  int coverageResolution = 256;
  int sceneTargetWidth = 0;
  int sceneTargetHeight = 0;

  // Stage > 0 ... stage > 4; the second switch turns adaptive buffer budgets on.
  std::array<bool, 5> renderStages = {true, true, true, true, true};
  std::uint64_t vertexBufferCreations = 0;
  std::uint64_t particleBufferCreations = 0;
  std::uint64_t architecturalBufferCreations = 0;
  std::uint64_t uploadedVertexBytes = 0;
  std::uint64_t uploadedStaticBytes = 0;

  std::string testFailureLabel;

  GlTexture exportTexture;
  GlFramebuffer exportTarget;
  // Draws the captions of video frames: the interface's atlas, a pipeline of its own.
  ImguiRenderer exportOverlay;

  std::uint32_t vertexCapacity = 0;
  std::uint32_t particleCapacity = 0;
  std::uint32_t architecturalCapacity = 0;
  GlBuffer staticVertices;
  std::uint32_t staticVertexCapacity = 0;

  GlBuffer particleStorage;
  GlBuffer particleConstants;
  GlBuffer passConstants;
  GlBuffer wallConstants;

  GlTexture baseSceneTexture;
  GlFramebuffer baseSceneTarget;  // with the scene depth
  // The antialias pass's output, and the same with the scene depth: the pass swaps them with the
  // scene texture and its targets, so that its result is the scene texture without a copy.
  GlTexture antialiasTexture;
  GlFramebuffer antialiasTarget;
  GlFramebuffer antialiasDepthTarget;

  GlBlendState particleBlend;
  GlBlendState wallFadeBlend;
  GlDepthState particleDepth;

  // Pixel-pack buffer reused while the read size stays the same.
  GlBuffer exportReadback;
  int exportReadbackWidth = 0;
  int exportReadbackHeight = 0;

  std::vector<SceneVertex> staticVertexCache;
  std::uint64_t geometryHash = 0;

  // The 3D scene render (scene_render.cpp, scene_passes.cpp). Its programs are made by the first
  // frame. The wall pieces and their draw order belong to the static vertex cache; the spare
  // record takes a rebuild so that a failed one leaves the cache as it was.
  GpuProfiler profiler;
  GlProgram sceneProgram;
  GlProgram ambientProgram;
  GlProgram antialiasProgram;
  GlFramebuffer sceneColourTarget;  // the scene texture without depth
  std::vector<WallPieceRange> wallPieces;
  std::vector<int32_t> wallDrawOrder;
  StaticSceneGeometry rebuildSpare;
  std::vector<SceneVertex> frameVertices;
  // The opaque architecture with its ambient shading as the last frames drew it, kept while they
  // would draw it the same (a field or particles moving over a still scene); the render-pass
  // profile turns this off to time every pass.
  struct KeptArchitecture {
    GlTexture colour;
    uint64_t digest = 0;  // of what `colour` shows, 0 for nothing kept
    uint64_t seen = 0;    // of the last frame's architecture
    std::array<uint64_t, 3> versions{};  // of the textures the passes left, at the frame's end
  } keptArchitecture;
  bool keepStillArchitecture = true;
  // The finished scene image under its caller's key, so that a live field over a still scene is
  // drawn again over the scene without the scene's passes (keepSceneImage, restoreSceneImage).
  struct KeptScene {
    GlTexture colour;
    uint64_t key = 0;                    // 0 for nothing kept
    std::array<uint64_t, 2> versions{};  // of `colour` and of the scene depth when kept
  } keptScene;
  SceneStatistics sceneStatistics;
  // One switch per profiler pass: a pass switched off does no work and takes no time sample.
  std::array<bool, kProfiledPasses> scenePasses = {true, true, true, true, true, true, true};
  // Draws the project into the scene texture; the view-projection becomes the frame's.
  void renderScene(const Project& project, const PlanGeometry& plan,
                   const SceneRenderInputs& inputs);
  // Switch k (1..5) on when stage >= k, releasing what a changed switch invalidates.
  void setRenderStage(unsigned stage);
  // Bytes of the scene vertex buffer, particle storage, architectural cache and static vertex
  // buffer, 0 for each that does not exist.
  std::array<std::uint64_t, 4> bufferMemory() const;

  // The wave particles (wave_particle_pass.cpp): the kernel, started at initialize on the GPU
  // engine and checked once built, the sprite programs, made when first needed, and the records of
  // one dispatch when the CPU makes them.
  GlProgram particleProgram;
  bool particleProgramChecked = false;
  GlProgram spriteProgram;
  std::vector<ParticleSprite> particleRecords;
  // Checks the fronts of source slot `source` that the last render left in the particle storage
  // against the path model, for the time, density, opacity and shown fronts that render used:
  // the direct front on the sphere of radius c t, each reflected or diffracted particle on a path
  // of that delay, all inside the scene, each strength that of its path's power. Reads only the
  // source's direct and reflected records; throws the first broken rule. Returns the largest
  // strength error.
  float validateParticles(const Project& project, float timeNs, int32_t density, int32_t source,
                          float opacity, bool directShown, bool reflectedShown);

  OrbitCamera camera;
  // The interactive view on the steady clock, and frames rendered at timeline times.
  WallFadeTracker liveFades;
  WallFadeTracker timelineFades;
  void panCamera(float dx, float dy, float viewportHeight);
  float wallFadeLevel(const std::string& wallId, bool timeline) const;
  // Advances the frame's tracker from the camera and the centre of the coverage bounds: the
  // timeline tracker at a timeline time of 0 or more (restarting at exactly 0), else the live
  // tracker at the steady-clock time.
  const WallFadeTracker& advanceWallFades(const Project& project, bool fadeAllowed,
                                          double timelineTime, double steadySeconds);

  // The architectural volume (architectural_volume_pass.cpp): its parameters, the three kernels
  // and the parameter block, made by the first frame that shows the volume on the GPU engine; the
  // path cache with its identity and one valid flag per emitter index; on the CPU engine the
  // records themselves, which a worker computes and the frames copy into the cache.
  ArchitecturalParameters architecturalParameters;
  GlProgram architecturalCacheProgram;
  GlProgram architecturalSecondaryProgram;
  GlProgram architecturalAnimationProgram;
  GlBuffer architecturalConstants;
  GlBuffer architecturalCache;
  std::array<bool, 8> architecturalCacheValid{};
  std::string architecturalCacheIdentity;
  ArchitecturalCpuCache architecturalCpu;
  // The box, cells and cache of the frame; returns the cells per emitter that the frame's
  // particles hold (on the CPU engine those of the last finished cache, 0 before the first).
  std::uint64_t prepareArchitecturalVolume(const Project& project, const SceneRenderView& view);
  // Waits for the CPU engine's cache build, when one is running, and takes its records.
  void waitForArchitecturalCache();
  // The cached records of an emitter as the frames draw them, empty when it has no valid cache.
  std::vector<ArchitecturalRecord> readArchitecturalRecords(int32_t emitter);

  GlVertexArray emptyInput;  // for vertex-less draws

  CoverageSlice coverage;

  // The 2D wave fields for the whole process: the main view's, and the one the comparison and
  // measurement studies run. Both are made again for a new project and another engine.
  FieldStepper field;
  FieldStepper comparisonField;
  // A fresh pair attached to the device with the renderer's engine.
  void resetFields();

  // The 2D coverage slice (coverage_slice.cpp). n is 256, 512 or 1024.
  void createCoverageTextures(int n);
  // Starts building the slice's kernels; the driver may build them on its own threads.
  void startCoverageKernels();
  PropagationConstants uploadPropagationConstants(
      const Project& project, const std::optional<std::array<float, 4>>& fixedBounds);
  // Binds the emitter's pattern samples (cached per pattern object) and returns its block.
  PatternBlock antennaPatternBuffer(const Source& source, int32_t slot);
  // On the CPU engine the workers compute the slice and the textures keep the previous one until
  // collectCoverage takes it; `preview` asks for a coarse slice first.
  void dispatchCoverage(const Project& project,
                        const std::optional<std::array<float, 4>>& fixedBounds,
                        bool preview = true);
  // m x m dBm values, rows along y; m divides the resolution. On the CPU engine it waits for the
  // full resolution when a worker is still computing it.
  std::vector<float> readCoverage(int m);
  // The same of the slice the textures hold now: the previous or the coarse one while the full
  // resolution is still being computed.
  std::vector<float> currentCoverage(int m);
  std::vector<float> readCoverageTexture(int m);
  // What readCoverage(m) returns, as a function that any thread may call later: the CPU engine's
  // field is copied and averaged by the caller, the GPU engine's texture read back now.
  std::function<std::vector<float>()> laterCoverage(int m);
  // CPU engine (coverage_slice_cpu.cpp). collectCoverage uploads the coarse slice and then the
  // full resolution once a worker has them and returns true then; it never waits.
  void dispatchCoverageOnCpu(const Project& project,
                             const std::optional<std::array<float, 4>>& fixedBounds,
                             bool preview);
  // A slice is being computed for the textures.
  bool coverageRefining() const;
  // A refinement still computing stops at its next row and never uploads.
  void stopCoverageRefinement();
  bool collectCoverage();

  // The progressive 3D radio map (radio_map_gpu.cpp, radio_map_probes.cpp,
  // radio_map_composite.cpp).
  RadioMapState radioMap;
  void updateRadioMap(const Project& project, const RadioMapSettings& settings);
  // Starts building both kernels of the map; the driver may build them on its own threads.
  void startRadioMapKernels();
  // CPU engine (radio_map_cpu.cpp).
  void setUpRadioMapOnCpu(const Project& project, const RadioMapSettings& settings);
  void stepRadioMapOnCpu();
  bool hasCachedRadioMap(const Project& project, const RadioMapSettings& settings) const;
  void resetRadioMap();
  void releaseRadioMapVolume();
  void uploadRadioMapBounds(const Project& project);
  void makeRadioMapVolume(const RadioMapGrid& grid, GlFormat format, GlTexture& texture);
  void clearRadioMapVolume(const GlTexture& texture);
  // Makes and clears the build's volumes, in order, one step (a making or a clearing) and more
  // while `budgetMs` lasts (all without a budget); true once all are in place.
  bool prepareRadioMapVolumes(double budgetMs);
  std::uint64_t radioMapTextureBytes() const;
  void setPropagationStage(std::int32_t stage);
  void setMapWorkMode(MapWorkMode mode);
  void releaseUnderMemoryPressure(bool keepRadioMap, bool keepArchitectural, bool force);
  RadioMapProbeResult probeRadioMap(float x, float y, float z);
  RadioMapProbeResult probeRadioMapVolume(const RadioMapVolume& volume, const RadioMapGrid& grid,
                                          float x, float y, float z, bool preview);
  RadioMapProbeResult probeRadioMapAsync(float x, float y, float z);
  void copyRadioMapProbeRegion(const RadioMapVolume& volume, const RadioMapCellBox& box,
                               RadioMapProbeStaging& staging);
  RadioMapProbeResult readRadioMapProbe(const RadioMapProbeStaging& staging, bool withFlags,
                                        const RadioMapCellBox& box, bool preview);
  std::vector<std::uint8_t> readRadioMapTexture(const GlTexture& texture,
                                                const RadioMapGrid& grid, std::size_t texelBytes);
  // Index 0 fine, 1 coarse: (value, written, valid, computed) per cell, or nothing.
  std::vector<std::array<float, 4>> readRadioMapVolume(int index);
  // Ray-marches the map into `colour` up to the depths of `depth` with the view-projection; with
  // a layer block above 1, one ray per block of that many pixels a side, blended over `colour`.
  void compositeRadioMap(const RadioMapView& view, const GlFramebuffer& colour,
                         const GlTexture& depth, int layerBlock = 1);

  void initialize(GlContext& device);
  // Switches the engine of the slice and the map; the map starts over.
  void setComputeEngine(ComputeEngine engine);
  void createSceneTargets(int width, int height);
  // The whole back buffer, or only the given rectangles of it.
  void clearBackBuffer(std::span<const PixelRect> within = {});
  void present();
  void resizeBackBuffer();
  void resetProjectResources();

  // Throws the GPU error when glError is not GL_NO_ERROR or label is the test failure label.
  void check(std::uint32_t glError, std::string_view label);
  // The same for the GL error queued by the calls just made.
  void check(std::string_view label);

  bool adaptiveBudgets() const { return renderStages[1]; }
  void reserveSceneVertices(std::uint64_t n);
  void reserveParticleStorage(std::uint64_t n);
  void reserveArchitecturalCache(std::uint64_t n);
  void uploadStaticVertices();

  // BGRA pixels with alpha 255, rows from the top.
  std::vector<std::uint8_t> readExportFrame(const GlTexture& texture);
  void ensureExportTarget(int width, int height);
  // Draws `data` over `target` (no depth) with the export's own interface pipeline.
  void drawExportOverlay(const ImDrawData& data, const GlFramebuffer& target);
};

// Draws the renderer's main 2D field as the scene's translucent surface with `display` (which
// must outlive the scene frame).
SceneFieldSurface fieldSurfaceOf(Renderer& renderer, const FieldSettings& display);

// Scene target size of a view: at most 2560 x 1440 with the aspect ratio kept, at least 1 x 1.
void sceneTargetSize(int viewWidth, int viewHeight, int& width, int& height);

// A zeroed buffer of `bytes` stored in `target` (released first); label "Create buffer".
void createConstantBuffer(Renderer& renderer, std::size_t bytes, GlBuffer& target);
// A zeroed storage buffer of stride x count bytes; labels "Create structured buffer", then
// "Create buffer view" (GL storage buffers need no view object).
void createStructuredBuffer(Renderer& renderer, GlBuffer& target, std::size_t stride,
                            std::size_t count);

// An RGBA8 texture and a framebuffer drawing into it (with `depth` when given), each replacing the
// previous object and tested under its label.
void createColourTarget(Renderer& renderer, int width, int height, GlTexture& texture,
                        GlFramebuffer& target, std::string_view textureLabel,
                        std::string_view targetLabel, const GlTexture* depth = nullptr);

// The capacity to allocate for n records: 256 doubled up to the limit while below n; throws
// "Scene geometry budget exceeded." when n exceeds the limit.
std::uint32_t growGpuCapacity(std::uint64_t needed, std::uint32_t limit);

}  // namespace pelk
