#pragma once
// The volume stepper's GL engine: the field, material and absorber textures, the dispersion
// models' textures, the update kernels and the buffers of sampling on the GL device.
//
// Binding map of the update kernels (shaders/volume_common.glsl); GL has no views, so a texture
// is bound where the kernels read or write it:
//   uniform block 0 VolumeConstants (3824 bytes)
//   textures 0, 1 the parts A and B of the field a half differences; 2, 3 material A (epsilon,
//            conductor mask) and B (sigma, class index); 5 CPML profile; from 6 the
//            dispersion models' own (their kKernelTextures)
//   images   0, 1 the parts A and B of the field a half updates; 3, 4 their CPML state; from 5
//            the dispersion models' own
//   storage  7 material-class cache (BuildMaterials: 7 class records in, 6 cache out)
#include <array>
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/gl/gl_objects.hpp"
#include "solver/volume_stepper_records.hpp"
#include "solver/volume_tensor_gpu.hpp"
#include "volume/volume_grid.hpp"
#include "volume/volume_value.hpp"
#include "volume_engine/dispersion_models.hpp"
#include "volume_engine/volume_injection.hpp"
#include "volume_engine/volume_kernel_data.hpp"
#include "volume_engine/volume_source_record.hpp"

namespace pelk {

struct VolumeStepper;

constexpr uint32_t kMaxMaterialClasses = 4096;
constexpr int32_t kVolumeGroupSize = 4;
constexpr int32_t kMaxVolumeTextureSize = 2048;
constexpr size_t kVolumeConstantBytes = 3824;

namespace volume_binding {
constexpr unsigned kConstants = 0;
constexpr unsigned kFieldInA = 0;
constexpr unsigned kFieldInB = 1;
constexpr unsigned kMaterialA = 2;
constexpr unsigned kMaterialB = 3;
constexpr unsigned kCpmlProfile = 5;
constexpr unsigned kMaterialCache = 7;
constexpr unsigned kFieldOutA = 0;
constexpr unsigned kFieldOutB = 1;
constexpr unsigned kCpmlOutA = 3;
constexpr unsigned kCpmlOutB = 4;
constexpr unsigned kClassRecords = 7;
constexpr unsigned kCacheOut = 6;
}  // namespace volume_binding

using VolumeRegister = std::array<float, 4>;

// std140 twin of VolumeConstants: 239 registers of four 32-bit values.
struct VolumeConstants {
  std::array<uint32_t, 4> sizeAndPeriodic{};  // nx, ny, nz, periodic axis mask
  VolumeRegister spacingAndDt{};              // m, ns
  int32_t pmlCells = 0;
  uint32_t sourceCount = 0;
  uint32_t cpml = 0;
  uint32_t samplingWord = 0;  // the gather's magnetic flag, the current work's groups per source
  std::array<VolumeSourceRecord, kMaxVolumeSources> sources{};
  uint32_t tensors = 0;  // register 35: the tensor solve's flag
  std::array<uint32_t, 3> zero35{};
  // Registers 36 .. 43: whether a dispersion model runs and the records of a material class,
  // then each model's own registers (its writeKernelRegisters) and spare ones.
  std::array<uint32_t, 4 * kVolumeDispersionRegisters> dispersion{};
  uint32_t waveMode = static_cast<uint32_t>(InjectionShape::none);
  int32_t waveAxis = 0;
  float sheetPosition = 0.0f;  // cells
  uint32_t compositeWaves = 0;
  // Registers 45 .. 52: the primary wave (wavevector real and imaginary parts with the time
  // factors in .w, polarization and magnetic phasor, real and imaginary) and the box.
  std::array<VolumeRegister, 8> primary{};
  std::array<VolumeRegister, 6 * kMaxCompositeWaves> composite{};  // registers 53 .. 238
};
static_assert(sizeof(VolumeConstants) == kVolumeConstantBytes);
static_assert(offsetof(VolumeConstants, spacingAndDt) == 16);
static_assert(offsetof(VolumeConstants, pmlCells) == 32);
static_assert(offsetof(VolumeConstants, sources) == 48);
static_assert(offsetof(VolumeConstants, tensors) == 35 * 16);
static_assert(offsetof(VolumeConstants, dispersion) == 36 * 16);
static_assert(offsetof(VolumeConstants, waveMode) == 44 * 16);
static_assert(offsetof(VolumeConstants, primary) == 45 * 16);
static_assert(offsetof(VolumeConstants, composite) == 53 * 16);

// Where the layers (poles) of a dispersion model lie for every cell: layer k of cell (i, j, k')
// at the cell's coordinates with k x size[axis] added on the stacking axis.
struct PoleAtlas {
  std::array<int32_t, 3> size{};
  std::array<int32_t, 3> atlas{};
  uint32_t axis = 0;
  uint32_t poles = 0;
};

// Throws std::invalid_argument for a bad size or pole count and for an atlas beyond 2048 texels.
PoleAtlas planPoleAtlas(const std::array<int32_t, 3>& size, uint32_t poles);

// The kernels in table order: the plain, plane-wave and mixed pairs, then the adiabatic pair.
enum class VolumeKernel {
  stepE, stepH, planeStepE, planeStepH, mixedStepE, mixedStepH, adiabaticStepE, adiabaticStepH
};
// The material-class cache's kernels.
enum class VolumeCacheKernel { buildMaterials, stepE, mixedStepE, planeStepE };

// What an update kernel is compiled with beyond the plain halves (shaders/shader_table.txt); the
// units present in a grid name the ones they need.
namespace volume_kernel_feature {
constexpr uint32_t kPeriodic = 1;
constexpr uint32_t kInjection = 2;
constexpr uint32_t kAdiabatic = 4;
}  // namespace volume_kernel_feature

// The kernel of each half (stepE, planeStepE... and the one after it): the compiled pair with the
// fewest features that has every feature the grid needs. The material-class cache's electric
// halves have the same features. Throws std::logic_error where no kernel has them (a grid its
// validation refuses).
VolumeKernel volumeKernelPair(const VolumeGrid& grid);
VolumeCacheKernel volumeCacheKernel(const VolumeGrid& grid);

// How many dispersion models the list holds.
template <typename List>
struct DispersionModelCount;
template <typename... Models>
struct DispersionModelCount<DispersionModelList<Models...>> {
  static constexpr size_t value = sizeof...(Models);
};
constexpr size_t kVolumeDispersionModels = DispersionModelCount<VolumeDispersionModels>::value;

// What the engine holds for one dispersion model: the atlas of its layers, its textures in the
// order of its kKernelTextures (empty where absent) and its first record in a material class.
struct VolumeGlModel {
  PoleAtlas atlas;
  std::vector<GlTexture> textures;
  uint32_t classRecord = 0;
};

struct VolumeGlEngine {
  std::array<GlTexture, 4> fieldTextures;  // electric A, B, magnetic A, B
  std::array<GlTexture, 2> materialTextures;
  std::array<GlTexture, 4> cpmlTextures;  // electric update A, B, magnetic update A, B
  GlTexture cpmlProfile;
  std::array<VolumeGlModel, kVolumeDispersionModels> models;  // in list order
  std::array<GlProgram, 8> kernels;
  GlBuffer materialCache;
  std::array<GlProgram, 4> cacheKernels;
  std::vector<uint32_t> materialClassOfCell;
  std::vector<VolumeRegister> materialClassRecords;
  std::array<VolumeSourceRecord, kMaxVolumeSources> sourceRecords{};
  GlBuffer constants;
  VolumeTensorGpu tensor;
  VolumeInjection injection;  // the incident waves as the constant registers hold them
  // Sampling and source work (volume_sampling.cpp). GL reads a buffer back directly, so each
  // readback slot is a result buffer of its own.
  GlProgram gatherKernel;
  GlBuffer samplePoints;
  std::array<GlBuffer, 2> sampleSlots;
  uint64_t sampleCapacity = 0;  // records
  std::vector<VolumePoint> uploadedPoints;
  GlProgram workKernel;
  GlBuffer workBuffer;
  uint64_t workRecords = 0;
};

// The index of Model in the list.
template <typename Model>
size_t volumeDispersionModelIndex() {
  size_t index = 0, found = kVolumeDispersionModels;
  VolumeDispersionModels::forEach([&]<typename M>() {
    if (std::is_same_v<M, Model>) found = index;
    ++index;
  });
  return found;
}

// Model's texture `texture` (empty where absent or before a build).
template <typename Model>
const GlTexture& volumeModelTexture(const VolumeGlEngine& e, size_t texture) {
  static const GlTexture kNone;
  const std::vector<GlTexture>& textures = e.models[volumeDispersionModelIndex<Model>()].textures;
  return texture < textures.size() ? textures[texture] : kNone;
}

// The bytes per cell of the dispersion models' textures a grid needs.
uint64_t volumeModelBytesPerCell(const VolumeGrid& grid);

// The operations of the stepper (solver/volume_stepper.hpp) on this engine; `s` gives the
// device, the grid and the step count. Each throws the stepper's GPU error when GL reports one.
bool volumeEngineConfigured(const VolumeGlEngine& e);
// Refuses a grid before anything changes: no device, or a model's atlas beyond the textures.
void admitVolumeEngine(const VolumeGlEngine& e, const VolumeStepper& s, const VolumeGrid& grid);
uint64_t volumeEngineHostBytes(const VolumeGlEngine& e, const VolumeGrid& grid);
// Builds everything `s.grid` needs and clears the field (volume_gl_resources.cpp). The engine
// keeps the whole grid in `s.grid`: `configured` is not read.
void buildVolumeEngine(VolumeGlEngine& e, VolumeStepper& s, const VolumeGrid& configured,
                       const std::stop_token& stop);
// What a failed build leaves: no field, so not configured.
void dropVolumeEngine(VolumeGlEngine& e);
void clearVolumeEngine(VolumeGlEngine& e, const VolumeStepper& s);
// Advances `count` steps and counts them on `s`.
void stepVolumeEngine(VolumeGlEngine& e, VolumeStepper& s, uint32_t count);
std::vector<VolumeValue> readVolumeEngine(const VolumeGlEngine& e, const VolumeStepper& s);
void resetVolumeEngine(VolumeGlEngine& e, const VolumeStepper& s,
                       const std::vector<VolumeValue>& state,
                       const std::vector<VolumeValue>* cpmlState);
void addVolumeEngineMemory(const VolumeGlEngine& e, VolumeStepperMemory& m);
void submitVolumeField(VolumeGlEngine& e, const VolumeStepper& s,
                       const std::vector<VolumePoint>& points, bool magnetic, uint32_t slot);
std::vector<VolumePoint> collectVolumeField(VolumeGlEngine& e, const VolumeStepper& s,
                                            size_t count, uint32_t slot);
void sampleVolumeFields(VolumeGlEngine& e, const VolumeStepper& s,
                        const std::vector<VolumePoint>& points, VolumeFieldSamples& out);
bool sampleVolumeFieldSets(VolumeGlEngine& e, const VolumeStepper& s,
                           std::span<const VolumeSampleSet> sets);
void sampleVolumeComponents(VolumeGlEngine& e, const VolumeStepper& s,
                            const std::vector<VolumePoint>& points,
                            const std::vector<uint8_t>& electric,
                            const std::vector<uint8_t>& magnetic, VolumeComponentSamples& out);
std::vector<double> sampleVolumeSourceFields(VolumeGlEngine& e, const VolumeStepper& s);

// Parts of the build and the step (volume_gl_resources.cpp, volume_gl_step.cpp).
// The records of a material class: epsilon and sigma, then each model's.
uint32_t volumeClassRecords(const VolumeGrid& grid);
void buildMaterialClasses(VolumeGlEngine& e, const VolumeGrid& grid);
VolumeConstants volumeStepConstants(const VolumeGlEngine& e, const VolumeGrid& grid);

// The register writers: every upload of VolumeConstants fills its registers through these, the
// twins of the kernels' register names (shaders/volume_registers.glsl).
// Size, periodic axes, spacing, time step and absorber cells.
void writeGridRegisters(VolumeConstants& c, const VolumeGrid& grid);
void writeTimeStepRegister(VolumeConstants& c, float dt);
void writeCpmlRegister(VolumeConstants& c, const VolumeGrid& grid);
void writeSourceRegisters(VolumeConstants& c, std::span<const VolumeSourceRecord> records);
// The current (or the sampling's scale) of one source, its fourth register.
void writeSourceCurrentRegister(VolumeConstants& c, size_t source, const VolumeRegister& value);
// The sampling kernels' count (points or sources) and their own word.
void writeSamplingRegisters(VolumeConstants& c, uint32_t count, uint32_t word);
// The dispersion range: whether a model runs, the records of a material class and each model's
// own registers through its writer, with the layout the engine gave it.
void writeDispersionRegisters(VolumeConstants& c, const VolumeGlEngine& e, const VolumeGrid& grid);
void writeTensorRegister(VolumeConstants& c, const VolumeGrid& grid);
void writeInjectionRegisters(VolumeConstants& c, const VolumeInjection& injection);
// The time factors of every wave at `timeNs`.
void writeWaveTimeRegisters(VolumeConstants& c, const VolumeGrid& grid, double timeNs);

}  // namespace pelk
