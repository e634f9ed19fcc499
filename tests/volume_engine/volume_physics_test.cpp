// The solver against physics nobody here wrote: the field of a point dipole, the reflection of
// the convolutional absorber, slabs and half-spaces against their permittivities and the
// dispersion relation of the Yee lattice. They run on the CPU engine, which the GPU tests hold
// bit for bit to the kernels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>

#include "materials/layer_stack.hpp"
#include "volume_engine/cpu_engine.hpp"
#include "volume_engine_fixtures.hpp"
#include "volume_wave_fixtures.hpp"

namespace pelk {
namespace {

using Complex = std::complex<double>;
using std::numbers::pi;

constexpr double kLightMPerNs = 0.299792458;
constexpr double kImpedanceOhm = 376.730313668;

// A z-directed current on the edge of cell `at`: a quarter of a cell wide, it leaves 0.03 % of
// its weight on each of the nearest edges beside it.
VolumeSource pointDipole(const VolumeGrid& g, std::array<int32_t, 3> at, float pulseCycles) {
  VolumeSource s;
  for (int a = 0; a < 3; ++a) s.position[a] = float(at[a] + (a == 2 ? 0.5 : 0.0)) * g.spacing[a];
  s.orientation = {0.0f, 0.0f, 1.0f};
  s.width = 0.25f * g.spacing[0];
  s.amplitude = 1e-3f;
  s.frequency = 2.4f;
  s.phase = 0.3f;
  s.pulseCycles = pulseCycles;
  return s;
}

float electricZ(const VolumeCpuEngine& e, const VolumeGrid& g, std::array<int32_t, 3> at) {
  return e.electric.total[2].data()[cellIndex(g, at[0], at[1], at[2])];
}

// A Hertzian dipole of moment m along z (exp(+i w t)): Ez at distance r on the equator and on
// the axis.
Complex equatorialField(Complex m, double k, double r) {
  const Complex ikr(0.0, k * r);
  return -Complex(0.0, kImpedanceOhm * k) * m / (4.0 * pi * r) *
         (1.0 + 1.0 / ikr - 1.0 / (k * r * k * r)) * std::exp(-ikr);
}
Complex axialField(Complex m, double k, double r) {
  const Complex ikr(0.0, k * r);
  return kImpedanceOhm * m / (2.0 * pi * r * r) * (1.0 + 1.0 / ikr) * std::exp(-ikr);
}

TEST(VolumePhysics, APointDipoleRadiatesTheAnalyticNearAndFarField) {
  // 25 cells per wavelength at 2.4 GHz; the samples lie 10 cells from the dipole, kr = 2.5.
  const int32_t n = 48, c = 24, r = 10;
  VolumeGrid g = makeVolumeGrid({n, n, n}, {0.005f, 0.005f, 0.005f}, 1.0f, false, 8);
  g.cpml = true;
  const VolumeSource dipole = pointDipole(g, {c, c, c}, 0.0f);
  setVolumeSources(g, {dipole});
  VolumeCpuEngine e = makeVolumeCpuEngine(g, &physicsPool());
  const double f = dipole.frequency, w = 2.0 * pi * f, dt = g.dt;
  const uint32_t period = uint32_t(std::lround(1.0 / (f * dt)));
  const uint32_t settle = 9 * period, window = 2 * period;
  stepVolumeCpuEngine(e, g, 0, settle);
  const std::array<std::array<int32_t, 3>, 4> equator = {
      {{c + r, c, c}, {c - r, c, c}, {c, c + r, c}, {c, c - r, c}}};
  const std::array<std::array<int32_t, 3>, 2> axis = {{{c, c, c + r}, {c, c, c - r}}};
  std::vector<double> times;
  std::vector<std::vector<double>> samples(6);
  for (uint32_t s = settle; s < settle + window; ++s) {
    stepVolumeCpuEngine(e, g, s, 1);
    times.push_back(double(s + 1) * dt);
    for (size_t p = 0; p < 4; ++p) samples[p].push_back(electricZ(e, g, equator[p]));
    for (size_t p = 0; p < 2; ++p) samples[4 + p].push_back(electricZ(e, g, axis[p]));
  }
  // The drive A sin(w t + phase) has the phasor A exp(i (phase - pi / 2)).
  const Complex moment = double(dipole.amplitude) * std::exp(Complex(0.0, dipole.phase - pi / 2.0));
  const double k = w / kLightMPerNs, distance = r * double(g.spacing[0]);
  for (size_t p = 0; p < 6; ++p) {
    SCOPED_TRACE(p);
    const Complex expected =
        p < 4 ? equatorialField(moment, k, distance) : axialField(moment, k, distance);
    const Complex measured = harmonicPhasor(times, samples[p], w);
    EXPECT_LT(std::abs(measured - expected) / std::abs(expected), 0.02)
        << measured << " " << expected;
  }
}

TEST(VolumePhysics, TheConvolutionalAbsorberReflectsLessThanFortyDecibelsAtNormalIncidence) {
  // The same pulse in a grid and in one twice as large, whose boundary it does not reach within
  // the window: their difference at a probe before the absorber is the absorber's reflection.
  struct Domain {
    int32_t n;
    VolumeGrid grid;
    VolumeCpuEngine engine;
  };
  const int32_t pml = 8, run = 8;  // the probe lies `run` cells from the source along x
  auto build = [&](int32_t n) {
    VolumeGrid g = cubeGrid(n, pml);
    g.cpml = true;
    setVolumeSources(g, {pointDipole(g, {n / 2, n / 2, n / 2}, 3.0f)});
    VolumeCpuEngine e = makeVolumeCpuEngine(g, &physicsPool());
    return Domain{n, std::move(g), std::move(e)};
  };
  Domain small = build(40), large = build(80);
  // The absorber of the small grid begins 11 cells from the source: its reflection reaches the
  // probe as the field of an image 14 cells away, which the large grid shows undisturbed.
  const int32_t absorberStart = small.n - 1 - pml - small.n / 2, image = 2 * absorberStart - run;
  auto probe = [](const Domain& d, int32_t along) {
    const int32_t c = d.n / 2;
    return electricZ(d.engine, d.grid, {c + along, c, c});
  };
  // Until the large grid's own absorber could be heard at the probe.
  const int32_t reach = 2 * (large.n - 1 - pml - large.n / 2) - run - 4;
  const uint32_t steps = uint32_t(reach / (kLightMPerNs * double(small.grid.dt) / kTestSpacingM));
  const uint32_t sourceStops = uint32_t(std::ceil(3.0 / (2.4 * double(small.grid.dt))));
  std::array<double, 2> stopped{};
  double reflected = 0.0, incident = 0.0;
  for (uint32_t s = 0; s < steps; ++s) {
    stepVolumeCpuEngine(small.engine, small.grid, s, 1);
    stepVolumeCpuEngine(large.engine, large.grid, s, 1);
    if (s + 1 == sourceStops)
      stopped = {fieldEnergy(small.engine, small.grid), fieldEnergy(large.engine, large.grid)};
    reflected = std::max(reflected, double(std::fabs(probe(small, run) - probe(large, run))));
    incident = std::max(incident, double(std::fabs(probe(large, image))));
  }
  expectPassivePulse(stopped[0], fieldEnergy(small.engine, small.grid));
  expectPassivePulse(stopped[1], fieldEnergy(large.engine, large.grid));
  ASSERT_GT(incident, 0.0);
  const double db = 20.0 * std::log10(reflected / incident);
  std::printf("normal incidence: %.1f dB\n", db);
  EXPECT_LT(db, -40.0);
}

// A plane wave at normal incidence on a slab, behind which the field is the incident one times
// the slab's transmission: the ratio of the field behind the slab to the field without it is the
// layer stack's transmission.
TEST(VolumePhysics, ADielectricSlabTransmitsAsItsLayerStack) {
  struct Case {
    const char* name;
    WallLayer layer;
  };
  const Case cases[] = {
      {"lossy dielectric", WallLayer{0.03f, 4.0f, 0.05f, "", 0.0f, 0.05f}},
      {"Debye medium", WallLayer{0.02f, 3.0f, 0.01f, "", 2.0f, 0.1f}},
  };
  const float d = 0.0025f;  // 50 cells per free-space wavelength at 2.4 GHz
  const int32_t nz = 64, sheetAt = 12, slabAt = 24, probeAt = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t cells = int32_t(std::lround(c.layer.thickness / d));
    std::array<double, 2> amplitude{};
    for (int withSlab = 0; withSlab < 2; ++withSlab) {
      VolumeGrid g = sheetLit({4, 4, nz}, 2, sheetAt + 0.5, d, 8);
      if (c.layer.debyeDelta > 0.0f) {
        g.poles = 1;
        g.tau[0] = c.layer.debyeTauNs;
      }
      if (withSlab)
        forBox(g, {0, 0, slabAt}, {3, 3, slabAt + cells - 1}, [&](VolumeCellMaterial& m) {
          m.epsilon = {c.layer.epsilon, c.layer.epsilon, c.layer.epsilon};
          m.sigma = {c.layer.sigma, c.layer.sigma, c.layer.sigma};
          m.debye[0] = {c.layer.debyeDelta, c.layer.debyeDelta, c.layer.debyeDelta};
        });
      validateVolumeGrid(g);
      VolumeCpuEngine e = makeVolumeCpuEngine(g, &physicsPool());
      const double w = 2.0 * pi * kTestCarrierGHz, dt = g.dt;
      const uint32_t period = uint32_t(std::lround(1.0 / (kTestCarrierGHz * dt)));
      stepVolumeCpuEngine(e, g, 0, 10 * period);
      std::vector<double> times, samples;
      for (uint32_t s = 10 * period; s < 12 * period; ++s) {
        stepVolumeCpuEngine(e, g, s, 1);
        times.push_back(double(s + 1) * dt);
        samples.push_back(e.electric.total[0].data()[cellIndex(g, 1, 2, probeAt)]);
      }
      amplitude[size_t(withSlab)] = std::abs(harmonicPhasor(times, samples, w));
    }
    const double stack = std::abs(
        layerStackTransmission({c.layer}, float(kTestCarrierGHz), 1.0f, false).transmissionTE);
    EXPECT_NEAR(20.0 * std::log10(amplitude[1] / amplitude[0]), 20.0 * std::log10(stack), 0.3);
  }
}

// A current on the edge of cell `at` along `axis`, as pointDipole.
VolumeSource edgeDipole(const VolumeGrid& g, std::array<int32_t, 3> at, int axis, float cycles) {
  VolumeSource s = pointDipole(g, at, cycles);
  for (int a = 0; a < 3; ++a) {
    s.position[a] = float(at[a] + (a == axis ? 0.5 : 0.0)) * g.spacing[a];
    s.orientation[a] = a == axis ? 1.0f : 0.0f;
  }
  return s;
}

double electricNorm(const VolumeCpuEngine& e, const VolumeGrid& g, std::array<int32_t, 3> at) {
  double sum = 0.0;
  for (int c = 0; c < 3; ++c) {
    const double v = e.electric.total[c].data()[cellIndex(g, at[0], at[1], at[2])];
    sum += v * v;
  }
  return std::sqrt(sum);
}

// A two-cycle pulse from a short current meets the absorber at the +x end of a grid, along its
// normal or obliquely with the electric field across or in the plane of incidence. The same
// pulse in a grid twice as long along x, whose far end it does not reach within the window,
// shows the field without that reflection: their difference at a probe in front of the absorber
// is the reflection, against the direct field at the probe's mirror image. The other faces are
// the same in both grids and cancel. Each case stays within 3 dB of what the absorber reaches,
// which falls towards grazing incidence.
TEST(VolumePhysics, TheConvolutionalAbsorberReflectsAPulseAtNormalAndObliqueIncidence) {
  struct Case {
    const char* name;
    int dipole;      // axis of the current
    int32_t across;  // cells along y from the source to the probe, 15 tan(angle of incidence)
    std::array<double, 2> reachedDb;  // at 10 and 16 cells per wavelength
  };
  const Case cases[] = {
      {"normal, E along z", 2, 0, {-63.8, -74.8}},
      {"normal, E along y", 1, 0, {-65.4, -75.1}},
      {"60 degrees, E across the plane of incidence", 2, 26, {-60.1, -62.8}},
      {"60 degrees, E in the plane of incidence", 0, 26, {-64.4, -65.7}},
      {"70 degrees, E across the plane of incidence", 2, 41, {-49.1, -50.4}},
      {"70 degrees, E in the plane of incidence", 0, 41, {-50.1, -51.2}},
  };
  const int32_t resolutions[] = {10, 16};
  const int32_t pml = 8;
  // The source 10 cells before the absorber, the probe 5: an image 15 cells away along x.
  const std::array<int32_t, 3> source{pml + 6, pml + 5, pml + 6};
  const int32_t face = source[0] + 10, probeX = face - 5;
  for (const Case& c : cases)
    for (size_t r = 0; r < 2; ++r) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(resolutions[r]);
      // Up to 60 degrees every row has the 60-degree rows' width along y.
      const std::array<int32_t, 3> size{
          face + pml + 1, source[1] + std::max(c.across, 26) + 5 + pml + 1, 2 * source[2] + 1};
      const float d = float(kLightMPerNs / 2.4 / resolutions[r]);
      auto build = [&](int32_t nx) {
        VolumeGrid g = makeVolumeGrid({nx, size[1], size[2]}, {d, d, d}, 1.0f, false, pml);
        g.cpml = true;
        g.cpmlFrequency = 2.4f;
        setVolumeSources(g, {edgeDipole(g, source, c.dipole, 2.0f)});
        return g;
      };
      const VolumeGrid small = build(size[0]), large = build(2 * size[0]);
      VolumeCpuEngine es = makeVolumeCpuEngine(small, &physicsPool());
      VolumeCpuEngine el = makeVolumeCpuEngine(large, &physicsPool());
      const std::array<int32_t, 3> probe{probeX, source[1] + c.across, source[2]};
      const std::array<int32_t, 3> image{2 * face - probeX, probe[1], probe[2]};
      // Until the long grid's own absorber could be heard at the probe.
      const int32_t farFace = 2 * size[0] - 1 - pml;
      const double farPath = std::hypot(2.0 * farFace - source[0] - probeX, probe[1] - source[1]);
      const double cellsPerStep = kLightMPerNs * double(small.dt) / double(d);
      const uint32_t steps = uint32_t((farPath - 4.0) / cellsPerStep);
      const uint32_t sourceStops = uint32_t(std::ceil(2.0 / (2.4 * double(small.dt))));
      std::array<double, 2> stopped{};
      double reflected = 0.0, incident = 0.0;
      for (uint32_t s = 0; s < steps; ++s) {
        stepVolumeCpuEngine(es, small, s, 1);
        stepVolumeCpuEngine(el, large, s, 1);
        if (s + 1 == sourceStops) stopped = {fieldEnergy(es, small), fieldEnergy(el, large)};
        double difference = 0.0;
        for (int k = 0; k < 3; ++k) {
          const size_t i = cellIndex(small, probe[0], probe[1], probe[2]);
          const size_t j = cellIndex(large, probe[0], probe[1], probe[2]);
          const double v = double(es.electric.total[k].data()[i]) - el.electric.total[k].data()[j];
          difference += v * v;
        }
        reflected = std::max(reflected, std::sqrt(difference));
        incident = std::max(incident, electricNorm(el, large, image));
      }
      expectPassivePulse(stopped[0], fieldEnergy(es, small));
      expectPassivePulse(stopped[1], fieldEnergy(el, large));
      ASSERT_GT(incident, 0.0);
      const double db = 20.0 * std::log10(reflected / incident);
      std::printf("%s at %d cells per wavelength: %.1f dB\n", c.name, resolutions[r], db);
      EXPECT_NEAR(db, c.reachedDb[r], 3.0);
    }
}

// A plane wave at normal incidence on a lossy Debye medium: 3.3 wavelengths of it take what
// comes back from behind down to 1e-3, so what returns through the injection sheet is the
// reflection of a half-space of permittivity eps_inf + delta / (1 + i w tau) - i sigma / (w eps0).
TEST(VolumePhysics, ADebyeHalfSpaceReflectsAsItsPermittivitySays) {
  const double eInf = 3.0, delta = 2.0, tauNs = 0.1, sigma = 0.05;
  const double w = 2.0 * pi * kTestCarrierGHz;
  const Complex permittivity = eInf + delta / Complex(1.0, w * tauNs) -
                               Complex(0.0, sigma / (w * 1e9 * 8.8541878128e-12));
  const Complex index = std::sqrt(permittivity);
  const double expectedDb = 20.0 * std::log10(std::abs((1.0 - index) / (1.0 + index)));
  const double mediumWavelength = kLightMPerNs / kTestCarrierGHz / index.real();
  struct Case {
    int32_t cellsPerWavelength;  // in the medium
    double toleranceDb;          // a quarter at twice the resolution: second order
  };
  const Case cases[] = {{12, 0.4}, {24, 0.1}};
  const int32_t pml = 8, probeAt = pml + 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cellsPerWavelength);
    const float d = float(mediumWavelength / c.cellsPerWavelength);
    // The face 1.3 medium wavelengths behind the sheet; the medium ends where the absorber's
    // margin begins.
    const int32_t faceAt = pml + 6 + c.cellsPerWavelength * 4 / 3,
                  backAt = faceAt + c.cellsPerWavelength * 10 / 3, nz = backAt + pml + 4;
    std::array<double, 2> amplitude{};
    for (int withMedium = 0; withMedium < 2; ++withMedium) {
      VolumeGrid g = sheetLit({4, 4, nz}, 2, pml + 6.5, d, pml);
      if (withMedium) addOnePoleBlock(g, {0, 0, faceAt}, {3, 3, backAt}, eInf, sigma, delta, tauNs);
      validateVolumeGrid(g);
      VolumeCpuEngine e = makeVolumeCpuEngine(g, &physicsPool());
      const double dt = g.dt;
      const uint32_t period = uint32_t(std::lround(1.0 / (kTestCarrierGHz * dt)));
      stepVolumeCpuEngine(e, g, 0, 10 * period);
      std::vector<double> times, samples;
      // Without the medium the incident wave where the face would be; with it what comes back
      // before the sheet, where the grid holds the scattered field alone.
      const int32_t at = withMedium ? probeAt : faceAt;
      for (uint32_t s = 10 * period; s < 12 * period; ++s) {
        stepVolumeCpuEngine(e, g, s, 1);
        times.push_back(double(s + 1) * dt);
        samples.push_back(e.electric.total[0].data()[cellIndex(g, 1, 2, at)]);
      }
      amplitude[size_t(withMedium)] = std::abs(harmonicPhasor(times, samples, w));
    }
    const double db = 20.0 * std::log10(amplitude[1] / amplitude[0]);
    std::printf("Debye half-space at %d cells per wavelength: %.3f dB against %.3f dB\n",
                c.cellsPerWavelength, db, expectedDb);
    EXPECT_NEAR(db, expectedDb, c.toleranceDb);
  }
}

// Standing waves of the periodic lattice oscillate at the frequency of the Yee dispersion
// relation, sin(w dt / 2) / (c dt) = |(sin(k_a d_a / 2) / d_a)|, which lies below c k.
TEST(VolumePhysics, LatticeWavesTravelAtTheYeePhaseVelocity) {
  struct Case {
    const char* name;
    std::array<int, 3> harmonics;  // k_a = 2 pi h_a / (n d)
    std::array<float, 3> polarization;
  };
  const Case cases[] = {
      {"along z, eight cells per wavelength", {0, 0, 2}, {1.0f, 0.0f, 0.0f}},
      {"oblique", {1, 1, 2}, {1.0f, -1.0f, 0.0f}},
  };
  const int32_t n = 16;
  const VolumeGrid g = cubeGrid(n, 0, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<double, 3> k{};
    double lattice = 0.0, continuum = 0.0;
    for (int a = 0; a < 3; ++a) {
      k[a] = 2.0 * pi * c.harmonics[a] / (n * double(g.spacing[a]));
      const double s = std::sin(k[a] * g.spacing[a] / 2.0) / g.spacing[a];
      lattice += s * s;
      continuum += k[a] * k[a];
    }
    const double cdt = kLightMPerNs * double(g.dt);
    const double yee = 2.0 * std::asin(cdt * std::sqrt(lattice)) / double(g.dt) / std::sqrt(continuum);
    // E along the polarization at its Yee positions, H zero.
    std::vector<VolumeValue> start(g.cells.size());
    auto phase = [&](int32_t x, int32_t y, int32_t z, int comp) {
      const std::array<double, 3> p{x + (comp == 0 ? 0.5 : 0.0), y + (comp == 1 ? 0.5 : 0.0),
                                    double(z)};
      return std::cos(k[0] * p[0] * g.spacing[0] + k[1] * p[1] * g.spacing[1] +
                      k[2] * p[2] * g.spacing[2]);
    };
    for (int32_t z = 0; z < n; ++z)
      for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
          for (int comp = 0; comp < 2; ++comp)
            start[cellIndex(g, x, y, z)].electricA[comp] =
                c.polarization[comp] * float(phase(x, y, z, comp));
    VolumeCpuEngine e = makeVolumeCpuEngine(g, &physicsPool());
    loadVolumeCpuEngine(e, start, nullptr);
    // The mode's amplitude obeys P(n + 1) + P(n - 1) = 2 cos(w dt) P(n).
    std::vector<double> amplitude;
    for (uint32_t s = 0; s < 200; ++s) {
      stepVolumeCpuEngine(e, g, s, 1);
      double p = 0.0;
      for (int32_t z = 0; z < n; ++z)
        for (int32_t y = 0; y < n; ++y)
          for (int32_t x = 0; x < n; ++x)
            p += double(e.electric.total[0].data()[cellIndex(g, x, y, z)]) * phase(x, y, z, 0);
      amplitude.push_back(p);
    }
    double num = 0.0, den = 0.0;
    for (size_t s = 1; s + 1 < amplitude.size(); ++s) {
      num += (amplitude[s + 1] + amplitude[s - 1]) * amplitude[s];
      den += 2.0 * amplitude[s] * amplitude[s];
    }
    const double velocity = std::acos(num / den) / double(g.dt) / std::sqrt(continuum);
    EXPECT_NEAR(velocity / yee, 1.0, 1e-4);
    EXPECT_LT(velocity, 0.995 * kLightMPerNs);  // the lattice's dispersion is resolved
  }
}

}  // namespace
}  // namespace pelk
