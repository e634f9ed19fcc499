#include "studies/lattice_flux.hpp"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "message_of.hpp"
#include "studies/dipole_fields.hpp"

namespace pelk {
namespace {

using test::Complex;
using std::numbers::pi;

constexpr double kWavelengthM = 0.125;

// A field given at every point, read as the volume reads its lattice: the value of component c
// on the Yee nodes of that component (electric ones half a cell along their own axis, magnetic
// ones along the two others), trilinearly interpolated.
using PointField = std::function<VolumePhasor(const glm::dvec3&)>;

std::complex<double> latticeSample(const PointField& field, const glm::dvec3& p,
                                   const glm::dvec3& h, bool magnetic, int c) {
  std::array<double, 3> offset{}, frac{};
  std::array<double, 3> base{};
  for (int a = 0; a < 3; ++a) {
    offset[a] = ((a == c) != magnetic) ? 0.5 : 0.0;
    const double u = p[a] / h[a] - offset[a];
    base[a] = std::floor(u + 1e-9);
    frac[a] = std::max(0.0, u - base[a]);
  }
  std::complex<double> sum = 0.0;
  for (int corner = 0; corner < 8; ++corner) {
    double w = 1.0;
    glm::dvec3 node{0.0};
    for (int a = 0; a < 3; ++a) {
      const int bit = (corner >> a) & 1;
      w *= bit ? frac[a] : 1.0 - frac[a];
      node[a] = (base[a] + bit + offset[a]) * h[a];
    }
    if (w == 0.0) continue;
    const VolumePhasor f = field(node);
    sum += w * (magnetic ? f.magnetic[c] : f.electric[c]);
  }
  return sum;
}

std::vector<LatticeFluxValue> latticeValues(const std::vector<LatticeFluxSample>& samples,
                                            const glm::dvec3& h, const PointField& field) {
  std::vector<LatticeFluxValue> values;
  for (const LatticeFluxSample& s : samples)
    values.push_back({latticeSample(field, s.position, h, false, s.electric),
                      latticeSample(field, s.position, h, true, s.magnetic)});
  return values;
}

double latticePower(const LatticeBox& box, const PointField& field) {
  return latticeFluxPower(box, latticeValues(latticeFluxSamples(box), box.spacing, field));
}

// A plane wave of the lattice: every component exp(-i k . r) on its own nodes, H along the
// lattice wavevector K_a = 2 sin(k_a h_a / 2) / h_a, which solves the discrete curl equations at
// the frequency the lattice gives |K|.
struct LatticeWave {
  glm::dvec3 k{0.0};
  ComplexVector electric{};  // orthogonal to K
  ComplexVector magnetic{};

  LatticeWave(const glm::dvec3& wavevector, const glm::dvec3& h, const ComplexVector& polarization)
      : k(wavevector) {
    glm::dvec3 K{0.0};
    for (int a = 0; a < 3; ++a) K[a] = 2.0 * std::sin(k[a] * h[a] / 2.0) / h[a];
    const glm::dvec3 unit = K / std::sqrt(K.x * K.x + K.y * K.y + K.z * K.z);
    const Complex along = test::dotOf(unit, polarization);
    for (int a = 0; a < 3; ++a) electric[a] = polarization[a] - along * unit[a];
    magnetic = test::crossOf(unit, electric);
  }
  VolumePhasor at(const glm::dvec3& r) const {
    const Complex phase = std::exp(Complex(0.0, -(k.x * r.x + k.y * r.y + k.z * r.z)));
    VolumePhasor p;
    for (int a = 0; a < 3; ++a) {
      p.electric[a] = electric[a] * phase;
      p.magnetic[a] = magnetic[a] * phase;
    }
    return p;
  }
};

// Lattice waves meeting from three directions at one frequency solve the lattice's equations
// without a source: whatever the box, as much power enters as leaves, to rounding, though their
// interference carries power through every face. Products of interpolated fields do not balance
// so: the flux must pair each edge with its own magnetic nodes and share the box edges.
TEST(LatticeFlux, InterferingLatticeWavesCarryNoNetPowerIntoAnyBox) {
  const glm::dvec3 h{0.01, 0.012, 0.009};
  // One frequency: |K| equal for all three waves.
  const double target = 2.0 * pi / kWavelengthM;
  const auto wavevector = [&](const glm::dvec3& direction) {
    const glm::dvec3 d = direction / std::sqrt(glm::dot(direction, direction));
    double lo = 0.0, hi = 2.0 * target;
    for (int i = 0; i < 200; ++i) {
      const double mid = 0.5 * (lo + hi);
      double k2 = 0.0;
      for (int a = 0; a < 3; ++a) k2 += std::pow(2.0 * std::sin(mid * d[a] * h[a] / 2.0) / h[a], 2);
      (std::sqrt(k2) < target ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi) * d;
  };
  const LatticeWave waves[] = {
      {wavevector({1.0, 0.0, 0.0}), h, {0.0, 1.0, Complex(0.0, 0.5)}},
      {wavevector({-0.3, 1.0, 0.4}), h, {Complex(0.7, 0.2), 0.0, 1.0}},
      {wavevector({0.2, -0.5, -1.0}), h, {1.0, Complex(0.0, -0.8), 0.3}},
  };
  const PointField field = [&](const glm::dvec3& r) {
    VolumePhasor sum;
    for (const LatticeWave& w : waves) {
      const VolumePhasor p = w.at(r);
      for (int a = 0; a < 3; ++a) {
        sum.electric[a] += p.electric[a];
        sum.magnetic[a] += p.magnetic[a];
      }
    }
    return sum;
  };
  struct Case {
    const char* name;
    std::array<int32_t, 3> low, high;
  };
  const Case cases[] = {
      {"one cell", {3, 4, 5}, {4, 5, 6}},
      {"a slab one cell thick", {0, 2, 1}, {9, 3, 7}},
      {"a cube of seven cells", {-2, 1, 4}, {5, 8, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LatticeBox box{c.low, c.high, h};
    // The power through the +x face alone, for scale.
    const std::vector<LatticeFluxSample> samples = latticeFluxSamples(box);
    const std::vector<LatticeFluxValue> values = latticeValues(samples, h, field);
    double face = 0.0;
    for (size_t i = 0; i < samples.size(); ++i)
      if (samples[i].electric != 0 && samples[i].position.x == double(c.high[0]) * h.x)
        face += samples[i].weight * std::real(values[i].electric * std::conj(values[i].magnetic));
    const double net = latticeFluxPower(samples, values);
    EXPECT_GT(std::fabs(face), 1e-9);
    EXPECT_LT(std::fabs(net), 1e-12 * std::fabs(face)) << net << " against " << face;
  }
}

// A smooth field read off the lattice: the flux is a quadrature of the Poynting vector, so the
// power of a dipole comes out at second order in the cell size, whatever the box.
TEST(LatticeFlux, TheFluxOfAContinuousDipoleConvergesAtSecondOrder) {
  const double k = 2.0 * pi / kWavelengthM;
  const test::Dipole dipole{{0.0, Complex(0.3, 0.1), 1.0}, {0.0313, 0.0287, 0.0301}, k};
  const PointField field = [&](const glm::dvec3& r) { return dipole.at(r); };
  const int32_t resolutions[] = {8, 16, 32};  // cells across the box of half a wavelength
  std::vector<double> errors;
  for (const int32_t n : resolutions) {
    SCOPED_TRACE(n);
    const double d = 0.5 * kWavelengthM / n;
    const LatticeBox box{{0, 0, 0}, {n, n, n}, {d, d, d}};
    errors.push_back(std::fabs(latticePower(box, field) / dipole.radiatedPower() - 1.0));
  }
  EXPECT_LT(errors[0], 0.1);
  for (size_t i = 0; i + 1 < errors.size(); ++i) {
    const double order = std::log2(errors[i] / errors[i + 1]);
    EXPECT_GT(order, 1.8) << errors[i] << " " << errors[i + 1];
    EXPECT_LT(order, 2.2) << errors[i] << " " << errors[i + 1];
  }
}

TEST(LatticeFlux, RefusesWhatIsNotAClosedLatticeBox) {
  const glm::dvec3 h{0.01, 0.01, 0.02};
  const LatticeBox box{{0, 0, 0}, {2, 3, 1}, h};
  const size_t samples = latticeFluxSamples(box).size();
  const LatticeFluxValue nan{std::numeric_limits<double>::quiet_NaN(), 0.0};
  struct Case {
    const char* name;
    std::function<void()> run;
    const char* refusal;
  };
  const Case cases[] = {
      {"empty along z", [&] { latticeFluxSamples({{0, 0, 1}, {2, 3, 1}, h}); },
       "runtime: Invalid volume surface bounds"},
      {"no spacing", [&] { latticeFluxSamples({{0, 0, 0}, {2, 3, 1}, {0.01, 0.0, 0.02}}); },
       "runtime: Invalid volume surface bounds"},
      {"a value short",
       [&] { latticeFluxPower(box, std::vector<LatticeFluxValue>(samples - 1)); },
       "runtime: Closed volume surface field count mismatch"},
      {"a value not finite",
       [&] {
         std::vector<LatticeFluxValue> v(samples);
         v[samples / 2] = nan;
         latticeFluxPower(box, v);
       },
       "runtime: Nonfinite surface phasor"},
      {"phasors short",
       [&] { latticeFluxValues(latticeFluxSamples(box), std::vector<VolumePhasor>(3)); },
       "runtime: Closed volume surface field count mismatch"},
      {"a surface off the nodes",
       [&] { latticeBoxOf({{0.0, 0.0, 0.0}, {0.02, 0.035, 0.02}, 4}, h); },
       "other: Lattice flux needs a surface on lattice nodes"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusalOf(c.run), c.refusal) << c.name;
  const LatticeBox of = latticeBoxOf({{0.03, 0.0, 0.04}, {0.05, 0.02, 0.1}, 4}, h);
  EXPECT_EQ(of.low, (std::array<int32_t, 3>{3, 0, 2}));
  EXPECT_EQ(of.high, (std::array<int32_t, 3>{5, 2, 5}));
}

}  // namespace
}  // namespace pelk
