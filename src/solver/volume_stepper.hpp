#pragma once
// The time stepper of one local volume: the field, material, absorber and pole textures and the
// update kernels on the GL device, or the CPU engine (volume_engine/cpu_engine.hpp) with the same
// operations and the same fields. The engine is chosen at attach; the callers never know which
// one ran.
//
// Binding map of the update kernels (shaders/volume_common.glsl); GL has no views, so a texture
// is bound where the kernels read or write it:
//   uniform block 0 VolumeConstants (3728 bytes)
//   textures 0, 1 the parts A and B of the field a half differences; 2, 3 material A (epsilon,
//            conductor mask) and B (sigma, class index); 5 CPML profile; 6 pole susceptibility
//   images   0, 1 the parts A and B of the field a half updates; 3, 4 their CPML state;
//            5 pole state
//   storage  7 material-class cache (BuildMaterials: 7 class records in, 6 cache out)
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <source_location>
#include <stop_token>
#include <vector>

#include "platform/gl/gl_context.hpp"
#include "platform/gl/gl_objects.hpp"
#include "render/compute_engine.hpp"
#include "volume_engine/cpu_engine.hpp"
#include "volume_engine/volume_injection.hpp"
#include "volume_engine/volume_source_record.hpp"
#include "solver/volume_tensor_gpu.hpp"
#include "volume/volume_grid.hpp"
#include "volume/volume_value.hpp"

namespace pelk {

struct WorkerPool;

constexpr uint32_t kMaxVolumeStepsPerCall = 4096;
constexpr uint32_t kMaxMaterialClasses = 4096;
constexpr int32_t kVolumeGroupSize = 4;
constexpr int32_t kMaxVolumeTextureSize = 2048;
constexpr size_t kVolumeConstantBytes = 3728;

namespace volume_binding {
constexpr unsigned kConstants = 0;
constexpr unsigned kFieldInA = 0;
constexpr unsigned kFieldInB = 1;
constexpr unsigned kMaterialA = 2;
constexpr unsigned kMaterialB = 3;
constexpr unsigned kCpmlProfile = 5;
constexpr unsigned kPoleSusceptibility = 6;
constexpr unsigned kMaterialCache = 7;
constexpr unsigned kFieldOutA = 0;
constexpr unsigned kFieldOutB = 1;
constexpr unsigned kCpmlOutA = 3;
constexpr unsigned kCpmlOutB = 4;
constexpr unsigned kPoleState = 5;
constexpr unsigned kClassRecords = 7;
constexpr unsigned kCacheOut = 6;
}  // namespace volume_binding

using VolumeRegister = std::array<float, 4>;

// std140 twin of VolumeConstants: 233 registers of four 32-bit values.
struct VolumeConstants {
  std::array<uint32_t, 4> sizeAndPeriodic{};  // nx, ny, nz, periodic axis mask
  VolumeRegister spacingAndDt{};              // m, ns
  int32_t pmlCells = 0;
  uint32_t sourceCount = 0;
  uint32_t cpml = 0;
  uint32_t zero2 = 0;
  std::array<VolumeSourceRecord, kMaxVolumeSources> sources{};
  std::array<float, kMaxVolumePoles> tau{};  // ns
  uint32_t poles = 0;
  uint32_t tensors = 0;
  uint32_t atlasAxis = 0;
  uint32_t zero37 = 0;
  uint32_t waveMode = 0;  // 0 none, 1 sheet, 2 closed box
  int32_t waveAxis = 0;
  float sheetPosition = 0.0f;  // cells
  uint32_t compositeWaves = 0;
  // Registers 39 .. 46: the primary wave (wavevector real and imaginary parts with the time
  // factors in .w, polarization and magnetic phasor, real and imaginary) and the box.
  std::array<VolumeRegister, 8> primary{};
  std::array<VolumeRegister, 6 * kMaxCompositeWaves> composite{};  // registers 47 .. 232
};
static_assert(sizeof(VolumeConstants) == kVolumeConstantBytes);
static_assert(offsetof(VolumeConstants, spacingAndDt) == 16);
static_assert(offsetof(VolumeConstants, pmlCells) == 32);
static_assert(offsetof(VolumeConstants, sources) == 48);
static_assert(offsetof(VolumeConstants, tau) == 35 * 16);
static_assert(offsetof(VolumeConstants, poles) == 37 * 16);
static_assert(offsetof(VolumeConstants, waveMode) == 38 * 16);
static_assert(offsetof(VolumeConstants, primary) == 39 * 16);
static_assert(offsetof(VolumeConstants, composite) == 47 * 16);

// Field and material textures; the tensor solver; buffers; readback resources.
struct VolumeStepperMemory {
  VolumeMemoryGroup textures;
  VolumeMemoryGroup tensor;
  VolumeMemoryGroup buffers;
  VolumeMemoryGroup readback;
};

// Where the Debye poles of every cell lie: pole k of cell (i, j, k') at the cell's coordinates
// with k x size[axis] added on the stacking axis.
struct PoleAtlas {
  std::array<int32_t, 3> size{};
  std::array<int32_t, 3> atlas{};
  uint32_t axis = 0;
  uint32_t poles = 0;
};

// Throws std::invalid_argument for a bad size or pole count and for an atlas beyond 2048 texels.
PoleAtlas planPoleAtlas(const std::array<int32_t, 3>& size, uint32_t poles);

// Bytes per texel of the solver's texture formats; std::runtime_error for any other.
uint64_t texelBytes(GlFormat format);

// The memory a configuration needs on the device, with 32 MiB of slack.
uint64_t volumeStepperNeededBytes(const VolumeGrid& grid);
// The budget rule: refused when needed exceeds 80 % of what the device can still give plus
// what the solver already holds.
bool exceedsVolumeMemory(uint64_t needed, uint64_t budget, uint64_t usage, uint64_t held);

constexpr size_t kMaxVolumeSamplePoints = 65536;
using VolumePoint = std::array<float, 3>;

// Field samples at points: the electric ones belong to time step x dt, the magnetic ones to
// (step - 1/2) x dt.
struct VolumeFieldSamples {
  uint64_t step = 0;
  std::vector<VolumePoint> electric;
  std::vector<VolumePoint> magnetic;
};

// What the field image shows: the stored field, the total field (the incident wave added where
// the stored field is the scattered one) or the scattered field.
enum class VolumeFieldView : uint32_t { stored = 0, total = 1, scattered = 2 };

// Where a placed field image goes: the scene camera (row-vector view-projection, depth 0..1),
// the position of cell 0 in plan coordinates (x, y, height; m) and the scene's framebuffer.
struct VolumePlacement {
  std::array<float, 16> viewProjection{};
  std::array<float, 3> origin{};
  const GlFramebuffer* target = nullptr;  // colour and depth
  float opacity = 1.0f;                   // clamped to [0, 1]
  int32_t spritesPerAxis = 32;            // clamped to 16 .. 48
  // The CPU engine's field is being stepped off this thread: the sprites drawn are the ones
  // coloured before (prepareCpuSprites), whatever the field or the settings are now.
  bool fieldInUse = false;
};

// What the CPU engine's sprite colours were made from: the field revision and the settings.
struct VolumeSpriteKey {
  uint64_t revision = ~0ull;
  float scale = 0.0f;
  int32_t component = -1;
  int32_t lattice = 0;
  bool operator==(const VolumeSpriteKey&) const = default;
};

// The kernels in table order: the plain, plane-wave and mixed pairs, then the adiabatic pair.
enum class VolumeKernel {
  stepE, stepH, planeStepE, planeStepH, mixedStepE, mixedStepH, adiabaticStepE, adiabaticStepH
};
// The material-class cache's kernels.
enum class VolumeCacheKernel { buildMaterials, stepE, mixedStepE, planeStepE };

// The order in which the CPU engine's gather visits a set of sample points.
struct VolumeGatherOrder {
  std::vector<VolumePoint> points;
  std::vector<uint32_t> order;
};

struct VolumeStepper {
  GlContext* device = nullptr;  // the device and its immediate context are one GL context
  ComputeEngine engine = ComputeEngine::gpu;
  WorkerPool* pool = nullptr;  // the CPU engine's threads; null: the shared pool
  std::array<GlTexture, 4> fieldTextures;  // electric A, B, magnetic A, B
  std::array<GlTexture, 2> materialTextures;
  std::array<GlTexture, 4> cpmlTextures;  // electric update A, B, magnetic update A, B
  GlTexture cpmlProfile;
  GlTexture poleSusceptibility;
  GlTexture poleState;
  std::array<GlProgram, 8> kernels;
  GlBuffer materialCache;
  std::array<GlProgram, 4> cacheKernels;
  std::vector<uint32_t> materialClassOfCell;
  std::vector<VolumeRegister> materialClassRecords;
  std::array<VolumeSourceRecord, kMaxVolumeSources> sourceRecords{};
  GlBuffer constants;
  VolumeGrid grid;
  VolumeTensorGpu tensor;
  uint64_t stepCount = 0;
  // Moves on whenever the field changes; the CPU engine's textures remember the one they hold.
  uint64_t fieldRevision = 0;
  uint64_t uploadedRevision = 0;
  PoleAtlas atlas;
  VolumeInjection injection;  // the incident waves as the constant registers hold them
  VolumeCpuEngine cpu;
  bool cpuConfigured = false;
  // Sampling and source work (volume_sampling.cpp). GL reads a buffer back directly, so each
  // readback slot is a result buffer of its own.
  GlProgram gatherKernel;
  GlBuffer samplePoints;
  std::array<GlBuffer, 2> sampleSlots;
  uint64_t sampleCapacity = 0;  // records
  std::vector<VolumePoint> uploadedPoints;
  std::array<std::vector<VolumePoint>, 2> cpuSamples;  // the CPU engine's slots
  std::vector<VolumeGatherOrder> gatherOrders;        // the last sets the CPU engine gathered
  GlProgram workKernel;
  GlBuffer workBuffer;
  uint64_t workRecords = 0;
  // The field image (volume_view.cpp); the framebuffer stands for the render-target view.
  GlTexture image;
  GlFramebuffer imageTarget;
  GlProgram viewShaders;
  GlProgram viewportShaders;
  GlBuffer viewConstants;
  GlSampler sampler;
  GlVertexArray noVertices;
  int32_t imageWidth = 0;
  // Sprites per axis at most; a software rasterizer runs every sprite on the CPU.
  int32_t latticeCap = 48;
  int32_t imageHeight = 0;
  // The placed image on the CPU engine: the visible field sprites coloured on the processor
  // (index and signed opacity each), drawn by a vertex stage that only places them.
  GlProgram spriteListShaders;
  GlBuffer spriteList;
  uint64_t spriteListCapacity = 0;  // records
  uint32_t spriteListCount = 0;
  VolumeSpriteKey spriteListKey;
  bool spriteListReady = false;

  VolumeStepper() = default;
  VolumeStepper(VolumeStepper&&) noexcept = default;
  VolumeStepper& operator=(VolumeStepper&&) noexcept = default;

  // Keeps the device and the engine; the solver stays unconfigured until configure.
  void attach(GlContext* device, ComputeEngine engine);
  // Validates the grid, checks the memory budget, then (re)builds everything the grid needs
  // and clears the field. Throws; a stop request ends it between its stages as a refusal
  // would.
  void configure(const VolumeGrid& grid, const std::stop_token& stop = {});
  // As configure, taking the grid over instead of copying it.
  void configure(VolumeGrid&& grid, const std::stop_token& stop = {});
  // Zero field, poles and absorber state at step 0; nothing when not configured.
  void clear();
  // Advances `count` steps (at most 4096). Throws std::runtime_error.
  void step(uint32_t count);
  // Counts `count` steps the CPU engine's field already made (a batch that ran off this thread).
  void countSteps(uint32_t count);
  // The state, one value per cell in cell order. Throws when not configured.
  std::vector<VolumeValue> read() const;
  // Restarts at step 0 from `state` and, when given, the CPML state (its four vectors are the
  // four CPML textures). Throws std::runtime_error.
  void reset(const std::vector<VolumeValue>& state, const std::vector<VolumeValue>* cpmlState);
  VolumeStepperMemory memoryUsage() const;
  bool configured() const;

  // Queues the interpolation of the electric (or magnetic) field at up to 65,536 points (m, grid
  // frame) into readback slot 0 or 1. Throws std::runtime_error.
  void submitField(const std::vector<VolumePoint>& points, bool magnetic, uint32_t slot);
  // Waits for the slot and returns its first `count` samples.
  std::vector<VolumePoint> collectField(size_t count, uint32_t slot);
  std::vector<VolumePoint> sampleElectric(const std::vector<VolumePoint>& points);
  // Both fields, both queued before the first wait.
  VolumeFieldSamples sampleFields(const std::vector<VolumePoint>& points);
  // Per source, the electric field projected on its normalised current distribution (V/m).
  std::vector<double> sampleSourceFields();

  // The field image, standalone (an orbiting view of yaw and pitch, radians) or placed in the
  // scene; colour scale s > 0, component 0..2 or 3 for the magnitude. Throws
  // std::runtime_error (volume_view.cpp).
  const GlTexture* render(int32_t width, int32_t height, float yaw, float pitch, float scale,
                          int32_t component, VolumeFieldView view,
                          const VolumePlacement* placement);
  // The last standalone image, rows top to bottom, each pixel B, G, R, 255.
  std::vector<uint8_t> imageBgra() const;
  // The CPU engine's electric field and materials into the textures the drawing reads.
  void uploadCpuFieldTextures();
  // The CPU engine's placed sprites coloured from its field under these settings (as render
  // takes them), unless already made from this field with these settings.
  void prepareCpuSprites(float scale, int32_t component, int32_t spritesPerAxis);
  // Throws the solver's GPU error when GL reports one.
  void check(std::source_location where = std::source_location::current()) const;

  // Parts of configure and step (volume_stepper_resources.cpp, volume_stepper_step.cpp).
  void configureFrom(const VolumeGrid& grid, const std::stop_token& stop,
                     const std::function<void()>& keepGrid);
  void buildMaterialClasses();
  void loadKernels();
  void createTextures();
  void buildMaterialCache();
  VolumeConstants stepConstants() const;
  void setWaveTimes(VolumeConstants& constants, double timeNs) const;
  void dispatchHalf(bool electric);
};

// The kernels' source record of every source of the grid, zero beyond them.
std::array<VolumeSourceRecord, kMaxVolumeSources> volumeSourceRecords(const VolumeGrid& grid);

}  // namespace pelk
