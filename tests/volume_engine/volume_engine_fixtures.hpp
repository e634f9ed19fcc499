#pragma once
// Small grids of the local volume with one feature each, the random states they start from and
// the comparison of two states, shared by the solver's tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "volume_engine/reference_step.hpp"
#include "volume/illumination.hpp"
#include "volume/local_relaxation.hpp"
#include "volume/tensor_operator_3d.hpp"
#include "volume/volume_grid.hpp"
#include "volume/volume_sources.hpp"
#include "volume/volume_value.hpp"

namespace pelk {

constexpr float kTestSpacingM = 0.01f;

inline VolumeGrid cubeGrid(int32_t n, int32_t pmlCells, bool periodic = false) {
  return makeVolumeGrid({n, n, n}, {kTestSpacingM, kTestSpacingM, kTestSpacingM}, 1.0f, periodic,
                        pmlCells);
}

inline size_t cellIndex(const VolumeGrid& g, int32_t x, int32_t y, int32_t z) {
  return (size_t(z) * size_t(g.size[1]) + size_t(y)) * size_t(g.size[0]) + size_t(x);
}

// fn(cell) for every cell of the box low..high (inclusive) on every axis.
inline void forBox(VolumeGrid& g, std::array<int32_t, 3> low, std::array<int32_t, 3> high,
                   const std::function<void(VolumeCellMaterial&)>& fn) {
  for (int32_t z = low[2]; z <= high[2]; ++z)
    for (int32_t y = low[1]; y <= high[1]; ++y)
      for (int32_t x = low[0]; x <= high[0]; ++x) fn(g.cells[cellIndex(g, x, y, z)]);
}

// A lossy dielectric block, anisotropic on its edges so that each component sees its own value.
inline void addLossyBlock(VolumeGrid& g, std::array<int32_t, 3> low, std::array<int32_t, 3> high) {
  forBox(g, low, high, [](VolumeCellMaterial& m) {
    m.epsilon = {4.0f, 3.5f, 4.5f};
    m.sigma = {0.05f, 0.02f, 0.08f};
  });
}

// Two relaxation times and a dispersive block whose static permittivity rises by 2 and 0.5.
inline void addDebyeBlock(VolumeGrid& g, std::array<int32_t, 3> low, std::array<int32_t, 3> high) {
  g.poles = 2;
  g.tau[0] = 0.05f;
  g.tau[1] = 0.4f;
  forBox(g, low, high, [](VolumeCellMaterial& m) {
    m.epsilon = {3.0f, 3.0f, 3.0f};
    m.sigma = {0.01f, 0.01f, 0.01f};
    m.debye[0] = {2.0f, 1.8f, 2.2f};
    m.debye[1] = {0.5f, 0.5f, 0.6f};
  });
}

// One relaxation time and a block of permittivity eInf + delta / (1 + i w tau) - i sigma / (w eps0).
inline void addOnePoleBlock(VolumeGrid& g, std::array<int32_t, 3> low, std::array<int32_t, 3> high,
                            double eInf, double sigma, double delta, double tauNs) {
  g.poles = 1;
  g.tau[0] = float(tauNs);
  forBox(g, low, high, [&](VolumeCellMaterial& m) {
    m.epsilon = {float(eInf), float(eInf), float(eInf)};
    m.sigma = {float(sigma), float(sigma), float(sigma)};
    m.debye[0] = {float(delta), float(delta), float(delta)};
  });
}

// A plate of perfectly conducting edges normal to z, with a slot of free x edges.
inline void addConductorPlate(VolumeGrid& g, int32_t z, int32_t low, int32_t high) {
  forBox(g, {low, low, z}, {high, high, z}, [](VolumeCellMaterial& m) { m.conductor = 3; });
  const int32_t mid = (low + high) / 2;
  forBox(g, {low, mid, z}, {high, mid, z}, [](VolumeCellMaterial& m) { m.conductor = 2; });
}

// Every cell with permittivity tensor `t`, and the edge permittivities the tensors imply.
inline void setUniformTensors(VolumeGrid& g, const CellTensor& t) {
  g.tensors.assign(g.cells.size(), t);
  const TensorOperator3D op = makeTensorOperator3D(g.size, std::vector<CellTensor>(g.tensors),
                                                   periodicFlags(g), conductorMasks(g));
  for (size_t i = 0; i < g.cells.size(); ++i)
    for (int c = 0; c < 3; ++c) g.cells[i].epsilon[c] = float(op.edgeDiagonal[i][c]);
}

inline VolumeSource gaussianSource(std::array<float, 3> positionM,
                                   std::array<float, 3> orientation) {
  VolumeSource s;
  s.position = positionM;
  s.orientation = orientation;
  s.width = 0.008f;
  s.amplitude = 1e-3f;
  s.frequency = 2.4f;
  s.phase = 0.4f;
  return s;
}

inline VolumeSource boxSource(std::array<int32_t, 3> low, std::array<int32_t, 3> high,
                              std::array<float, 3> orientation) {
  VolumeSource s = gaussianSource({0.0f, 0.0f, 0.0f}, orientation);
  s.profile = VolumeCurrentProfile::FiniteBox;
  s.boxLow = low;
  s.boxHigh = high;
  s.pulseCycles = 3.0f;
  return s;
}

// Field values drawn from [-1, 1] in every part; the state a step of the reference makes of them
// (its zero rules and merged parts hold) is what the engines start from.
inline std::vector<VolumeValue> randomVolumeState(const VolumeGrid& g, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<VolumeValue> state(g.cells.size());
  for (VolumeValue& v : state)
    for (auto* part : {&v.electricA, &v.electricB, &v.magneticA, &v.magneticB})
      for (float& x : *part) x = u(rng);
  std::vector<VolumeCpmlMemory> cpml;
  VolumeDebyeMemory debye;
  return stepVolumeCpu(g, state, 0, &cpml, &debye);
}

// The largest difference of two states over the largest magnitude in `expected`, for the
// electric and the magnetic field apart; `parts` compares the parts, otherwise their sums.
struct StateDifference {
  double electric = 0.0;
  double magnetic = 0.0;
};

inline StateDifference stateDifference(const std::vector<VolumeValue>& expected,
                                       const std::vector<VolumeValue>& actual, bool parts) {
  double scaleE = 0.0, scaleH = 0.0, errorE = 0.0, errorH = 0.0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const VolumeValue& a = expected[i];
    const VolumeValue& b = actual[i];
    for (int c = 0; c < 3; ++c) {
      if (parts) {
        scaleE = std::max({scaleE, double(std::fabs(a.electricA[c])), double(std::fabs(a.electricB[c]))});
        scaleH = std::max({scaleH, double(std::fabs(a.magneticA[c])), double(std::fabs(a.magneticB[c]))});
        errorE = std::max({errorE, double(std::fabs(a.electricA[c] - b.electricA[c])),
                           double(std::fabs(a.electricB[c] - b.electricB[c]))});
        errorH = std::max({errorH, double(std::fabs(a.magneticA[c] - b.magneticA[c])),
                           double(std::fabs(a.magneticB[c] - b.magneticB[c]))});
      } else {
        const double ea = double(a.electricA[c]) + a.electricB[c];
        const double eb = double(b.electricA[c]) + b.electricB[c];
        const double ha = double(a.magneticA[c]) + a.magneticB[c];
        const double hb = double(b.magneticA[c]) + b.magneticB[c];
        scaleE = std::max(scaleE, std::fabs(ea));
        scaleH = std::max(scaleH, std::fabs(ha));
        errorE = std::max(errorE, std::fabs(ea - eb));
        errorH = std::max(errorH, std::fabs(ha - hb));
      }
    }
  }
  return {scaleE > 0.0 ? errorE / scaleE : errorE, scaleH > 0.0 ? errorH / scaleH : errorH};
}

// The number of cells where any part differs in its bits' value (a zero of either sign is one
// value).
inline size_t unequalCells(const std::vector<VolumeValue>& a, const std::vector<VolumeValue>& b) {
  size_t count = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].electricA != b[i].electricA || a[i].electricB != b[i].electricB ||
        a[i].magneticA != b[i].magneticA || a[i].magneticB != b[i].magneticB)
      ++count;
  return count;
}

// The reference advanced `steps` steps from `state`, starting at step `first`.
inline std::vector<VolumeValue> referenceSteps(const VolumeGrid& g, std::vector<VolumeValue> state,
                                               uint64_t first, uint32_t steps) {
  std::vector<VolumeCpmlMemory> cpml;
  VolumeDebyeMemory debye;
  if (g.poles > 0) debye.polarization.resize(g.cells.size());
  debye.localRelaxation.resize(size_t(localRelaxationStateRecords(g)));
  for (uint32_t s = 0; s < steps; ++s) state = stepVolumeCpu(g, state, first + s, &cpml, &debye);
  return state;
}

// One grid of the solver's features, as the tests compare them.
struct VolumeCase {
  const char* name;
  std::function<VolumeGrid()> grid;
  // The engines agree bit for bit, unless a Gaussian current takes the device's exponential.
  bool exact = true;
  // The reference keeps the engines' parts, unless its tensor solve merges them.
  bool parts = true;
};

inline VolumeGrid withSources(VolumeGrid g, std::vector<VolumeSource> sources) {
  setVolumeSources(g, std::move(sources));
  return g;
}

constexpr double kTestCarrierGHz = 2.4;

// A lossy block in a CPML cube inside a closed plane-wave box that ramps up over one period.
inline VolumeGrid litScatterer() {
  VolumeGrid g = cubeGrid(26, 4);
  g.cpml = true;
  addLossyBlock(g, {11, 11, 11}, {14, 14, 14});
  g.illumination = makeClosedIllumination(g, {1.0, 0.6, 0.3}, {0.0, 0.0, 1.0}, kTestCarrierGHz);
  g.illumination.rampCycles = 1.0;
  g.illuminationEnabled = true;
  return g;
}

// A plane wave at normal incidence through a sheet across `axis`, on a grid periodic across it
// with CPML at its two ends.
inline VolumeGrid sheetLit(std::array<int32_t, 3> size, int axis, double sheet,
                           float spacing = kTestSpacingM, int32_t pmlCells = 4) {
  VolumeGrid g = makeVolumeGrid(size, {spacing, spacing, spacing}, 1.0f, false, 0);
  g.periodicAxes = 7u & ~(1u << axis);
  g.pmlCells = pmlCells;
  g.cpml = true;
  VolumeIllumination wave;
  wave.axis = axis;
  wave.sheetPosition = sheet;
  wave.frequency = kTestCarrierGHz;
  wave.rampCycles = 1.0;
  const double cdt = 0.299792458 * double(g.dt);
  const double F = 2.0 * std::sin(M_PI * kTestCarrierGHz * double(g.dt)) / cdt;
  wave.wavevector[axis] = 2.0 / spacing * std::asin(F * spacing / 2.0);
  wave.polarization[(axis + 1) % 3] = 1.0;
  g.illumination = wave;
  g.illuminationEnabled = true;
  return g;
}

// Each feature alone on a small grid, then all of them together.
inline std::vector<VolumeCase> volumeFeatureCases() {
  return {
      {"vacuum in the split absorber", [] { return cubeGrid(18, 4); }},
      {"closed vacuum box", [] { return cubeGrid(16, 0); }},
      {"lossy dielectric in the split absorber",
       [] {
         VolumeGrid g = cubeGrid(18, 4);
         addLossyBlock(g, {5, 6, 7}, {12, 11, 10});
         return g;
       }},
      {"dielectric in CPML",
       [] {
         VolumeGrid g = cubeGrid(18, 4);
         g.cpml = true;
         addLossyBlock(g, {2, 6, 7}, {15, 11, 10});
         return g;
       }},
      {"Debye poles in CPML",
       [] {
         VolumeGrid g = cubeGrid(18, 4);
         g.cpml = true;
         addDebyeBlock(g, {3, 5, 6}, {14, 12, 11});
         return g;
       }},
      // One relaxation time takes a path of its own.
      {"one Debye pole in CPML",
       [] {
         VolumeGrid g = cubeGrid(18, 4);
         g.cpml = true;
         addDebyeBlock(g, {3, 5, 6}, {14, 12, 11});
         g.poles = 1;
         forBox(g, {3, 5, 6}, {14, 12, 11}, [](VolumeCellMaterial& m) { m.debye[1] = {}; });
         return g;
       }},
      // Cells no pole drives skip the polarizations: one block is driven by its second pole
      // alone, another by none.
      {"Debye poles beside blocks without a first pole or without poles",
       [] {
         VolumeGrid g = cubeGrid(18, 4);
         g.cpml = true;
         addDebyeBlock(g, {3, 5, 6}, {6, 12, 11});
         forBox(g, {7, 5, 6}, {10, 12, 11}, [](VolumeCellMaterial& m) {
           m.epsilon = {2.5f, 2.5f, 2.5f};
           m.debye[1] = {1.5f, 1.2f, 1.0f};
         });
         addLossyBlock(g, {11, 5, 6}, {14, 12, 11});
         return g;
       }},
      {"periodic x in the split absorber",
       [] {
         VolumeGrid g = cubeGrid(16, 4);
         g.periodicAxes = 1;
         addLossyBlock(g, {0, 6, 6}, {4, 9, 9});
         return g;
       }},
      {"periodic x and y in CPML",
       [] {
         VolumeGrid g = cubeGrid(16, 4);
         g.periodicAxes = 3;
         g.cpml = true;
         addLossyBlock(g, {10, 0, 6}, {15, 15, 9});
         return g;
       }},
      {"periodic on every axis",
       [] {
         VolumeGrid g = cubeGrid(16, 0, true);
         addLossyBlock(g, {12, 3, 0}, {15, 8, 4});
         return g;
       }},
      {"perfect-conductor plate",
       [] {
         VolumeGrid g = cubeGrid(18, 4);
         addConductorPlate(g, 9, 5, 12);
         return g;
       }},
      {"Gaussian and finite-box currents",
       [] {
         VolumeGrid g = cubeGrid(22, 4);
         return withSources(g, {gaussianSource({0.11f, 0.105f, 0.112f}, {0.3f, -0.2f, 1.0f}),
                                boxSource({8, 8, 9}, {13, 12, 14}, {0.0f, 1.0f, 0.0f})});
       },
       false},
      {"finite-box current",
       [] {
         VolumeGrid g = cubeGrid(22, 4);
         return withSources(g, {boxSource({8, 8, 9}, {13, 12, 14}, {0.6f, 0.8f, 0.0f})});
       }},
      {"finite-box current across a dielectric's face in CPML",
       [] {
         VolumeGrid g = cubeGrid(22, 4);
         g.cpml = true;
         addLossyBlock(g, {10, 6, 11}, {16, 16, 17});
         return withSources(g, {boxSource({8, 8, 9}, {13, 12, 14}, {0.6f, 0.8f, 0.5f})});
       }},
      {"diagonal permittivity tensors in CPML",
       [] {
         VolumeGrid g = cubeGrid(18, 4);
         g.cpml = true;
         setUniformTensors(g, {2.5, 3.0, 3.5, 0.0, 0.0, 0.0});
         forBox(g, {0, 0, 0}, {17, 17, 17}, [](VolumeCellMaterial& m) { m.sigma = {0.03f, 0.0f, 0.01f}; });
         return g;
       },
       true, false},
      {"adiabatic absorber",
       [] {
         VolumeGrid g = cubeGrid(18, 4);
         g.cpml = true;
         setUniformTensors(g, CellTensor{});
         g.conductivity.assign(g.cells.size(), kZeroCellTensor);
         g.adiabatic = 1.0f;
         return g;
       },
       true, false},
      {"closed plane-wave box with a scatterer and a second wave",
       [] {
         VolumeGrid g = litScatterer();
         g.compositeWaves = {
             makeClosedIllumination(g, {-0.4, 1.0, 0.2}, {1.0, 0.0, 0.0}, kTestCarrierGHz)};
         return g;
       },
       false},
      {"closed plane-wave box lit by waves sharing one ramp",
       [] {
         VolumeGrid g = litScatterer();
         for (const std::array<double, 3>& k : {std::array<double, 3>{-0.4, 1.0, 0.2}, {0.2, -0.3, 1.0}}) {
           VolumeIllumination w = makeClosedIllumination(g, k, {1.0, 0.0, 0.0}, kTestCarrierGHz);
           w.rampCycles = 1.0;
           g.compositeWaves.push_back(w);
         }
         return g;
       },
       false},
      {"plane-wave sheet across z over a dielectric slab",
       [] {
         VolumeGrid g = sheetLit({8, 8, 30}, 2, 6.5);
         addLossyBlock(g, {0, 0, 10}, {7, 7, 14});
         return g;
       },
       false},
      {"plane-wave sheet across x", [] { return sheetLit({30, 6, 6}, 0, 6.25); }, false},
      {"every feature together",
       [] {
         VolumeGrid g = cubeGrid(22, 4);
         g.cpml = true;
         addLossyBlock(g, {2, 4, 3}, {19, 7, 6});
         addDebyeBlock(g, {5, 12, 4}, {16, 17, 15});
         addConductorPlate(g, 16, 6, 15);
         return withSources(g, {gaussianSource({0.11f, 0.105f, 0.112f}, {0.0f, 0.0f, 1.0f}),
                                boxSource({8, 8, 9}, {13, 12, 14}, {1.0f, 0.0f, 0.0f})});
       },
       false},
  };
}

}  // namespace pelk
