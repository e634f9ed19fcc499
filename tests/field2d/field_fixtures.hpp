#pragma once
#include <complex>
#include <numbers>
#include <vector>

#include "field2d/absorbing_layers.hpp"
#include "field2d/field_study.hpp"
#include "field2d/field_update.hpp"
#include "model/physical_constants.hpp"

namespace pelk {

// n x n cells of vacuum, `cell` m wide, at the study's Courant number; no sources.
inline FieldStudy vacuumStudy(int32_t n, float cell, bool transverseElectric = false) {
  FieldStudy s;
  s.cells = n;
  s.transverseElectric = transverseElectric;
  s.regionMax = {float(n) * cell, float(n) * cell};
  s.dx = s.dy = cell;
  s.dt = cell * 0.42f / kSpeedOfLightMPerNsF;
  s.wavelength = 16.0f * cell;
  const size_t count = size_t(n) * size_t(n);
  s.scalarCoefficients.assign(count, {1.0f, 0.0f});
  s.electricCoefficients.assign(count, {1.0f, 0.0f, 1.0f, 0.0f});
  s.permittivity.assign(count, {1.0f, 0.0f, 1.0f, 0.0f});
  s.debyeStrength.assign(count, glm::vec4(0.0f));
  return s;
}

// A source at cell (x, y) with Gaussian radii rx and ry in cells, radiating `cycles` carrier
// cycles (0: continuous).
inline void addSource(FieldStudy& s, float x, float y, float rx, float ry, float cycles,
                      float amplitude = 1.0f) {
  s.sources.push_back({x, y, amplitude, 0.0f});
  s.sourceShapes.push_back({1.0f / rx, 1.0f / ry, 1.0f, cycles});
}

struct ElectromagneticRun {
  ElectromagneticField state;
  PolarizationState polarization;
  ElectromagneticField auxiliary;
};

inline ElectromagneticRun startElectromagnetic(const FieldStudy& s) {
  ElectromagneticRun run{zeroElectromagneticField(s.cells), {}, {}};
  for (int32_t l = 0; l < s.debyePoles; ++l)
    run.polarization[l] = zeroElectromagneticField(s.cells);
  if (s.convolutionPml) run.auxiliary = zeroElectromagneticField(s.cells);
  return run;
}

// The out-of-plane field (a + b) at the given cells after every one of `steps` steps.
inline std::vector<std::vector<float>> recordOutOfPlane(const FieldStudy& s,
                                                        const std::vector<glm::vec4>& profile,
                                                        int32_t steps,
                                                        const std::vector<int32_t>& cells,
                                                        WorkerPool* pool = &sharedWorkerPool()) {
  ElectromagneticRun run = startElectromagnetic(s);
  std::vector<std::vector<float>> records(cells.size());
  for (int32_t n = 0; n < steps; ++n) {
    stepElectromagneticCpu(s, profile, run.state, n, run.polarization, run.auxiliary, pool);
    for (size_t c = 0; c < cells.size(); ++c) {
      records[c].push_back(run.state.a[cells[c]] + run.state.b[cells[c]]);
    }
  }
  return records;
}

// The phasor of a record sampled every dt ns at frequency f (GHz), for exp(+i omega t).
inline std::complex<double> phasorAt(const std::vector<float>& record, double dt, double f) {
  std::complex<double> sum = 0.0;
  for (size_t n = 0; n < record.size(); ++n) {
    sum += double(record[n]) * std::polar(1.0, -2.0 * std::numbers::pi * f * dt * double(n));
  }
  return sum;
}

}  // namespace pelk
