// Advancing the volume on the GL engine: the constant registers of a batch, the two halves of each step and the
// kernel each half runs.
#include <stdexcept>

#include "solver/volume_gl_engine.hpp"
#include "solver/volume_stepper.hpp"
#include "volume/volume_sources.hpp"
#include "volume_engine/absorber_model.hpp"
#include "volume_engine/injection_model.hpp"

namespace pelk {
namespace {

// Each half reads what the previous one stored through its images.
constexpr unsigned kHalfBarrier = gl_barrier::kImageAccess | gl_barrier::kTextureFetch;

// Rounds up to cover the whole axis: 10 cells in groups of 4 give (10 + 3) / 4 = 3 groups, whose
// last two positions lie outside the grid.
unsigned groups(int32_t n) { return unsigned((n + kVolumeGroupSize - 1) / kVolumeGroupSize); }

// An empty texture clears the unit, so that nothing bound earlier is read in its place.
void bindTexture(unsigned unit, const GlTexture& t) {
  if (t)
    bindGlTexture(unit, t);
  else
    unbindGlTexture(unit);
}

void bindImage(unsigned unit, const GlTexture& t) {
  if (t)
    bindGlImage(unit, t, GlAccess::readWrite);
  else
    unbindGlImage(unit);
}

bool periodicGrid(const VolumeGrid& g) { return g.periodic || g.periodicAxes != 0; }

// What needs more than the plain halves, and the feature it needs.
struct KernelUnit {
  uint32_t feature = 0;
  bool (*present)(const VolumeGrid&) = nullptr;
};
// Each row pairs a feature bit with the test that tells whether a grid needs it. A new feature
// needs a row here and a variant that holds it in the tables below.
const KernelUnit kKernelUnits[] = {
    {volume_kernel_feature::kPeriodic, periodicGrid},
    {volume_kernel_feature::kInjection, injectionModelPresent},
    {volume_kernel_feature::kAdiabatic, adiabaticAbsorberPresent},
};

// The compiled kernels with their features, fewest first.
template <typename Kernel>
struct KernelVariant {
  // Bit mask of what the kernel can do. It may exceed what a grid needs, but must not fall short
  // of it.
  uint32_t features = 0;
  Kernel kernel;
};
constexpr uint32_t kPlaneWaveFeatures =
    volume_kernel_feature::kPeriodic | volume_kernel_feature::kInjection;
// Only the electric kernel of a pair is listed; dispatchHalf adds one to reach the magnetic
// kernel.
constexpr KernelVariant<VolumeKernel> kKernelPairs[] = {
    {0, VolumeKernel::stepE},
    {volume_kernel_feature::kPeriodic, VolumeKernel::mixedStepE},
    {kPlaneWaveFeatures, VolumeKernel::planeStepE},
    {volume_kernel_feature::kPeriodic | volume_kernel_feature::kAdiabatic,
     VolumeKernel::adiabaticStepE},
};
constexpr KernelVariant<VolumeCacheKernel> kCacheKernels[] = {
    {0, VolumeCacheKernel::stepE},
    {volume_kernel_feature::kPeriodic, VolumeCacheKernel::mixedStepE},
    {kPlaneWaveFeatures, VolumeCacheKernel::planeStepE},
};

// Returns the first variant whose features include the needed ones. A grid with injection alone
// passes over the plain and the periodic pair and gets the plane-wave pair; injection together
// with the adiabatic absorber matches no row and throws.
template <typename Kernel, size_t N>
Kernel firstHolding(const KernelVariant<Kernel> (&variants)[N], uint32_t needed) {
  for (const KernelVariant<Kernel>& v : variants)
    if ((v.features & needed) == needed) return v.kernel;
  throw std::logic_error("No volume kernel holds the grid's units.");
}

// The features the grid's lattice and units need.
uint32_t volumeKernelFeatures(const VolumeGrid& grid) {
  uint32_t features = 0;
  for (const KernelUnit& unit : kKernelUnits)
    if (unit.present(grid)) features |= unit.feature;
  return features;
}

}  // namespace

VolumeKernel volumeKernelPair(const VolumeGrid& grid) {
  return firstHolding(kKernelPairs, volumeKernelFeatures(grid));
}

// The cache table has no adiabatic row, so a grid with that absorber throws here.
VolumeCacheKernel volumeCacheKernel(const VolumeGrid& grid) {
  return firstHolding(kCacheKernels, volumeKernelFeatures(grid));
}

void writeGridRegisters(VolumeConstants& c, const VolumeGrid& grid) {
  // One bit for each axis: 7 sets all three, and the periodic flag overrides the separate axis
  // mask.
  const uint32_t mask = grid.periodic ? 7u : grid.periodicAxes;
  c.sizeAndPeriodic = {uint32_t(grid.size[0]), uint32_t(grid.size[1]), uint32_t(grid.size[2]), mask};
  // Three values are given, so the fourth becomes zero. The time step must therefore be written
  // after this line.
  c.spacingAndDt = {grid.spacing[0], grid.spacing[1], grid.spacing[2]};
  writeTimeStepRegister(c, grid.dt);
  c.pmlCells = grid.pmlCells;
}

void writeTimeStepRegister(VolumeConstants& c, float dt) { c.spacingAndDt[3] = dt; }

void writeCpmlRegister(VolumeConstants& c, const VolumeGrid& grid) { c.cpml = grid.cpml ? 1u : 0u; }

// The caller must pass no more records than c.sources holds.
void writeSourceRegisters(VolumeConstants& c, std::span<const VolumeSourceRecord> records) {
  c.sourceCount = uint32_t(records.size());
  for (size_t s = 0; s < records.size(); ++s) c.sources[s] = records[s];
}

// The fourth register of a source record carries its current, the one part of the record that
// stepVolumeEngine rewrites at each step.
void writeSourceCurrentRegister(VolumeConstants& c, size_t source, const VolumeRegister& value) {
  c.sources[source].registers[3] = value;
}

// Uses the sourceCount register for its own count, so a block filled this way no longer carries
// the number of sources.
void writeSamplingRegisters(VolumeConstants& c, uint32_t count, uint32_t word) {
  c.sourceCount = count;
  c.samplingWord = word;
}

namespace {

// Each model's registers lie within the range, after its register 0, apart from the others'.
template <typename... Models>
constexpr bool disjointRanges(DispersionModelList<Models...>*) {
  std::array<bool, kVolumeDispersionRegisters> used{};
  // Register 0 is taken by the two words that writeDispersionRegisters stores itself.
  used[0] = true;
  bool fits = true;
  (
      [&] {
        for (uint32_t r = Models::kFirstRegister; r < Models::kFirstRegister + Models::kRegisters;
             ++r) {
          // The bound is tested first so that a range running past the end fails the check instead
          // of indexing outside the array. The return leaves only this model's lambda; the fold
          // goes on with the next.
          if (r >= used.size() || used[r]) {
            fits = false;
            return;
          }
          used[r] = true;
        }
      }(),
      ...);
  return fits;
}
static_assert(disjointRanges(static_cast<VolumeDispersionModels*>(nullptr)));

// Each model's textures keep off the engine's units and the other models'.
template <typename... Models>
constexpr bool separateBindings(DispersionModelList<Models...>*) {
  using namespace volume_binding;
  // Samplers and images are numbered separately, so the same unit may appear once in each table.
  std::array<bool, 16> samplers{}, images{};
  for (unsigned unit : {kFieldInA, kFieldInB, kMaterialA, kMaterialB, kCpmlProfile})
    samplers[unit] = true;
  // Image unit 2 counts as taken because dispatchHalf clears it together with the engine's own
  // units.
  for (unsigned unit : {kFieldOutA, kFieldOutB, 2u, kCpmlOutA, kCpmlOutB}) images[unit] = true;
  bool apart = true;
  (
      [&] {
        for (const VolumeKernelTexture& t : Models::kKernelTextures) {
          std::array<bool, 16>& used = t.image ? images : samplers;
          apart = apart && t.binding < used.size() && !used[t.binding];
          // Marking the unit at once also catches two textures of the same model that share a
          // binding.
          if (t.binding < used.size()) used[t.binding] = true;
        }
      }(),
      ...);
  return apart;
}
static_assert(separateBindings(static_cast<VolumeDispersionModels*>(nullptr)));

}  // namespace

// Needs the atlas and class offset of each model, so buildVolumeEngine must have planned them
// first.
void writeDispersionRegisters(VolumeConstants& c, const VolumeGlEngine& e, const VolumeGrid& grid) {
  const std::span<uint32_t> words(c.dispersion);
  words[0] = volumeDispersionPresent(grid) ? 1u : 0u;
  words[1] = volumeClassRecords(grid);
  size_t m = 0;
  VolumeDispersionModels::forEach([&]<typename M>() {
    const VolumeGlModel& model = e.models[m++];
    // A register is four words, and each model sees only its own span: first register 1 with a
    // count of 2 gives words 4 to 11.
    M::writeKernelRegisters(words.subspan(4 * M::kFirstRegister, 4 * M::kRegisters), grid,
                            {model.atlas.axis, model.classRecord});
  });
}

void writeTensorRegister(VolumeConstants& c, const VolumeGrid& grid) {
  c.tensors = grid.tensors.empty() ? 0u : 1u;
}

// Without injection the registers keep the zeros of a fresh block. Otherwise there must be at
// least one wave, since the composite count is the number of waves less the primary.
void writeInjectionRegisters(VolumeConstants& c, const VolumeInjection& injection) {
  if (injection.mode == InjectionShape::none) return;
  c.waveMode = static_cast<uint32_t>(injection.mode);
  c.waveAxis = injection.axis;
  c.sheetPosition = injection.sheet;
  c.compositeWaves = uint32_t(injection.waves.size() - 1);
  auto reg = [](const std::array<float, 3>& v) { return VolumeRegister{v[0], v[1], v[2], 0.0f}; };
  for (size_t j = 0; j < injection.waves.size(); ++j) {
    const VolumeWaveRecord& w = injection.waves[j];
    // The primary wave has its own array; each further wave takes six registers of composite, so
    // wave 3 starts at composite[12].
    VolumeRegister* r = j == 0 ? c.primary.data() : c.composite.data() + 6 * (j - 1);
    r[0] = reg(w.kReal);
    r[1] = reg(w.kImag);
    r[2] = reg(w.eReal);
    r[3] = reg(w.eImag);
    r[4] = reg(w.hReal);
    r[5] = reg(w.hImag);
  }
  c.primary[6] = reg(injection.low);
  c.primary[7] = reg(injection.high);
}

// Fills the w channels of the two wavevector registers of each wave. It must run after
// writeInjectionRegisters, which sets them to zero.
void writeWaveTimeRegisters(VolumeConstants& c, const VolumeGrid& grid, double timeNs) {
  const WaveTimeFactors factors = waveTimeFactors(grid, timeNs);
  for (size_t j = 0; j < factors.size(); ++j) {
    VolumeRegister* r = j == 0 ? c.primary.data() : c.composite.data() + 6 * (j - 1);
    r[0][3] = factors[j][0];
    r[1][3] = factors[j][1];
  }
}

// Gathers what stays fixed during a batch. Source currents and wave time factors change with the
// step and are filled in by stepVolumeEngine.
VolumeConstants volumeStepConstants(const VolumeGlEngine& e, const VolumeGrid& grid) {
  VolumeConstants c{};
  writeGridRegisters(c, grid);
  writeCpmlRegister(c, grid);
  writeSourceRegisters(c, std::span(e.sourceRecords).first(grid.sources.size()));
  writeTensorRegister(c, grid);
  writeDispersionRegisters(c, e, grid);
  writeInjectionRegisters(c, e.injection);
  return c;
}

namespace {

// fn(declared, texture) for every texture of every model, present or not: what the model declares
// of it (binding, sampler or image) and the engine's texture.
template <typename F>
void forEachModelTexture(const VolumeGlEngine& e, F&& fn) {
  size_t m = 0;
  VolumeDispersionModels::forEach([&]<typename M>() {
    const VolumeGlModel& model = e.models[m++];
    for (size_t t = 0; t < model.textures.size(); ++t) fn(M::kKernelTextures[t], model.textures[t]);
  });
}

// Runs one half step: binds the inputs and outputs, dispatches over the grid, waits on the barrier
// and clears the units again. Slots with no texture, such as the absorber's on a grid without
// CPML, are bound as empty.
void dispatchHalf(const VolumeGlEngine& e, const VolumeGrid& grid, bool electric) {
  using namespace volume_binding;
  // Textures 0 and 1 hold the electric field, 2 and 3 the magnetic one. The electric half reads 2
  // and 3 and updates 0 and 1, the magnetic half the reverse; the CPML state follows the output
  // index.
  const size_t in = electric ? 2 : 0, out = electric ? 0 : 2;
  bindGlUniformBuffer(kConstants, e.constants);
  bindTexture(kFieldInA, e.fieldTextures[in]);
  bindTexture(kFieldInB, e.fieldTextures[in + 1]);
  bindTexture(kMaterialA, e.materialTextures[0]);
  bindTexture(kMaterialB, e.materialTextures[1]);
  bindTexture(kCpmlProfile, e.cpmlProfile);
  bindGlStorageBuffer(kMaterialCache, e.materialCache);
  bindImage(kFieldOutA, e.fieldTextures[out]);
  bindImage(kFieldOutB, e.fieldTextures[out + 1]);
  bindImage(kCpmlOutA, e.cpmlTextures[out]);
  bindImage(kCpmlOutB, e.cpmlTextures[out + 1]);
  forEachModelTexture(e, [](const VolumeKernelTexture& declared, const GlTexture& t) {
    if (declared.image)
      bindImage(declared.binding, t);
    else
      bindTexture(declared.binding, t);
  });
  // The material-class cache has electric halves of its own.
  const GlProgram& kernel =
      electric && e.materialCache
          ? e.cacheKernels[size_t(volumeCacheKernel(grid))]
          : e.kernels[size_t(volumeKernelPair(grid)) + (electric ? 0 : 1)];
  useGlProgram(kernel);
  dispatchGlCompute(groups(grid.size[0]), groups(grid.size[1]), groups(grid.size[2]));
  glBarrier(kHalfBarrier);
  // The field read here is written by the next half, so no texture stays bound in its old role.
  for (unsigned unit : {kFieldInA, kFieldInB, kMaterialA, kMaterialB, kCpmlProfile})
    unbindGlTexture(unit);
  bindGlStorageBuffer(kMaterialCache, GlBuffer{});
  for (unsigned unit : {kFieldOutA, kFieldOutB, 2u, kCpmlOutA, kCpmlOutB}) unbindGlImage(unit);
  forEachModelTexture(e, [](const VolumeKernelTexture& declared, const GlTexture&) {
    if (declared.image)
      unbindGlImage(declared.binding);
    else
      unbindGlTexture(declared.binding);
  });
}

}  // namespace

// Advances the field by count steps, the magnetic half first and then the electric half, which
// reads the magnetic field just updated. The constants are built once, and only the values that
// depend on time are patched inside the loop.
void stepVolumeEngine(VolumeGlEngine& e, VolumeStepper& s, uint32_t count) {
  const VolumeGrid& grid = s.grid;
  uint64_t& stepCount = s.stepCount;
  VolumeConstants c = volumeStepConstants(e, grid);
  for (uint32_t n = 0; n < count; ++n) {
    for (size_t k = 0; k < grid.sources.size(); ++k) {
      const std::array<float, 3> v = sourceCurrentAtStep(grid, grid.sources[k], stepCount);
      writeSourceCurrentRegister(c, k, {v[0], v[1], v[2], 0.0f});
    }
    const bool waves = e.injection.mode != InjectionShape::none;
    const double dt = grid.dt;
    // The time is derived from the step number rather than summed up, so rounding does not build
    // up over a long run.
    if (waves) writeWaveTimeRegisters(c, grid, double(stepCount) * dt);
    updateGlBuffer(e.constants, 0, sizeof c, &c);
    dispatchHalf(e, grid, false);
    // The electric half reuses the magnetic half's constants unless a wave moved on.
    if (waves) {
      // The electric half sees the waves half a step later: at step 100 with dt = 0.5 the magnetic
      // half uses 50 and the electric half 50.25.
      writeWaveTimeRegisters(c, grid, (double(stepCount) + 0.5) * dt);
      updateGlBuffer(e.constants, 0, sizeof c, &c);
    }
    // Must come before the electric half, which updates these two textures in place; afterwards
    // their old values are gone.
    e.tensor.captureFields(e.fieldTextures[0], e.fieldTextures[1]);
    dispatchHalf(e, grid, true);
    // A tensor grid's poles step in the tensor solve, on the Debye model's textures.
    e.tensor.step({&e.fieldTextures[0], &e.fieldTextures[1], &e.materialTextures[0],
                   &e.materialTextures[1],
                   &volumeModelTexture<DebyeModel>(e, DebyeModel::kSusceptibilityTexture),
                   &volumeModelTexture<DebyeModel>(e, DebyeModel::kStateTexture)});
    // Advances only after both halves and the tensor solve, so they share one step number.
    ++stepCount;
  }
  // Checked once for the batch, so an error reported here does not tell which step caused it.
  s.check();
}

}  // namespace pelk
