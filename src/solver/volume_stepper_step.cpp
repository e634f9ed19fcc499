// Advancing the volume: the constant registers of a batch, the two halves of each step and the
// kernel each half runs.
#include <stdexcept>

#include "solver/volume_stepper.hpp"
#include "volume/volume_sources.hpp"

namespace pelk {
namespace {

// Each half reads what the previous one stored through its images.
constexpr unsigned kHalfBarrier = gl_barrier::kImageAccess | gl_barrier::kTextureFetch;

// Rounds up, so a size one above a multiple of the group size gets a further group and the last
// cells are still covered.
unsigned groups(int32_t n) { return unsigned((n + kVolumeGroupSize - 1) / kVolumeGroupSize); }

bool periodicGrid(const VolumeGrid& g) { return g.periodic || g.periodicAxes != 0; }

// An absent texture clears the unit, so a kernel cannot pick up what an earlier dispatch left
// there.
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

}  // namespace

// Fills what stays fixed over a batch. The source currents and the wave time factors change with
// the step and are written by step and setWaveTimes.
VolumeConstants VolumeStepper::stepConstants() const {
  VolumeConstants c{};
  // 7 is 1 + 2 + 4, one bit per axis; a fully periodic grid overrides whatever periodicAxes holds.
  const uint32_t mask = grid.periodic ? 7u : grid.periodicAxes;
  c.sizeAndPeriodic = {uint32_t(grid.size[0]), uint32_t(grid.size[1]), uint32_t(grid.size[2]), mask};
  c.spacingAndDt = {grid.spacing[0], grid.spacing[1], grid.spacing[2], grid.dt};
  c.pmlCells = grid.pmlCells;
  c.sourceCount = uint32_t(grid.sources.size());
  c.cpml = grid.cpml ? 1u : 0u;
  for (size_t s = 0; s < grid.sources.size(); ++s) c.sources[s] = sourceRecords[s];
  c.tau = grid.tau;
  c.poles = grid.poles;
  c.tensors = grid.tensors.empty() ? 0u : 1u;
  c.atlasAxis = atlas.axis;
  // Without an injected wave the remaining registers keep the zeros of the initialiser.
  if (injection.mode == 0) return c;
  c.waveMode = injection.mode;
  c.waveAxis = injection.axis;
  c.sheetPosition = injection.sheet;
  // The first wave is the primary one and is not counted here, so a nonzero mode requires at least
  // one wave.
  c.compositeWaves = uint32_t(injection.waves.size() - 1);
  auto reg = [](const std::array<float, 3>& v) { return VolumeRegister{v[0], v[1], v[2], 0.0f}; };
  for (size_t j = 0; j < injection.waves.size(); ++j) {
    const VolumeWaveRecord& w = injection.waves[j];
    // Composite waves take six registers each: wave 3 starts at 6 x 2 = 12 and ends at 17. The
    // primary block has two more, 6 and 7, for the low and high bounds.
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
  return c;
}

void VolumeStepper::setWaveTimes(VolumeConstants& c, double timeNs) const {
  const WaveTimeFactors factors = waveTimeFactors(grid, timeNs);
  for (size_t j = 0; j < factors.size(); ++j) {
    // Uses the same layout as stepConstants and writes only the fourth component of a wave's first
    // two registers, which reg left at zero.
    VolumeRegister* r = j == 0 ? c.primary.data() : c.composite.data() + 6 * (j - 1);
    r[0][3] = factors[j][0];
    r[1][3] = factors[j][1];
  }
}

void VolumeStepper::dispatchHalf(bool electric) {
  using namespace volume_binding;
  // Textures 0 and 1 hold the electric field, 2 and 3 the magnetic one. The electric half reads 2
  // and 3 and updates 0 and 1; the magnetic half does the reverse. The CPML pair follows the field
  // being written.
  const size_t in = electric ? 2 : 0, out = electric ? 0 : 2;
  bindGlUniformBuffer(kConstants, constants);
  bindTexture(kFieldInA, fieldTextures[in]);
  bindTexture(kFieldInB, fieldTextures[in + 1]);
  bindTexture(kMaterialA, materialTextures[0]);
  bindTexture(kMaterialB, materialTextures[1]);
  bindTexture(kCpmlProfile, cpmlProfile);
  bindTexture(kPoleSusceptibility, poleSusceptibility);
  bindGlStorageBuffer(kMaterialCache, materialCache);
  bindImage(kFieldOutA, fieldTextures[out]);
  bindImage(kFieldOutB, fieldTextures[out + 1]);
  bindImage(kCpmlOutA, cpmlTextures[out]);
  bindImage(kCpmlOutB, cpmlTextures[out + 1]);
  bindImage(kPoleState, poleState);
  const GlProgram* kernel = nullptr;
  auto pick = [&](VolumeKernel e, VolumeKernel h) { kernel = &kernels[size_t(electric ? e : h)]; };
  // The order decides which kernel wins. A material cache takes the electric half ahead of the
  // adiabatic choice, while the magnetic half always goes on to the pairs below. Illumination is
  // tested before periodicity, so a grid with both runs the plane kernels.
  if (electric && materialCache) {
    const VolumeCacheKernel k = grid.illuminationEnabled ? VolumeCacheKernel::planeStepE
                                : periodicGrid(grid)     ? VolumeCacheKernel::mixedStepE
                                                         : VolumeCacheKernel::stepE;
    kernel = &cacheKernels[size_t(k)];
  } else if (grid.adiabatic != 0.0f) {
    pick(VolumeKernel::adiabaticStepE, VolumeKernel::adiabaticStepH);
  } else if (grid.illuminationEnabled) {
    pick(VolumeKernel::planeStepE, VolumeKernel::planeStepH);
  } else if (periodicGrid(grid)) {
    pick(VolumeKernel::mixedStepE, VolumeKernel::mixedStepH);
  } else {
    pick(VolumeKernel::stepE, VolumeKernel::stepH);
  }
  useGlProgram(*kernel);
  dispatchGlCompute(groups(grid.size[0]), groups(grid.size[1]), groups(grid.size[2]));
  glBarrier(kHalfBarrier);
  // The next half swaps the roles of the field textures, so these units are released rather than
  // left holding a texture that is about to be written.
  for (unsigned unit : {kFieldInA, kFieldInB, kMaterialA, kMaterialB, kCpmlProfile,
                        kPoleSusceptibility})
    unbindGlTexture(unit);
  bindGlStorageBuffer(kMaterialCache, GlBuffer{});
  for (unsigned unit : {kFieldOutA, kFieldOutB, 2u, kCpmlOutA, kCpmlOutB, kPoleState})
    unbindGlImage(unit);
}

void VolumeStepper::countSteps(uint32_t count) {
  if (count == 0) return;
  stepCount += count;
  ++fieldRevision;
}

void VolumeStepper::step(uint32_t count) {
  if (!configured()) throw std::runtime_error("Volume GPU not configured");
  if (count > kMaxVolumeStepsPerCall)
    throw std::runtime_error("Volume GPU batch exceeds bounded work limit");
  if (engine == ComputeEngine::cpu) {
    stepVolumeCpuEngine(cpu, grid, stepCount, count);
    // Comes after the batch because the engine is given the step count at which the batch starts.
    countSteps(count);
    return;
  }
  VolumeConstants c = stepConstants();
  for (uint32_t n = 0; n < count; ++n) {
    for (size_t s = 0; s < grid.sources.size(); ++s) {
      // Evaluated afresh for each step and stored in the fourth register of the source's record;
      // both halves of the step use this value.
      const std::array<float, 3> v = sourceCurrentAtStep(grid, grid.sources[s], stepCount);
      c.sources[s].registers[3] = {v[0], v[1], v[2], 0.0f};
    }
    const bool waves = injection.mode != 0;
    // Time is computed in double because a float cannot hold each integer above 16,777,216, let
    // alone the half steps.
    const double dt = grid.dt;
    if (waves) setWaveTimes(c, double(stepCount) * dt);
    updateGlBuffer(constants, 0, sizeof c, &c);
    dispatchHalf(false);
    // The electric half reuses the magnetic half's constants unless a wave moved on.
    if (waves) {
      // The electric half sees the wave half a step later: at step 10 with dt 0.02 the magnetic
      // half uses 0.20 and the electric half 0.21.
      setWaveTimes(c, (double(stepCount) + 0.5) * dt);
      updateGlBuffer(constants, 0, sizeof c, &c);
    }
    // Has to run before the electric half, which overwrites these two textures; tensor.step
    // afterwards is given the updated ones.
    tensor.captureFields(fieldTextures[0], fieldTextures[1]);
    dispatchHalf(true);
    tensor.step({&fieldTextures[0], &fieldTextures[1], &materialTextures[0], &materialTextures[1],
                 &poleSusceptibility, &poleState});
    // Advanced inside the loop because the source currents and wave times of the next pass are
    // computed from it.
    ++stepCount;
  }
  // Errors are collected once per batch, so the step named in the message is the one after the
  // batch, not the one that failed.
  check();
}

}  // namespace pelk
