// The two-channel scattering study run to completion on the CPU engine: a small dielectric
// sphere scatters what the Mie series says, and being lossless it absorbs nothing, so the total
// field's net flow into the energy surfaces closes on zero.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "model/physical_constants.hpp"
#include "scattering_cpu_measurement.hpp"
#include "volume/volume_constants.hpp"

namespace pelk {
namespace {

using Complex = std::complex<double>;
using std::numbers::pi;

constexpr double kImpedanceOhm = 376.730313668;

// The scattering cross-section (m2) of a sphere of radius a and real relative index m at
// wavenumber k, from the first `terms` Mie coefficients.
double mieCrossSection(double k, double a, double m, int terms) {
  const double x = k * a, mx = m * x;
  const auto psi = [](int n, double z) { return z * std::sph_bessel(n, z); };
  const auto xi = [](int n, double z) {
    return Complex(z * std::sph_bessel(n, z), z * std::sph_neumann(n, z));
  };
  double sum = 0.0;
  for (int n = 1; n <= terms; ++n) {
    const double p = psi(n, x), pm = psi(n, mx);
    const double dp = psi(n - 1, x) - n * p / x, dpm = psi(n - 1, mx) - n * pm / mx;
    const Complex s = xi(n, x), ds = xi(n - 1, x) - double(n) * s / x;
    const Complex an = (m * pm * dp - p * dpm) / (m * pm * ds - s * dpm);
    const Complex bn = (pm * dp - m * p * dpm) / (pm * ds - m * s * dpm);
    sum += (2 * n + 1) * (std::norm(an) + std::norm(bn));
  }
  return 2.0 * pi / (k * k) * sum;
}

TEST(ScatteringPhysics, SmallDielectricSphereMatchesMieAndConservesEnergy) {
  // A sphere of four cells' radius, permittivity 4, at ka = 0.5: 50 cells per wavelength; the
  // Mie series of the sphere of equal volume. The staircase scatters about 11 % more.
  const int32_t n = 53, pml = 4, centre = 26, radius = 4;
  const float d = 0.005f;
  VolumeGrid g = makeVolumeGrid({n, n, n}, {d, d, d}, 1.0f, false, pml);
  g.cpml = true;
  uint64_t inside = 0;
  for (int32_t z = 0; z < n; ++z)
    for (int32_t y = 0; y < n; ++y)
      for (int32_t x = 0; x < n; ++x) {
        const double r2 = std::pow(x + 0.5 - centre, 2) + std::pow(y + 0.5 - centre, 2) +
                          std::pow(z + 0.5 - centre, 2);
        if (r2 > radius * radius) continue;
        g.cells[uint64_t(x) + uint64_t(n) * (uint64_t(y) + uint64_t(n) * uint64_t(z))].epsilon = {
            4.0f, 4.0f, 4.0f};
        ++inside;
      }
  // The sphere of the same volume.
  const double a = std::cbrt(3.0 * double(inside) / (4.0 * pi)) * d;
  const double k = 0.5 / a, frequency = k * kSpeedOfLightMPerNs / (2.0 * pi);
  g.cpmlFrequency = float(frequency);

  auto run = std::make_shared<test::CpuChannelRun>();
  ScatteringStudy study;
  const glm::dvec3 phaseCentre(centre * double(d));
  study.begin(test::cpuScatteringMeasurement(run, 2.0, 1.5), g, frequency, phaseCentre,
              {1.0, 0.2, 0.1}, {{1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, {-1.0, 1.0, 0.0}},
              RadiationSettings{});
  while (study.active()) study.tick(4096);
  ASSERT_TRUE(study.complete) << study.status;

  const double sigma = mieCrossSection(k, a, 2.0, 6);
  const std::array<ChannelPowerForm, 2> power = study.power();
  // Unit incident amplitude: intensity 1 / (2 Z0).
  const Complex circular0(1.0 / std::sqrt(2.0), 0.0), circular1(0.0, 1.0 / std::sqrt(2.0));
  for (const double p : {power[0].q0, power[0].q1, power[0].value(circular0, circular1)}) {
    const double measured = p * 2.0 * kImpedanceOhm;
    EXPECT_NEAR(measured / sigma, 1.0, 0.15) << measured << " against " << sigma;
  }
  // Lossless: no lossy edge, and what flows in through the energy surfaces is within the closure
  // tolerance of nothing.
  EXPECT_EQ(power[1].q0, 0.0);
  EXPECT_EQ(power[1].q1, 0.0);
  EXPECT_LE(study.closureBound, 0.02);
  EXPECT_TRUE(study.energyPassed);
  EXPECT_TRUE(study.resolved) << study.status;
  EXPECT_TRUE(study.matrices.has_value());
  EXPECT_LE(std::max(study.quality[0].transversality, study.quality[1].transversality), 2e-5);
}

}  // namespace
}  // namespace pelk
