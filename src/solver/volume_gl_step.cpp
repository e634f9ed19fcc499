// Advancing the volume on the GL engine: the constant registers of a batch, the two halves of each step and the
// kernel each half runs.
#include <stdexcept>

#include "solver/volume_gl_engine.hpp"
#include "solver/volume_stepper.hpp"
#include "volume/volume_sources.hpp"

namespace pelk {
namespace {

// Each half reads what the previous one stored through its images.
constexpr unsigned kHalfBarrier = gl_barrier::kImageAccess | gl_barrier::kTextureFetch;

unsigned groups(int32_t n) { return unsigned((n + kVolumeGroupSize - 1) / kVolumeGroupSize); }

bool periodicGrid(const VolumeGrid& g) { return g.periodic || g.periodicAxes != 0; }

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

void writeGridRegisters(VolumeConstants& c, const VolumeGrid& grid) {
  const uint32_t mask = grid.periodic ? 7u : grid.periodicAxes;
  c.sizeAndPeriodic = {uint32_t(grid.size[0]), uint32_t(grid.size[1]), uint32_t(grid.size[2]), mask};
  c.spacingAndDt = {grid.spacing[0], grid.spacing[1], grid.spacing[2]};
  writeTimeStepRegister(c, grid.dt);
  c.pmlCells = grid.pmlCells;
}

void writeTimeStepRegister(VolumeConstants& c, float dt) { c.spacingAndDt[3] = dt; }

void writeCpmlRegister(VolumeConstants& c, const VolumeGrid& grid) { c.cpml = grid.cpml ? 1u : 0u; }

void writeSourceRegisters(VolumeConstants& c, std::span<const VolumeSourceRecord> records) {
  c.sourceCount = uint32_t(records.size());
  for (size_t s = 0; s < records.size(); ++s) c.sources[s] = records[s];
}

void writeSourceCurrentRegister(VolumeConstants& c, size_t source, const VolumeRegister& value) {
  c.sources[source].registers[3] = value;
}

void writeSamplingRegisters(VolumeConstants& c, uint32_t count, uint32_t word) {
  c.sourceCount = count;
  c.samplingWord = word;
}

void writeDebyeRegisters(VolumeConstants& c, const VolumeGrid& grid) {
  c.tau = grid.tau;
  c.poles = grid.poles;
}

void writePoleLayoutRegisters(VolumeConstants& c, const VolumeGrid& grid, const PoleAtlas& atlas) {
  c.tensors = grid.tensors.empty() ? 0u : 1u;
  c.atlasAxis = atlas.axis;
}

void writeInjectionRegisters(VolumeConstants& c, const VolumeInjection& injection) {
  if (injection.mode == InjectionShape::none) return;
  c.waveMode = static_cast<uint32_t>(injection.mode);
  c.waveAxis = injection.axis;
  c.sheetPosition = injection.sheet;
  c.compositeWaves = uint32_t(injection.waves.size() - 1);
  auto reg = [](const std::array<float, 3>& v) { return VolumeRegister{v[0], v[1], v[2], 0.0f}; };
  for (size_t j = 0; j < injection.waves.size(); ++j) {
    const VolumeWaveRecord& w = injection.waves[j];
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

void writeWaveTimeRegisters(VolumeConstants& c, const VolumeGrid& grid, double timeNs) {
  const WaveTimeFactors factors = waveTimeFactors(grid, timeNs);
  for (size_t j = 0; j < factors.size(); ++j) {
    VolumeRegister* r = j == 0 ? c.primary.data() : c.composite.data() + 6 * (j - 1);
    r[0][3] = factors[j][0];
    r[1][3] = factors[j][1];
  }
}

VolumeConstants volumeStepConstants(const VolumeGlEngine& e, const VolumeGrid& grid) {
  VolumeConstants c{};
  writeGridRegisters(c, grid);
  writeCpmlRegister(c, grid);
  writeSourceRegisters(c, std::span(e.sourceRecords).first(grid.sources.size()));
  writeDebyeRegisters(c, grid);
  writePoleLayoutRegisters(c, grid, e.atlas);
  writeInjectionRegisters(c, e.injection);
  return c;
}

namespace {

void dispatchHalf(const VolumeGlEngine& e, const VolumeGrid& grid, bool electric) {
  using namespace volume_binding;
  const size_t in = electric ? 2 : 0, out = electric ? 0 : 2;
  bindGlUniformBuffer(kConstants, e.constants);
  bindTexture(kFieldInA, e.fieldTextures[in]);
  bindTexture(kFieldInB, e.fieldTextures[in + 1]);
  bindTexture(kMaterialA, e.materialTextures[0]);
  bindTexture(kMaterialB, e.materialTextures[1]);
  bindTexture(kCpmlProfile, e.cpmlProfile);
  bindTexture(kPoleSusceptibility, e.poleSusceptibility);
  bindGlStorageBuffer(kMaterialCache, e.materialCache);
  bindImage(kFieldOutA, e.fieldTextures[out]);
  bindImage(kFieldOutB, e.fieldTextures[out + 1]);
  bindImage(kCpmlOutA, e.cpmlTextures[out]);
  bindImage(kCpmlOutB, e.cpmlTextures[out + 1]);
  bindImage(kPoleState, e.poleState);
  const GlProgram* kernel = nullptr;
  auto pick = [&](VolumeKernel forE, VolumeKernel forH) {
    kernel = &e.kernels[size_t(electric ? forE : forH)];
  };
  if (electric && e.materialCache) {
    const VolumeCacheKernel k = grid.illuminationEnabled ? VolumeCacheKernel::planeStepE
                                : periodicGrid(grid)     ? VolumeCacheKernel::mixedStepE
                                                         : VolumeCacheKernel::stepE;
    kernel = &e.cacheKernels[size_t(k)];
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
  for (unsigned unit : {kFieldInA, kFieldInB, kMaterialA, kMaterialB, kCpmlProfile,
                        kPoleSusceptibility})
    unbindGlTexture(unit);
  bindGlStorageBuffer(kMaterialCache, GlBuffer{});
  for (unsigned unit : {kFieldOutA, kFieldOutB, 2u, kCpmlOutA, kCpmlOutB, kPoleState})
    unbindGlImage(unit);
}

}  // namespace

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
    if (waves) writeWaveTimeRegisters(c, grid, double(stepCount) * dt);
    updateGlBuffer(e.constants, 0, sizeof c, &c);
    dispatchHalf(e, grid, false);
    // The electric half reuses the magnetic half's constants unless a wave moved on.
    if (waves) {
      writeWaveTimeRegisters(c, grid, (double(stepCount) + 0.5) * dt);
      updateGlBuffer(e.constants, 0, sizeof c, &c);
    }
    e.tensor.captureFields(e.fieldTextures[0], e.fieldTextures[1]);
    dispatchHalf(e, grid, true);
    e.tensor.step({&e.fieldTextures[0], &e.fieldTextures[1], &e.materialTextures[0],
                   &e.materialTextures[1], &e.poleSusceptibility, &e.poleState});
    ++stepCount;
  }
  s.check();
}

}  // namespace pelk
