#pragma once
// What the solver's physics tests read off the CPU engine: the phasor of a sampled field, the
// energy of the whole field, and the pool the engines step on.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "platform/worker_pool.hpp"
#include "volume_engine/cpu_engine.hpp"
#include "volume_engine_fixtures.hpp"

namespace pelk {

inline WorkerPool& physicsPool() {
  static WorkerPool pool(3);
  return pool;
}

// The phasor a - i b of samples fitted as c + a cos(w t) + b sin(w t) (time factor exp(+i w t)).
inline std::complex<double> harmonicPhasor(const std::vector<double>& t,
                                           const std::vector<double>& v, double w) {
  double m[3][4] = {};
  for (size_t n = 0; n < t.size(); ++n) {
    const double basis[3] = {1.0, std::cos(w * t[n]), std::sin(w * t[n])};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m[r][c] += basis[r] * basis[c];
      m[r][3] += basis[r] * v[n];
    }
  }
  for (int p = 0; p < 3; ++p)
    for (int r = 0; r < 3; ++r) {
      if (r == p) continue;
      const double f = m[r][p] / m[p][p];
      for (int c = 0; c < 4; ++c) m[r][c] -= f * m[p][c];
    }
  return {m[1][3] / m[1][1], -m[2][3] / m[2][2]};
}

// The sum over all edges of epsilon E^2 + H^2 (the magnetic field is stored times the vacuum
// impedance): the field energy in units of epsilon0 / 2 (V/m)^2 per cell volume.
inline double fieldEnergy(const VolumeCpuEngine& e, const VolumeGrid& g) {
  double sum = 0.0;
  for (int c = 0; c < 3; ++c) {
    const float* electric = e.electric.total[size_t(c)].data();
    const float* magnetic = e.magnetic.total[size_t(c)].data();
    for (size_t i = 0; i < e.cells(); ++i)
      sum += double(g.cells[i].epsilon[size_t(c)]) * electric[i] * electric[i] +
             double(magnetic[i]) * magnetic[i];
  }
  return sum;
}

// Errors measured over a table of resolutions (cells per wavelength, or anything in proportion
// to them) fall at second order from each resolution to the next.
inline void expectSecondOrder(const std::vector<double>& errors,
                              const std::vector<double>& resolutions) {
  for (size_t i = 0; i + 1 < errors.size(); ++i) {
    SCOPED_TRACE(resolutions[i]);
    const double order =
        std::log(errors[i] / errors[i + 1]) / std::log(resolutions[i + 1] / resolutions[i]);
    EXPECT_GE(order, 1.8);
    EXPECT_LE(order, 2.2);
  }
}

// Once its source has stopped, a pulse in a passive grid can only lose energy to the absorber:
// a field that is no longer finite, or holds more than it did then, is a fault of the step and
// never a wave the absorber took. The half per cent allows for the leapfrog's staggered energy.
inline void expectPassivePulse(double energyWhenSourceStopped, double energyAtEnd) {
  EXPECT_TRUE(std::isfinite(energyAtEnd)) << energyAtEnd;
  EXPECT_GT(energyWhenSourceStopped, 0.0);
  EXPECT_LE(energyAtEnd, 1.005 * energyWhenSourceStopped)
      << "the field grew after its source stopped";
}

}  // namespace pelk
