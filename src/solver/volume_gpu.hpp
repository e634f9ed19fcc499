#pragma once
// The time stepper of one local volume: the field, material, absorber and pole textures and the
// update kernels on the GL device, or the CPU engine (volume_cpu_engine.hpp) with the same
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
#include <source_location>
#include <vector>

#include "platform/gl/gl_context.hpp"
#include "platform/gl/gl_objects.hpp"
#include "render/compute_engine.hpp"
#include "solver/volume_cpu_engine.hpp"
#include "solver/volume_injection.hpp"
#include "solver/volume_source_record.hpp"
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

// Bytes, textures and buffers of one group of a solver's GPU objects.
struct VolumeMemoryGroup {
  uint64_t bytes = 0;
  uint32_t textures = 0;
  uint32_t buffers = 0;
};

// Field and material textures; the tensor solver; buffers; readback resources.
struct VolumeGpuMemory {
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
uint64_t volumeGpuNeededBytes(const VolumeGrid& grid);
// The budget rule: refused when needed exceeds 80 % of what the device can still give plus
// what the solver already holds.
bool exceedsVolumeMemory(uint64_t needed, uint64_t budget, uint64_t usage, uint64_t held);

// In place of the semi-implicit tensor solver, whose topic has not arrived yet: grids whose
// tensors the per-edge update cannot complete are refused with its message; the others need no
// tensor solve and step as the Part's per-edge update.
struct VolumeTensorGpu {
  // Throws std::runtime_error(kTensorSolverMissing) when the grid needs the solver.
  void configure(const VolumeGrid& grid);
  VolumeMemoryGroup memoryUsage() const { return {}; }
};
inline constexpr const char* kTensorSolverMissing =
    "The tensor-material solver of the local volume is not available yet.";

// The kernels in table order: the plain, plane-wave and mixed pairs, then the adiabatic pair.
enum class VolumeKernel {
  stepE, stepH, planeStepE, planeStepH, mixedStepE, mixedStepH, adiabaticStepE, adiabaticStepH
};
// The material-class cache's kernels.
enum class VolumeCacheKernel { buildMaterials, stepE, mixedStepE, planeStepE };

struct VolumeGpu {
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
  PoleAtlas atlas;
  VolumeInjection injection;  // the incident waves as the constant registers hold them
  VolumeCpuEngine cpu;
  bool cpuConfigured = false;

  VolumeGpu() = default;
  VolumeGpu(VolumeGpu&&) noexcept = default;
  VolumeGpu& operator=(VolumeGpu&&) noexcept = default;

  // Keeps the device and the engine; the solver stays unconfigured until configure.
  void attach(GlContext* device, ComputeEngine engine);
  // Validates the grid, checks the memory budget, then (re)builds everything the grid needs
  // and clears the field. Throws.
  void configure(const VolumeGrid& grid);
  // Zero field, poles and absorber state at step 0; nothing when not configured.
  void clear();
  // Advances `count` steps (at most 4096). Throws std::runtime_error.
  void step(uint32_t count);
  // The state, one value per cell in cell order. Throws when not configured.
  std::vector<VolumeValue> read() const;
  // Restarts at step 0 from `state` and, when given, the CPML state (its four vectors are the
  // four CPML textures). Throws std::runtime_error.
  void reset(const std::vector<VolumeValue>& state, const std::vector<VolumeValue>* cpmlState);
  VolumeGpuMemory memoryUsage() const;
  bool configured() const;
  // Throws the solver's GPU error when GL reports one.
  void check(std::source_location where = std::source_location::current()) const;

  // Parts of configure and step (volume_gpu_resources.cpp, volume_gpu_step.cpp).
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
