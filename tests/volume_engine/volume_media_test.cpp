// Waves inside the volume's media against their analytic media: a Debye medium that relaxes
// within a few time steps and a uniaxial crystal on the tensor path. Each is measured at a few
// resolutions, and its error falls at the order of the scheme.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <iterator>
#include <numbers>

#include "model/physical_constants.hpp"
#include "volume/tensor_helpers.hpp"
#include "volume_engine/cpu_engine.hpp"
#include "volume_engine_fixtures.hpp"
#include "volume_wave_fixtures.hpp"

namespace pelk {
namespace {

using Complex = std::complex<double>;
using std::numbers::pi;

// A plane wave at normal incidence enters a Debye medium whose relaxation time is a few time
// steps. On a run of edges of one medium the lattice's field obeys
// E(z + d) + E(z - d) = 2 cos(k d) E(z) for any mix of waves in either direction, so the phasors
// along the medium give its complex wavenumber k. The semi-implicit update is the bilinear
// transform of the relaxation: the lattice's medium is the Debye medium at the frequency
// Omega = 2 tan(w dt / 2) / dt, and k follows the Yee dispersion relation with that
// permittivity. Against the continuous medium at the carrier, k converges at second order.
TEST(VolumeMedia, AFastDebyeMediumCarriesItsWavenumber) {
  const double eInf = 3.0, delta = 2.0, sigma = 0.02, tauNs = 0.02;
  const double w = 2.0 * pi * kTestCarrierGHz;
  auto permittivity = [&](double frequency) {
    return eInf + delta / Complex(1.0, frequency * tauNs) -
           Complex(0.0, sigma * kInverseEpsilon0PerNs / frequency);
  };
  const Complex continuous = w / kSpeedOfLightMPerNs * std::sqrt(permittivity(w));  // 1/m
  const double mediumWavelength = 2.0 * pi / continuous.real();
  const int32_t resolutions[] = {10, 20, 40};  // cells per wavelength in the medium
  const int32_t pml = 8;
  std::vector<double> errors;
  for (const int32_t n : resolutions) {
    SCOPED_TRACE(n);
    const float d = float(mediumWavelength / n);
    // Two and a half wavelengths of medium after a gap behind the sheet.
    const int32_t faceAt = pml + 10, backAt = faceAt + 5 * n / 2, nz = backAt + pml + 6;
    VolumeGrid g = sheetLit({4, 4, nz}, 2, pml + 6.5, d, pml);
    addOnePoleBlock(g, {0, 0, faceAt}, {3, 3, backAt}, eInf, sigma, delta, tauNs);
    validateVolumeGrid(g);
    const double dt = g.dt;
    std::printf("%d cells per wavelength: dt / tau %.3f\n", n, dt / tauNs);
    VolumeCpuEngine e = makeVolumeCpuEngine(g, &physicsPool());
    const uint32_t period = uint32_t(std::lround(1.0 / (kTestCarrierGHz * dt)));
    stepVolumeCpuEngine(e, g, 0, 14 * period);
    std::vector<double> times;
    std::vector<std::vector<double>> samples(size_t(backAt - faceAt + 1));
    for (uint32_t s = 14 * period; s < 16 * period; ++s) {
      stepVolumeCpuEngine(e, g, s, 1);
      times.push_back(double(s + 1) * dt);
      for (int32_t z = faceAt; z <= backAt; ++z)
        samples[size_t(z - faceAt)].push_back(e.electric.total[0].data()[cellIndex(g, 1, 2, z)]);
    }
    std::vector<Complex> phasor;
    for (const std::vector<double>& v : samples) phasor.push_back(harmonicPhasor(times, v, w));
    // 2 cos(k d), fitted over the edges inside the medium.
    Complex num = 0.0, den = 0.0;
    for (size_t z = 2; z + 2 < phasor.size(); ++z) {
      num += std::conj(phasor[z]) * (phasor[z + 1] + phasor[z - 1]);
      den += std::norm(phasor[z]);
    }
    Complex measured = std::acos(num / den / 2.0) / double(d);
    if (measured.real() < 0.0) measured = -measured;

    const double omega = 2.0 * std::tan(w * dt / 2.0) / dt;
    const Complex bilinear = double(g.cells[cellIndex(g, 0, 0, faceAt)].epsilon[0]) +
                             double(g.cells[cellIndex(g, 0, 0, faceAt)].debye[0][0]) /
                                 Complex(1.0, omega * double(g.tau[0])) -
                             Complex(0.0, double(g.cells[cellIndex(g, 0, 0, faceAt)].sigma[0]) *
                                              kInverseEpsilon0PerNs / omega);
    const double temporal = double(d) * std::sin(w * dt / 2.0) / (kSpeedOfLightMPerNs * dt);
    const Complex lattice = 2.0 / double(d) * std::asin(std::sqrt(bilinear) * temporal);
    const double latticeError = std::abs(measured - lattice) / std::abs(lattice);
    errors.push_back(std::abs(measured - continuous) / std::abs(continuous));
    std::printf("  k = %.4f %+.4fi /m: %.2e from the lattice's Debye medium, %.2e from the "
                "continuous one (%.4f %+.4fi)\n",
                measured.real(), measured.imag(), latticeError, errors.back(), continuous.real(),
                continuous.imag());
    EXPECT_LT(latticeError, 1e-4);
    EXPECT_LT(measured.imag(), 0.0) << "the wave decays along its way";
  }
  EXPECT_LT(errors.front(), 0.03);
  expectSecondOrder(errors, {std::begin(resolutions), std::end(resolutions)});
}

// A short current of moment p in a lossless dielectric of relative permittivity 4 radiates
// eta0 / n (n k0)^2 p^2 / (12 pi), n = 2 times what it radiates in vacuum. In a lossless
// lattice the work the current does on the field, -<J(n + 1/2) (E(n + 1) + E(n)) / 2>, is what
// leaves through the absorber, and the lattice radiates more than the continuum by its
// second-order dispersion error.
TEST(VolumeMedia, APointCurrentInADielectricRadiatesTwiceItsVacuumPower) {
  const double permittivity = 4.0, index = std::sqrt(permittivity);
  const double k0 = 2.0 * pi * kTestCarrierGHz / kSpeedOfLightMPerNs;
  const int32_t resolutions[] = {10, 20, 40};  // cells per wavelength in the medium
  std::vector<double> errors;
  for (const int32_t r : resolutions) {
    SCOPED_TRACE(r);
    const float d = float(2.0 * pi / (index * k0) / r);
    // The absorber 0.4 wavelengths from the current, as the vacuum power test has it.
    const int32_t pml = 8, n = int32_t(std::lround(0.8 * r)) + 2 * pml + 7, c = n / 2;
    VolumeGrid g = makeVolumeGrid({n, n, n}, {d, d, d}, float(permittivity), false, pml);
    g.cpml = true;
    g.cpmlFrequency = float(kTestCarrierGHz);
    VolumeSource s = gaussianSource({c * d, c * d, (c + 0.5f) * d}, {0.0f, 0.0f, 1.0f});
    s.width = 0.25f * d;  // 0.03 % of the weight on each nearest edge
    setVolumeSources(g, {s});
    const VolumeSource& source = g.sources[0];
    // The fit's frequency is the current's own: near the current the field is almost all
    // reactive, and its small in-phase part would turn any error of phase into power.
    const double w = 2.0 * pi * double(source.frequency);
    // The current's edges and their shares of its moment.
    std::vector<std::pair<size_t, double>> edges;
    double total = 0.0;
    for (int32_t z = c - 1; z <= c + 1; ++z)
      for (int32_t y = c - 1; y <= c + 1; ++y)
        for (int32_t x = c - 1; x <= c + 1; ++x) {
          const double weight = g.currentProfileWeight(source, {x, y, z}, 2);
          if (weight > 0.0) edges.push_back({cellIndex(g, x, y, z), weight});
          total += weight;
        }
    auto weighted = [&](const VolumeCpuEngine& e) {
      double sum = 0.0;
      for (const auto& [i, weight] : edges) sum += weight / total * e.electric.total[2].data()[i];
      return sum;
    };
    VolumeCpuEngine e = makeVolumeCpuEngine(g, &physicsPool());
    const double dt = g.dt;
    const uint32_t period = uint32_t(std::lround(1.0 / (kTestCarrierGHz * dt)));
    const uint32_t settle = 10 * period;
    stepVolumeCpuEngine(e, g, 0, settle);
    std::vector<double> times, samples;
    double before = weighted(e);
    for (uint32_t step = settle; step < settle + 2 * period; ++step) {
      stepVolumeCpuEngine(e, g, step, 1);
      const double after = weighted(e);
      times.push_back((double(step) + 0.5) * dt);  // when the current of the step flows
      samples.push_back(0.5 * (before + after));
      before = after;
    }
    // The drive A sin(w t + phase) has the phasor A exp(i (phase - pi / 2)).
    const Complex moment =
        double(source.amplitude) * std::exp(Complex(0.0, double(source.phase) - pi / 2.0));
    const double work = -0.5 * std::real(harmonicPhasor(times, samples, w) * std::conj(moment));
    const double p = source.amplitude;
    const double vacuum = kFreeSpaceImpedanceOhm * k0 * k0 * p * p / (12.0 * pi);
    errors.push_back(work / (index * vacuum) - 1.0);
    std::printf("%d cells per wavelength in the medium: %.4f times n times the vacuum power\n", r,
                work / (index * vacuum));
  }
  EXPECT_GT(errors.back(), 0.0) << "the lattice radiates more than the continuum";
  EXPECT_LT(errors.front(), 0.06);
  expectSecondOrder(errors, {std::begin(resolutions), std::end(resolutions)});
}

// The two modes of a transverse field that follows X(n + 1) + X(n - 1) = M X(n) + b: each
// eigenvalue of M is 2 cos(w dt) of one mode, its eigenvector the mode's polarization. The
// constant b carries a static longitudinal field, which a wave along a tilted axis leaves.
struct TransverseModes {
  std::array<double, 2> cosines{};           // cos(w dt), the slower mode first
  std::array<double, 2> polarizationDeg{};   // from x towards y, in [0, 180)
};

TransverseModes transverseModes(const std::vector<std::array<double, 2>>& x) {
  // Least squares of y = M x + b, one row of M (and its b) per component of y.
  double a[3][3] = {};
  double rhs[2][3] = {};
  for (size_t n = 1; n + 1 < x.size(); ++n) {
    const double basis[3] = {x[n][0], x[n][1], 1.0};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) a[r][c] += basis[r] * basis[c];
      for (int out = 0; out < 2; ++out) rhs[out][r] += basis[r] * (x[n + 1][out] + x[n - 1][out]);
    }
  }
  const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                     a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  auto solve = [&](const double* v, int column) {  // Cramer's rule
    double m[3][3];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m[r][c] = c == column ? v[r] : a[r][c];
    return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
            m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
            m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) /
           det;
  };
  const double m00 = solve(rhs[0], 0), m01 = solve(rhs[0], 1);
  const double m10 = solve(rhs[1], 0), m11 = solve(rhs[1], 1);
  const double half = (m00 + m11) / 2.0;
  const double root = std::sqrt(std::max(half * half - (m00 * m11 - m01 * m10), 0.0));
  TransverseModes modes;
  // The slower mode has the larger cos(w dt).
  for (int k = 0; k < 2; ++k) {
    const double lambda = k == 0 ? half + root : half - root;
    modes.cosines[size_t(k)] = lambda / 2.0;
    const double vx = m01, vy = lambda - m00;
    const bool other = std::hypot(lambda - m11, m10) > std::hypot(vx, vy);
    double angle = other ? std::atan2(m10, lambda - m11) : std::atan2(vy, vx);
    angle = std::fmod(angle * 180.0 / pi + 360.0, 180.0);
    modes.polarizationDeg[size_t(k)] = angle;
  }
  return modes;
}

// Standing waves along z in a uniaxial crystal (relative permittivity 4 along its axis, 2
// across it) that fills a periodic lattice. Along z it carries two waves: the ordinary one,
// polarized across the plane of z and the axis, at index sqrt 2, and the extraordinary one,
// polarized along the axis' plan direction, at 1 / n^2 = cos^2(theta) / 2 + sin^2(theta) / 4 for
// an axis at theta from z. The tensors come from the principal values turned as a tensor object
// turns them. The lattice's indices converge on the crystal's at second order; the
// polarizations are those of the crystal at every resolution.
TEST(VolumeMedia, AUniaxialCrystalCarriesItsOrdinaryAndExtraordinaryWaves) {
  struct Case {
    const char* name;
    double tiltDeg;     // of the axis from z
    double azimuthDeg;  // of its plan direction from x
  };
  const Case cases[] = {
      {"axis across z at 30 degrees from x", 90.0, 30.0},
      {"axis tilted 60 degrees from z, at 30 degrees from x", 60.0, 30.0},
      {"axis tilted 30 degrees from z, at 120 degrees from x", 30.0, 120.0},
  };
  const double across = 2.0, along = 4.0;
  const int32_t resolutions[] = {16, 32};  // cells per wavelength along z
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double tilt = c.tiltDeg * pi / 180.0, azimuth = c.azimuthDeg * pi / 180.0;
    const std::array<double, 2> expected{
        1.0 / std::sqrt(std::cos(tilt) * std::cos(tilt) / across +
                        std::sin(tilt) * std::sin(tilt) / along),
        std::sqrt(across)};
    // z turned onto the axis: about the plan direction's normal, by the tilt.
    const CellTensor crystal = rotatePrincipalTensor(
        {across, across, along}, {-std::sin(azimuth), std::cos(azimuth), 0.0}, c.tiltDeg);
    std::array<std::vector<double>, 2> errors;
    for (const int32_t nz : resolutions) {
      SCOPED_TRACE(nz);
      VolumeGrid g = makeVolumeGrid({4, 4, nz}, {kTestSpacingM, kTestSpacingM, kTestSpacingM},
                                    1.0f, true, 0);
      g.setPermittivityTensors(std::vector<CellTensor>(g.cells.size(), crystal));
      const double k = 2.0 * pi / (nz * double(kTestSpacingM));
      // Both modes at once: E across z, H zero.
      std::vector<VolumeValue> start(g.cells.size());
      for (int32_t z = 0; z < nz; ++z)
        for (int32_t y = 0; y < 4; ++y)
          for (int32_t x = 0; x < 4; ++x) {
            const float wave = float(std::cos(k * z * kTestSpacingM));
            start[cellIndex(g, x, y, z)].electricA = {wave, 0.6f * wave, 0.0f};
          }
      VolumeCpuEngine e = makeVolumeCpuEngine(g, &physicsPool());
      loadVolumeCpuEngine(e, start, nullptr);
      std::vector<std::array<double, 2>> amplitude;
      for (uint32_t s = 0; s < uint32_t(20 * nz); ++s) {
        stepVolumeCpuEngine(e, g, s, 1);
        std::array<double, 2> p{};
        for (int32_t z = 0; z < nz; ++z) {
          const double wave = std::cos(k * z * kTestSpacingM);
          for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
              for (int comp = 0; comp < 2; ++comp)
                p[size_t(comp)] += e.electric.total[size_t(comp)].data()[cellIndex(g, x, y, z)] * wave;
        }
        amplitude.push_back(p);
      }
      const TransverseModes modes = transverseModes(amplitude);
      for (size_t m = 0; m < 2; ++m) {
        const double index = kSpeedOfLightMPerNs * k * double(g.dt) / std::acos(modes.cosines[m]);
        errors[m].push_back(std::fabs(index / expected[m] - 1.0));
        std::printf("%s, %d cells: %s index %.5f (crystal %.5f), polarized at %.3f degrees\n",
                    c.name, nz, m == 0 ? "extraordinary" : "ordinary", index, expected[m],
                    modes.polarizationDeg[m]);
        // The extraordinary wave along the axis' plan direction, the ordinary one across it.
        const double towards = std::fmod(c.azimuthDeg + (m == 0 ? 0.0 : 90.0), 180.0);
        double off = std::fabs(modes.polarizationDeg[m] - towards);
        off = std::min(off, 180.0 - off);
        EXPECT_LT(off, 0.01);
      }
    }
    for (size_t m = 0; m < 2; ++m) {
      SCOPED_TRACE(m == 0 ? "extraordinary" : "ordinary");
      EXPECT_LT(errors[m][0], 0.01);
      expectSecondOrder(errors[m], {std::begin(resolutions), std::end(resolutions)});
    }
  }
}

}  // namespace
}  // namespace pelk
