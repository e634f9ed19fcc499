/*
 * Checks the CPU steppers for the scalar wave and the electromagnetic field on a square grid in
 * three ways: against known physics, against plain cell-by-cell versions of the same formulas, and
 * on the states they must refuse. A test builds a study (vacuum, a project with a wall, or one
 * with everything switched on), makes a matching state, advances it and compares fields, phasors
 * or error messages. The scalar state holds two time levels, u and the older v. The
 * electromagnetic state holds the out-of-plane field as the sum a + b, and the face components p
 * and q half a step behind it. The exact comparisons rely on the plain steppers keeping the same
 * order of floating-point operations as the fast ones, so regrouping a sum on either side can
 * break them.
 */
#include "field2d/field_update.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <functional>

#include "field2d/field_fixtures.hpp"
#include "materials/layer_stack.hpp"
#include "message_of.hpp"
#include "model/physical_constants.hpp"
#include "model/project.hpp"
#include "platform/worker_pool.hpp"

namespace pelk {
namespace {

// A Gaussian pulse profile of width 6 cells.
float pulse(float x) { return std::exp(-(x / 6.0f) * (x / 6.0f) / 2.0f); }

// The centroid of value^2 over a line of cells.
double centroid(const std::function<float(int)>& value, int count) {
  // Squaring the values makes the sign of the field irrelevant and weights the centre by energy.
  // The result is in cells; a line of zeros gives 0 / 0, a NaN, which then fails the EXPECT_NEAR
  // that uses it.
  double sum = 0.0, moment = 0.0;
  for (int i = 0; i < count; ++i) {
    const double v2 = double(value(i)) * double(value(i));
    sum += v2;
    moment += v2 * i;
  }
  return moment / sum;
}

// Launches a pulse centred on cell 50, advances it 200 steps and compares how far its centroid
// moved with steps * courant, to one percent. The starting state has to describe a wave running
// one way: a bare pulse with no matching second level or face component would split into two
// halves running apart.
TEST(FieldUpdate, PlaneWaveInVacuumTravelsAtTheSpeedOfLight) {
  struct Case {
    const char* name;
    int solver;  // 0 scalar, 1 TM, 2 TE
    bool alongY;
  };
  const Case cases[] = {{"scalar along x", 0, false}, {"scalar along y", 0, true},
                        {"TM along x", 1, false},     {"TM along y", 1, true},
                        {"TE along x", 2, false},     {"TE along y", 2, true}};
  const int n = 200, steps = 200;
  const float start = 50.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FieldStudy study = vacuumStudy(n, 0.01f, c.solver == 2);
    const float courant = kSpeedOfLightMPerNsF * study.dt / study.dx;  // cells per step
    // Cells are stored row by row with y as the row, so a wave along y uses `along` as the row and
    // one along x uses it as the column. The rest of the test can then ignore the direction.
    auto at = [&](int along, int across) {
      return c.alongY ? size_t(along) * n + across : size_t(across) * n + along;
    };
    double travelled = 0.0;
    if (c.solver == 0) {
      ScalarFieldState state = zeroScalarField(n);
      for (int along = 0; along < n; ++along) {
        // The first and last cells across are left at zero because the steppers hold the grid
        // edges at zero.
        for (int across = 1; across < n - 1; ++across) {
          state.u[at(along, across)] = pulse(float(along) - start);
          // v is the field one step earlier, so its peak sits at start - courant. That offset
          // alone makes the pulse travel towards larger `along`; with the opposite sign it would
          // run backwards.
          state.v[at(along, across)] = pulse(float(along) - start + courant);
        }
      }
      for (int k = 0; k < steps; ++k) stepScalarFieldCpu(study, state, k);
      travelled = centroid([&](int i) { return state.u[at(i, n / 2)]; }, n) - start;
    } else {
      // The out-of-plane field is split by direction: a is driven by differences of q along x, b
      // by differences of p along y. A wave along x therefore starts entirely in a and q, one
      // along y entirely in b and p.
      ElectromagneticRun run = startElectromagnetic(study);
      // The in-plane component lags half a step and half a cell: q = -w for a wave along +x,
      // p = +w along +y.
      for (int along = 0; along < n; ++along) {
        const float w = pulse(float(along) - start);
        // The face lies at along + 0.5, and half a step earlier the pulse was courant / 2 further
        // back, hence both shifts. A step advances p and q first, so they must start half a step
        // behind a and b.
        const float face = pulse(float(along) + 0.5f - start + courant / 2.0f);
        for (int across = 1; across < n - 1; ++across) {
          const size_t k = at(along, across);
          (c.alongY ? run.state.b : run.state.a)[k] = w;
          (c.alongY ? run.state.p : run.state.q)[k] = c.alongY ? face : -face;
        }
      }
      // Zero damping in each cell, so that nothing weakens the pulse and shifts its centroid.
      const std::vector<glm::vec4> noAbsorber(size_t(n) * n, glm::vec4(0.0f));
      for (int k = 0; k < steps; ++k) {
        stepElectromagneticCpu(study, noAbsorber, run.state, k, run.polarization, run.auxiliary);
      }
      // Summing a and b gives the whole out-of-plane field, whichever of the two carries the
      // pulse.
      travelled =
          centroid([&](int i) { return run.state.a[at(i, n / 2)] + run.state.b[at(i, n / 2)]; },
                   n) -
          start;
    }
    const double expected = steps * double(courant);
    EXPECT_NEAR(travelled / expected, 1.0, 0.01) << travelled << " cells";
  }
}

// A wave from a line source across the grid (a Gaussian of 1000 cells along y) through a lossy
// slab of the project's wall, against the plane-wave transmission of the same layer.
TEST(FieldUpdate, LossySlabTransmitsAsItsLayerStack) {
  WallLayer layer;
  layer.thickness = 0.06f;
  layer.epsilon = 4.0f;
  layer.sigma = 0.05f;
  Project free;
  free.hasEmitter = false;
  // Copied from the free project, so the two runs differ in the wall and in nothing else.
  Project slab = free;
  Wall wall;
  wall.id = "slab";
  // The wall is centred on x = 0.63 m, and both ends lie a metre outside the 1.28 m region, so no
  // wave can pass around an end within the grid. With 1.28 / 256 = 0.005 m per cell, 0.06 m makes
  // the 12 cells.
  wall.a = {0.63f, -1.0f};  // 12 cells from x = 0.60 m to 0.66 m, across the whole grid
  wall.b = {0.63f, 2.28f};
  wall.thickness = layer.thickness;
  wall.layers = {layer};
  slab.walls = {wall};
  // With lengths in metres and the speed in metres per nanosecond, the quotient is in GHz: about
  // 0.3 / 0.2 = 1.5.
  const float frequency = float(double(kSpeedOfLightMPerNsF) / 0.2);  // GHz, 40 cells per wavelength
  const LayerStackResponse stack = layerStackTransmission({layer}, frequency, 1.0f, false);
  for (bool transverseElectric : {false, true}) {
    SCOPED_TRACE(transverseElectric ? "TE" : "TM");
    FieldSettings settings;
    settings.electromagnetic = true;
    settings.transverseElectric = transverseElectric;
    settings.resolution = 256;
    settings.wavelength = 0.2f;
    std::complex<double> behind[2];
    // Run 0 is the empty grid and run 1 the slab, with the same source, absorber and probe.
    // Dividing the two phasors cancels the source strength and the path outside the slab, which
    // leaves the slab's own transmission.
    for (int run = 0; run < 2; ++run) {
      FieldStudy study =
          buildFieldStudy(run == 0 ? free : slab, {0.0f, 0.0f}, {1.28f, 1.28f}, settings);
      addSource(study, 45.0f, 127.5f, 1.0f, 1000.0f, 3.0f);
      const std::vector<glm::vec4> profile = pmlDampingProfile(study, true, study.pmlFraction);
      // The probe is row 128, column 180. The source is at column 45 and the slab fills columns
      // 120 to 131, so the probe sees what has passed through the slab.
      const std::vector<float> record =
          recordOutOfPlane(study, profile, 1400, {128 * study.cells + 180}, nullptr)[0];
      // Both records are evaluated at the carrier frequency, the one for which the layer stack was
      // computed.
      behind[run] = phasorAt(record, study.dt, double(kSpeedOfLightMPerNsF) / study.wavelength);
    }
    const double measuredDb = 20.0 * std::log10(std::abs(behind[1] / behind[0]));
    const double expectedDb =
        20.0 *
        std::log10(std::abs(transverseElectric ? stack.transmissionTE : stack.transmissionTM));
    // Half a decibel allows about 6 percent in amplitude, since 10^(0.5 / 20) is 1.059.
    EXPECT_NEAR(measuredDb, expectedDb, 0.5);
    EXPECT_LT(expectedDb, -3.0);  // the slab's loss is what is measured, not a transparent slab
  }
}

// A uniform Debye medium (2 + 3 / (1 + i omega 0.1 ns)) at 1.5 GHz: the phase advance between
// two probes 20 cells apart is that of the medium's complex permittivity at the carrier, neither
// its static (5) nor its instantaneous (2) value.
TEST(FieldUpdate, DebyeMediumPropagatesWithItsPermittivityAtTheCarrier) {
  const float infinite = 2.0f, step = 3.0f, tau = 0.1f;
  for (bool transverseElectric : {false, true}) {
    SCOPED_TRACE(transverseElectric ? "TE" : "TM");
    const int n = 192;
    FieldStudy study = vacuumStudy(n, 0.0025f, transverseElectric);
    study.wavelength = 0.2f;
    // TM reads the inverse permittivity from the scalar coefficients and TE reads it per axis from
    // the electric ones, so both are set. They hold the instantaneous value 2; the pole adds the
    // rest of the response.
    for (glm::vec2& c : study.scalarCoefficients) c = {1.0f / infinite, 0.0f};
    for (glm::vec4& c : study.electricCoefficients)
      c = {1.0f / infinite, 0.0f, 1.0f / infinite, 0.0f};
    // The four entries are the strengths of poles 0 to 3, in the same order as debyeTau. With
    // debyePoles = 1 just the first is in use.
    for (glm::vec4& d : study.debyeStrength) d = {step, 0.0f, 0.0f, 0.0f};
    study.debyeTau = {tau, 0.0f, 0.0f, 0.0f};
    study.debyePoles = 1;
    addSource(study, 40.0f, 95.5f, 1.0f, 1000.0f, 4.0f);
    const std::vector<glm::vec4> profile = pmlDampingProfile(study, true, 0.12f);
    // Row 96, columns 90 and 110, both to the right of the source at column 40. The long source
    // makes the wave nearly plane there, so the phase between the probes depends on their distance
    // along x.
    const auto records =
        recordOutOfPlane(study, profile, 2000, {96 * n + 90, 96 * n + 110}, nullptr);
    const double f = double(kSpeedOfLightMPerNsF) / study.wavelength, omega = 2.0 * std::numbers::pi * f;
    const std::complex<double> ratio =
        phasorAt(records[1], study.dt, f) / phasorAt(records[0], study.dt, f);
    // With omega * tau of about 0.94 this is roughly 3.59 - 1.50i, whose square root has a real
    // part near 1.93. The static value would give 2.24 and the instantaneous one 1.41, far outside
    // the tolerance below.
    const std::complex<double> permittivity =
        double(infinite) + double(step) / (1.0 + std::complex<double>(0.0, omega * tau));
    // The phase advance over 20 cells is about 3.04 rad, just under pi. Probes placed further
    // apart would make std::arg wrap round and the ratio meaningless.
    const double distance = 20.0 * 0.0025;
    const double expected = omega * std::sqrt(permittivity).real() / double(kSpeedOfLightMPerNsF);
    // With time running as exp(+i omega t) the phase falls with distance, so the argument is
    // negated to give a positive wave number.
    EXPECT_NEAR(-std::arg(ratio) / distance / expected, 1.0, 0.005)
        << -std::arg(ratio) / distance / expected;
  }
}

// Deterministic values in [-1, 1].
void scramble(std::vector<float>& values, uint32_t seed) {
  // The + 1 keeps seed 0 from starting the xorshift at zero, a value it cannot leave. Unsigned
  // arithmetic wraps, so the sequence is the same on each platform.
  uint32_t x = seed * 2654435761u + 1u;
  for (float& v : values) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // The remainder runs from 0 to 20000, which maps 0 to -1, 10000 to 0 and 20000 to 1.
    v = float(x % 20001u) / 10000.0f - 1.0f;
  }
}

// Uses four seeds in a row, one per component. Callers that fill several poles therefore step
// their seed by 4, so pole 0 takes 20 to 23 and pole 1 takes 24 to 27.
void scramble(ElectromagneticField& f, uint32_t seed) {
  scramble(f.a, seed);
  scramble(f.b, seed + 1);
  scramble(f.p, seed + 2);
  scramble(f.q, seed + 3);
}

// A study with everything a step reads: unequal cell sides, lossy and denser cells, a perfect
// conductor, two overlapping sources and the graded absorber over a quarter of each side.
FieldStudy busyStudy(int32_t n, bool transverseElectric, int32_t poles, bool cpml) {
  FieldStudy s = vacuumStudy(n, 0.01f, transverseElectric);
  // dt stays as vacuumStudy set it. The taller cell just lowers the Courant number along y, so the
  // step does not become less stable.
  s.dy = 0.0125f;
  s.regionMax.y = float(n) * s.dy;
  s.pmlFraction = 0.25f;
  s.sourceScale = 0.7f;
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      const size_t k = size_t(j) * n + i;
      // The patterns repeat after 5, 4 and 3 cells, so neighbouring cells differ and an error in
      // averaging two cells onto a face shows up. Cell i = 1, j = 1 gets exx = 1, eyy = 3 and loss
      // 0.02, hence a scalar coefficient of 1 / (0.5 * 4) = 0.5. No permittivity is below 1, so no
      // cell is faster than vacuum.
      const float exx = 1.0f + float((i * 7 + j * 3) % 5), eyy = 1.0f + float((i + j * 5) % 4);
      const float loss = float((i * 3 + j) % 3) * 0.02f;
      s.scalarCoefficients[k] = {1.0f / (0.5f * (exx + eyy)), loss / exx};
      s.electricCoefficients[k] = {1.0f / exx, loss / exx, 1.0f / eyy, loss / eyy};
      s.permittivity[k] = {exx, 0.0f, eyy, loss};
      s.debyeStrength[k] = {float(i % 3), float(j % 2), 0.5f, float((i + j) % 2)};
    }
  }
  // A coefficient of zero or less marks a conductor. The mark lives in the scalar coefficients for
  // TE as well, although TE takes its permittivity from the electric ones.
  s.scalarCoefficients[size_t(n / 2) * n + n / 3].x = -1.0f;
  s.debyePoles = poles;
  s.debyeTau = {0.05f, 0.5f, 0.01f, 0.2f};
  s.convolutionPml = cpml;
  if (cpml) s.cpml = cpmlProfile(s, 4.0f, 0.05f, 1.5f);
  // The two sources are about two cells apart and wider than that together, so many cells add up
  // both. This makes the order of the source sum matter to the last bit.
  addSource(s, float(n) / 2.0f + 0.3f, float(n) / 3.0f, 2.5f, 1.5f, 0.0f, 1.0f);
  addSource(s, float(n) / 2.0f + 2.0f, float(n) / 3.0f + 1.0f, 1.0f, 3.0f, 2.0f, -0.6f);
  s.sources[1].w = 0.8f;
  return s;
}

// The scalar step cell by cell as written, from a copy of the previous state.
void plainScalarStep(const FieldStudy& s, ScalarFieldState& state, int64_t step) {
  const int32_t n = s.cells;
  // Each cell needs its neighbours from before the step. Updating in place would mix in the left
  // and lower neighbours that the loops have already advanced.
  const ScalarFieldState old = state;
  const float cx = kSpeedOfLightMPerNsF * s.dt / s.dx, cy = kSpeedOfLightMPerNsF * s.dt / s.dy;
  const float k = 0.12566371f * (s.dt * s.dt) / (s.dx * s.dy);
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      const size_t c = size_t(j) * n + i;
      const float f = s.scalarCoefficients[c].x, gamma = s.scalarCoefficients[c].y;
      // Edge cells must leave the loop here, before the stencil reads c - 1, c + 1, c - n and c +
      // n, which would wrap to another row or leave the array. Conductors clear both levels, so a
      // non-zero starting value does not survive the step.
      if (i == 0 || j == 0 || i == n - 1 || j == n - 1 || f <= 0.0f) {
        state.u[c] = state.v[c] = 0.0f;
        continue;
      }
      const float u = old.u[c];
      // The grouping (left - 2u) + right is part of what is tested: floating-point addition is not
      // associative, and another order would differ in the last bits.
      const float l = cx * cx * ((old.u[c - 1] - 2.0f * u) + old.u[c + 1]) +
                      cy * cy * ((old.u[c - n] - 2.0f * u) + old.u[c + n]);
      float sum = 0.0f;
      for (int32_t m = 0; m < int32_t(s.sources.size()); ++m) {
        sum += s.sourceSignal(m, step) * s.sourceWeight(m, i, j);
      }
      // The loss is averaged over the old and new levels, which puts gamma on both sides. For
      // gamma = 0.02 the older value is scaled by 0.99 and the result divided by 1.01; for gamma =
      // 0 this is the ordinary 2u - v + f * l plus the source.
      state.u[c] = (((2.0f * u - (1.0f - gamma / 2.0f) * old.v[c]) + f * l) + k * sum) /
                   (1.0f + gamma / 2.0f);
      state.v[c] = u;
    }
  }
}

// A TM component without poles: ((1 - c / 2) x + h) / (1 + c / 2) with the factor
// f = 1 / (1 + c / 2) made beforehand.
float tmAdvance(float f, float x, float h) { return (2.0f * f - 1.0f) * x + f * h; }

// The electromagnetic step cell by cell as written, each half from a copy of its inputs.
void plainElectromagneticStep(const FieldStudy& s, const std::vector<glm::vec4>& g,
                              ElectromagneticRun& r, int64_t step) {
  // Works in two halves: p and q advance from the old a + b, then a and b advance from the new p
  // and q. TE applies the material to p and q, TM to a and b.
  const int32_t n = s.cells;
  const float cx = kSpeedOfLightMPerNsF * s.dt / s.dx, cy = kSpeedOfLightMPerNsF * s.dt / s.dy;
  const float k = s.sourceScale * s.dt / (s.dx * s.dy);
  // Room for four poles, so debyePoles must not exceed 4.
  float alpha[4], drive[4];
  for (int l = 0; l < s.debyePoles; ++l) {
    // These come from the trapezoidal rule applied to tau * dP/dt + P = strength * E. With tau =
    // 0.05 and, say, dt = 0.02, alpha is 0.08 / 0.12 = 0.667 and drive is 0.02 / 0.12 = 0.167.
    alpha[l] = (2.0f * s.debyeTau[l] - s.dt) / (2.0f * s.debyeTau[l] + s.dt);
    drive[l] = s.dt / (2.0f * s.debyeTau[l] + s.dt);
  }
  auto conductor = [&](size_t c) { return s.scalarCoefficients[c].x <= 0.0f; };
  // Returns the difference d as the absorber stretches it and advances the memory psi as a side
  // effect. It must run exactly once per cell, component and step; a second call would age the
  // memory twice. Slots 0 to 3 belong to a, b, p and q. Without the convolution absorber, d passes
  // through and psi is not touched.
  auto absorb = [&](std::vector<float>& psi, int slot, size_t c, float d) {
    if (!s.convolutionPml) return d;
    const CpmlCoefficients& q = s.cpml[c];
    psi[c] = q.b[slot] * psi[c] + q.a[slot] * d;
    return q.r[slot] * d + psi[c];
  };
  // Component x with drive h, loss c, coefficient f, strengths and polarizations of `component`.
  auto debye = [&](float x, float h, float c, float f, const float* strength,
                   std::vector<float> ElectromagneticField::*component, size_t at, bool fixed) {
    // Loss is averaged over the old and new value as in the scalar step. This divided form and
    // tmAdvance are equal algebraically but round differently, so they cannot be swapped here.
    if (s.debyePoles == 0) return fixed ? 0.0f : ((1.0f - c / 2.0f) * x + h) / (1.0f + c / 2.0f);
    float beta[4], sumBeta = 0.0f, decay = 0.0f;
    for (int l = 0; l < s.debyePoles; ++l) {
      beta[l] = strength[l] * drive[l];
      sumBeta += beta[l];
      // Gathers what the stored polarizations give back as they relax. It has to be read before
      // the loop below overwrites them.
      decay += (1.0f - alpha[l]) * (r.polarization[l].*component)[at];
    }
    sumBeta = f * sumBeta;
    // The new polarization depends on the new field, so the field is solved for with that
    // dependence moved to the left side. This is why sumBeta appears with a minus above and a plus
    // below.
    const float next = fixed ? 0.0f
                             : ((((1.0f - c / 2.0f) - sumBeta) * x + h) + f * decay) /
                                   ((1.0f + c / 2.0f) + sumBeta);
    // The polarization follows the sum of the old and new field, so it can be advanced only once
    // `next` is known. In a conductor next is 0, but the polarization still relaxes by alpha and
    // takes up beta * x from the old value.
    for (int l = 0; l < s.debyePoles; ++l) {
      float& p = (r.polarization[l].*component)[at];
      p = beta[l] * (next + x) + alpha[l] * p;
    }
    return next;
  };
  const ElectromagneticField old = r.state;
  auto w = [&](size_t c) { return old.a[c] + old.b[c]; };
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      const size_t c = size_t(j) * n + i;
      // Face component of cell c towards cell `o`, with permittivity `axis` (0 xx, 2 yy).
      auto face = [&](size_t o, float courant, float x, float d, float damping, int axis,
                      std::vector<float> ElectromagneticField::*component) {
        const glm::vec4 e0 = s.electricCoefficients[c], e1 = s.electricCoefficients[o];
        const float own = 1.0f / e0[axis], other = 1.0f / e1[axis];
        // The face takes the inverse of the mean permittivity of its two cells. For permittivities
        // 1 and 3 the coefficients are 1 and 1/3, and e = 2 / (1 + 3) = 0.5.
        const float e = 2.0f / (own + other);
        // The stored loss is already divided by the permittivity, so multiplying by own and other
        // restores it before averaging. Losses 0.02 and 0.04 on the cells above give 0.5 * 0.06 /
        // 2 = 0.015.
        const float loss = e * (e0[axis + 1] * own + e1[axis + 1] * other) / 2.0f;
        float strength[4];
        for (int l = 0; l < 4; ++l)
          strength[l] = (s.debyeStrength[c][l] + s.debyeStrength[o][l]) / 2.0f;
        // A conductor on either side holds the face at zero, which is how a conductor cell also
        // clears the p of the cell below it and the q of the cell to its left.
        return debye(x, courant * e * d, loss + damping, e, strength, component, c,
                     conductor(c) || conductor(o));
      };
      // p[c] lies between cell c and the cell above, so the last row has no such face and is set
      // to zero. The absorber memory of that row is not advanced.
      if (j + 1 < n) {
        const float d = absorb(r.auxiliary.p, 2, c, w(c + n) - w(c));
        const float damping = g[c].z;
        // In TM the face components see no material, just the absorber's damping; the permittivity
        // enters with a and b in the second half.
        r.state.p[c] =
            s.transverseElectric
                ? face(c + n, -cy, old.p[c], d, damping, 0, &ElectromagneticField::p)
                : tmAdvance(1.0f / (1.0f + damping / 2.0f), old.p[c], -(cy * d));
      } else {
        r.state.p[c] = 0.0f;
      }
      // The same for the face between c and its right neighbour, which the last column lacks. The
      // sign of the drive is opposite to that of p, as the curl requires.
      if (i + 1 < n) {
        const float d = absorb(r.auxiliary.q, 3, c, w(c + 1) - w(c));
        const float damping = g[c].w;
        r.state.q[c] =
            s.transverseElectric
                ? face(c + 1, cx, old.q[c], d, damping, 2, &ElectromagneticField::q)
                : tmAdvance(1.0f / (1.0f + damping / 2.0f), old.q[c], cx * d);
      } else {
        r.state.q[c] = 0.0f;
      }
    }
  }
  // Taken after the whole grid has new face values: a and b must be driven by p and q of this
  // step, not by those in `old`.
  const ElectromagneticField half = r.state;
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      const size_t c = size_t(j) * n + i;
      // Leaves before reading c - 1 and c - n. The absorber memory of an edge cell keeps its
      // value, and the comparison of the auxiliary state expects the fast stepper to leave it
      // alone too.
      if (i == 0 || j == 0 || i == n - 1 || j == n - 1) {
        r.state.a[c] = r.state.b[c] = 0.0f;
        continue;
      }
      float sum = 0.0f;
      for (int32_t m = 0; m < int32_t(s.sources.size()); ++m) {
        sum += s.sourceSignal(m, step) * s.sourceWeight(m, i, j);
      }
      const float source = k * sum;
      // Called before the conductor check, so the absorber memory advances inside conductors as
      // well, although their field stays zero.
      const float dx = absorb(r.auxiliary.a, 0, c, half.q[c] - half.q[c - 1]);
      const float dy = absorb(r.auxiliary.b, 1, c, half.p[c] - half.p[c - n]);
      const bool fixed = conductor(c);
      const float sa = g[c].x, sb = g[c].y;
      if (s.transverseElectric) {
        // Half the source goes to each part, so a + b receives all of it. No permittivity appears
        // here because TE has applied it on the faces.
        const float ha = cx * dx + source / 2.0f, hb = source / 2.0f - cy * dy;
        r.state.a[c] = fixed ? 0.0f : ((1.0f - sa / 2.0f) * old.a[c] + ha) / (1.0f + sa / 2.0f);
        r.state.b[c] = fixed ? 0.0f : ((1.0f - sb / 2.0f) * old.b[c] + hb) / (1.0f + sb / 2.0f);
      } else if (s.debyePoles == 0) {
        const float f = s.scalarCoefficients[c].x, gamma = s.scalarCoefficients[c].y;
        const float ha = f * (cx * dx + source / 2.0f), hb = f * (source / 2.0f - cy * dy);
        // The material loss gamma adds to the absorber's damping, and the sum goes through the
        // single factor that tmAdvance expects.
        r.state.a[c] = fixed ? 0.0f : tmAdvance(1.0f / (1.0f + (sa + gamma) / 2.0f), old.a[c], ha);
        r.state.b[c] = fixed ? 0.0f : tmAdvance(1.0f / (1.0f + (sb + gamma) / 2.0f), old.b[c], hb);
      } else {
        const float f = s.scalarCoefficients[c].x, gamma = s.scalarCoefficients[c].y;
        const float* strength = &s.debyeStrength[c].x;
        // In TM the polarization belongs to the cell, so its own strengths are used without
        // averaging. Each split part keeps its own polarization, in the component of the same
        // name.
        r.state.a[c] = debye(old.a[c], f * (cx * dx + source / 2.0f), sa + gamma, f, strength,
                             &ElectromagneticField::a, c, fixed);
        r.state.b[c] = debye(old.b[c], f * (source / 2.0f - cy * dy), sb + gamma, f, strength,
                             &ElectromagneticField::b, c, fixed);
      }
    }
  }
}

void expectSame(const std::vector<float>& fast, const std::vector<float>& plain, const char* what) {
  ASSERT_EQ(fast.size(), plain.size()) << what;
  size_t differing = 0, first = 0;
  for (size_t k = 0; k < fast.size(); ++k) {
    // Written as !(x == y) so that a NaN counts as a difference; +0 and -0 count as equal. The
    // increment runs only on a mismatch, so `first` keeps the earliest one.
    if (!(fast[k] == plain[k]) && differing++ == 0) first = k;
  }
  EXPECT_EQ(differing, 0u) << what << ", first at cell " << first << ": " << fast[first] << " vs "
                           << plain[first];
}

void expectSame(const ElectromagneticField& fast, const ElectromagneticField& plain,
                const char* what) {
  expectSame(fast.a, plain.a, what);
  expectSame(fast.b, plain.b, what);
  expectSame(fast.p, plain.p, what);
  expectSame(fast.q, plain.q, what);
}

// The split, vectorised and threaded steppers give the written cell formulas bit for bit, from
// states that are non-zero everywhere (edges and conductors included).
TEST(FieldUpdate, SteppersComputeTheCellFormulasExactly) {
  const int32_t n = 198;  // several row blocks, rows not a multiple of the vector width
  // The null pool runs on the calling thread. Both passes are compared with the same plain
  // formulas, so splitting the work among threads must not change a bit.
  for (WorkerPool* pool : {static_cast<WorkerPool*>(nullptr), &sharedWorkerPool()}) {
    SCOPED_TRACE(pool ? "worker pool" : "one thread");
    const FieldStudy scalar = busyStudy(n, false, 0, false);
    ScalarFieldState fast = zeroScalarField(n);
    scramble(fast.u, 1);
    scramble(fast.v, 2);
    ScalarFieldState plain = fast;
    // Each step takes the result of the one before, so a difference in one cell spreads and is
    // still there at the end. Both sides must get the same step number, since it selects the
    // source signal.
    for (int64_t step = 3; step < 6; ++step) {
      stepScalarFieldCpu(scalar, fast, step, pool);
      plainScalarStep(scalar, plain, step);
    }
    expectSame(fast.u, plain.u, "scalar u");
    expectSame(fast.v, plain.v, "scalar v");

    struct Case {
      const char* name;
      bool transverseElectric;
      int32_t poles;
      bool cpml;
    };
    const Case cases[] = {{"TM", false, 0, false},         {"TM CPML", false, 0, true},
                          {"TM 2 poles", false, 2, false}, {"TM 4 poles CPML", false, 4, true},
                          {"TE", true, 0, false},          {"TE CPML", true, 0, true},
                          {"TE 1 pole", true, 1, false},   {"TE 3 poles CPML", true, 3, true}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const FieldStudy study = busyStudy(n, c.transverseElectric, c.poles, c.cpml);
      const std::vector<glm::vec4> profile = pmlDampingProfile(study, !c.cpml, 0.25f);
      ElectromagneticRun run = startElectromagnetic(study);
      scramble(run.state, 10);
      for (int32_t l = 0; l < c.poles; ++l) scramble(run.polarization[l], 20 + 4 * l);
      if (c.cpml) scramble(run.auxiliary, 40);
      // Copied after the scrambling, so that both steppers start from identical state,
      // polarization and absorber memory.
      ElectromagneticRun reference = run;
      for (int64_t step = 3; step < 6; ++step) {
        stepElectromagneticCpu(study, profile, run.state, step, run.polarization, run.auxiliary,
                               pool);
        plainElectromagneticStep(study, profile, reference, step);
      }
      expectSame(run.state, reference.state, "state");
      for (int32_t l = 0; l < c.poles; ++l)
        expectSame(run.polarization[l], reference.polarization[l], "polarization");
      if (c.cpml) expectSame(run.auxiliary, reference.auxiliary, "absorber state");
    }
  }
}

// A run of steps whose row bands each wait only for their neighbours gives the cell formulas bit
// for bit on any number of threads, also where the absorbing layers, a line of conductors and
// the sources cross the edges between bands. The rows handed out before the run's last step
// cover the grid once and still hold the state from before that step.
TEST(FieldUpdate, RunsOfStepsOnAnyThreadsComputeTheCellFormulasExactly) {
  // The argument counts the workers besides the calling thread, which also takes part: 2 gives the
  // 3 threads of the case names and 0 leaves the caller alone.
  WorkerPool alone(0), three(2), eight(7);
  struct Case {
    const char* name;
    int32_t n;  // odd, so that no band is a multiple of the vector width
    WorkerPool* pool;
    int32_t steps;
  };
  const Case cases[] = {{"one band", 97, nullptr, 5},
                        {"two bands on one thread", 101, &alone, 6},
                        {"3 threads, one step", 199, &three, 1},
                        {"3 threads, 4 steps", 199, &three, 4},
                        {"8 threads, 7 steps", 257, &eight, 7}};
  auto withConductorLine = [](FieldStudy s) {
    // The column at a quarter of the width runs from row 1 to row n - 2, so it crosses each
    // boundary between row bands wherever the stepper puts it.
    for (int32_t j = 1; j + 1 < s.cells; ++j)
      s.scalarCoefficients[size_t(j) * size_t(s.cells) + size_t(s.cells / 4)].x = -1.0f;
    return s;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t n = c.n;
    const FieldStudy scalar = withConductorLine(busyStudy(n, false, 0, false));
    ScalarFieldState fast = zeroScalarField(n);
    scramble(fast.u, 1);
    scramble(fast.v, 2);
    ScalarFieldState plain = fast;
    // One call covers all the steps from 3 onwards, while the plain version is called once per
    // step.
    stepScalarFieldCpu(scalar, fast, 3, c.pool, {c.steps, 0});
    for (int64_t step = 3; step < 3 + c.steps; ++step) plainScalarStep(scalar, plain, step);
    expectSame(fast.u, plain.u, "scalar u");
    expectSame(fast.v, plain.v, "scalar v");

    struct Solver {
      const char* name;
      bool transverseElectric;
      int32_t poles;
      bool cpml;
    };
    for (const Solver& solver : {Solver{"TM graded", false, 0, false},
                                 Solver{"TM 1 pole CPML", false, 1, true},
                                 Solver{"TE 2 poles CPML", true, 2, true}}) {
      SCOPED_TRACE(solver.name);
      const FieldStudy study =
          withConductorLine(busyStudy(n, solver.transverseElectric, solver.poles, solver.cpml));
      const std::vector<glm::vec4> profile = pmlDampingProfile(study, !solver.cpml, 0.25f);
      ElectromagneticRun run = startElectromagnetic(study);
      scramble(run.state, 10);
      for (int32_t l = 0; l < solver.poles; ++l) scramble(run.polarization[l], 20 + 4 * l);
      if (solver.cpml) scramble(run.auxiliary, 40);
      ElectromagneticRun reference = run;

      std::vector<float> before(size_t(n) * n, 0.0f);
      // Workers may report their rows at the same time, hence the atomic counters. The copies need
      // no lock as long as no row is handed out twice, and the count checks that.
      std::vector<std::atomic<int>> handedOut(static_cast<size_t>(n));
      // Receives rows r0 up to but not including r1, and must copy them during the call, because
      // the last step then overwrites the state.
      const std::function<void(int32_t, int32_t)> keep = [&](int32_t r0, int32_t r1) {
        for (int32_t j = r0; j < r1; ++j) {
          handedOut[size_t(j)].fetch_add(1);
          for (size_t k = size_t(j) * n; k < size_t(j + 1) * n; ++k)
            before[k] = run.state.a[k] + run.state.b[k];
        }
      };
      stepElectromagneticCpu(study, profile, run.state, 3, run.polarization, run.auxiliary, c.pool,
                             nullptr, {c.steps, 0}, &keep);
      std::vector<float> expectedBefore;
      for (int64_t step = 3; step < 3 + c.steps; ++step) {
        // True just before the last step: with 7 steps from 3 on, that is step 9. With a single
        // step it is the starting state itself.
        if (step + 1 == 3 + c.steps) {
          for (size_t k = 0; k < before.size(); ++k)
            expectedBefore.push_back(reference.state.a[k] + reference.state.b[k]);
        }
        plainElectromagneticStep(study, profile, reference, step);
      }
      expectSame(run.state, reference.state, "state");
      for (int32_t l = 0; l < solver.poles; ++l)
        expectSame(run.polarization[l], reference.polarization[l], "polarization");
      if (solver.cpml) expectSame(run.auxiliary, reference.auxiliary, "absorber state");
      expectSame(before, expectedBefore, "state before the last step");
      // A count of 0 would mean a row that was skipped and 2 a row that was handed out again.
      for (int32_t j = 0; j < n; ++j) ASSERT_EQ(handedOut[size_t(j)].load(), 1) << "row " << j;
    }
  }
}

// In vacuum the two polarizations obey the same equations, and the signs of the dual fields are
// already absorbed in the stored components, so slots are compared directly. For damping 0.2 the
// TM factor 2f - 1 and the TE factor 0.9 / 1.1 are both 0.818, but they round differently.
TEST(FieldUpdate, TransverseElectricIsTheDualOfTransverseMagneticInVacuum) {
  FieldStudy tm = vacuumStudy(64, 0.01f, false);
  addSource(tm, 30.2f, 33.7f, 1.5f, 1.5f, 0.0f);
  FieldStudy te = tm;
  te.transverseElectric = true;
  const std::vector<glm::vec4> profile = pmlDampingProfile(tm, true, 0.12f);
  ElectromagneticRun a = startElectromagnetic(tm), b = startElectromagnetic(te);
  for (int64_t step = 0; step < 150; ++step) {
    stepElectromagneticCpu(tm, profile, a.state, step, a.polarization, a.auxiliary);
    stepElectromagneticCpu(te, profile, b.state, step, b.polarization, b.auxiliary);
  }
  // Ez, Hx, Hy of the one are Hz, -Ex, -Ey of the other, up to the rounding of their different
  // but equal update formulas.
  float largest = 0.0f;
  for (float v : a.state.a) largest = std::max(largest, std::fabs(v));
  // Makes sure a wave is present; two fields that stayed at zero would agree trivially.
  EXPECT_GT(largest, 1e-4f);
  float worst = 0.0f;
  for (auto c : {&ElectromagneticField::a, &ElectromagneticField::b, &ElectromagneticField::p,
                 &ElectromagneticField::q}) {
    for (size_t k = 0; k < (a.state.*c).size(); ++k)
      worst = std::max(worst, std::fabs((a.state.*c)[k] - (b.state.*c)[k]));
  }
  EXPECT_LT(worst, 1e-5f * largest) << worst << " of " << largest;
}

TEST(FieldUpdate, SourceFieldIsSymmetricAboutItsCell) {
  // An odd size gives the grid a middle cell: mirroring sends i to 64 - i, which leaves the source
  // cell 32 in place. With an even size no cell would map onto itself.
  const int32_t n = 65;
  FieldStudy study = vacuumStudy(n, 0.01f);
  addSource(study, 32.0f, 32.0f, 2.0f, 2.0f, 0.0f);
  ScalarFieldState scalar = zeroScalarField(n);
  ElectromagneticRun em = startElectromagnetic(study);
  const std::vector<glm::vec4> profile = pmlDampingProfile(study, true, 0.12f);
  for (int64_t step = 0; step < 60; ++step) {
    stepScalarFieldCpu(study, scalar, step);
    stepElectromagneticCpu(study, profile, em.state, step, em.polarization, em.auxiliary);
  }
  float scalarPeak = 0.0f, emPeak = 0.0f;
  for (size_t k = 0; k < scalar.u.size(); ++k) {
    scalarPeak = std::max(scalarPeak, std::fabs(scalar.u[k]));
    emPeak = std::max(emPeak, std::fabs(em.state.a[k] + em.state.b[k]));
  }
  // The tolerances below scale with these peaks, so a zero field would pass each comparison
  // without testing anything.
  ASSERT_GT(scalarPeak, 0.0f);
  ASSERT_GT(emPeak, 0.0f);
  // Mirrored in x and in y and turned by a quarter, to rounding (the sums run in one direction).
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      const size_t k = size_t(j) * n + i;
      // The images mirror x, mirror y and swap i with j. The swap works because the source has the
      // same width in both directions and the cells are square.
      for (size_t image :
           {size_t(j) * n + (n - 1 - i), size_t(n - 1 - j) * n + i, size_t(i) * n + j}) {
        ASSERT_NEAR(scalar.u[k], scalar.u[image], 1e-6f * scalarPeak) << i << ", " << j;
        ASSERT_NEAR(em.state.a[k] + em.state.b[k], em.state.a[image] + em.state.b[image],
                    1e-6f * emPeak)
            << i << ", " << j;
      }
    }
  }
}

TEST(FieldUpdate, ConductorsAndGridEdgesStayZero) {
  const int32_t n = 48, wallI = 20, wallJ = 24;
  const size_t metal = size_t(wallJ) * n + wallI;
  for (int solver = 0; solver < 3; ++solver) {
    SCOPED_TRACE(solver == 0 ? "scalar" : solver == 1 ? "TM" : "TE");
    FieldStudy study = vacuumStudy(n, 0.01f, solver == 2);
    study.scalarCoefficients[metal].x = -1.0f;
    // Two cells to the right of the conductor, so the conductor lies within reach of the source
    // itself as well as of the wave.
    addSource(study, float(wallI) + 2.0f, float(wallJ), 1.0f, 1.0f, 0.0f);
    addSource(study, 1.0f, 1.0f, 3.0f, 3.0f, 0.0f);  // reaches over the edges
    std::vector<float> value(size_t(n) * n);
    if (solver == 0) {
      ScalarFieldState state = zeroScalarField(n);
      for (int64_t step = 0; step < 40; ++step) stepScalarFieldCpu(study, state, step);
      // Both levels are checked, since a value left in v would come back in the next step.
      EXPECT_EQ(state.u[metal], 0.0f);
      EXPECT_EQ(state.v[metal], 0.0f);
      value = state.u;
    } else {
      ElectromagneticRun run = startElectromagnetic(study);
      const std::vector<glm::vec4> profile = pmlDampingProfile(study, true, 0.12f);
      for (int64_t step = 0; step < 40; ++step) {
        stepElectromagneticCpu(study, profile, run.state, step, run.polarization, run.auxiliary);
      }
      EXPECT_EQ(run.state.a[metal], 0.0f);
      EXPECT_EQ(run.state.b[metal], 0.0f);
      if (solver == 2) {
        // The faces of the conductor cell and those of its lower and left neighbours.
        EXPECT_EQ(run.state.p[metal], 0.0f);
        EXPECT_EQ(run.state.q[metal], 0.0f);
        EXPECT_EQ(run.state.p[metal - n], 0.0f);
        EXPECT_EQ(run.state.q[metal - 1], 0.0f);
        // The first face clear of the conductor does carry a field, so the zeros above come from
        // the conductor and not from a silent grid.
        EXPECT_NE(run.state.q[metal + 1], 0.0f);
      }
      for (size_t k = 0; k < value.size(); ++k) value[k] = run.state.a[k] + run.state.b[k];
    }
    for (int32_t e = 0; e < n; ++e) {
      // For each e, one cell of the first row, the last row, the first column and the last column.
      for (size_t k : {size_t(e), size_t(n - 1) * n + e, size_t(e) * n, size_t(e) * n + n - 1}) {
        ASSERT_EQ(value[k], 0.0f) << "edge cell " << k;
      }
    }
    // The cell beside the conductor must be non-zero, or all the zero checks would hold for an
    // empty field.
    EXPECT_NE(value[metal + 1], 0.0f);
  }
}

TEST(FieldUpdate, TensorSolveWithoutCouplingGivesTheFaceUpdate) {
  const int32_t n = 32;
  FieldStudy plain = busyStudy(n, true, 1, false);
  // Sources and their shapes are parallel lists, so both are cut to the same length.
  plain.sources.resize(1);
  plain.sourceShapes.resize(1);
  FieldStudy tensor = plain;
  tensor.tensorCoupling = true;  // with exy = 0 everywhere
  const std::vector<glm::vec4> profile = pmlDampingProfile(plain, true, 0.25f);
  ElectromagneticRun a = startElectromagnetic(plain);
  scramble(a.state, 5);
  scramble(a.polarization[0], 6);
  ElectromagneticRun b = a;
  for (int64_t step = 0; step < 3; ++step) {
    stepElectromagneticCpu(plain, profile, a.state, step, a.polarization, a.auxiliary);
    stepElectromagneticCpu(tensor, profile, b.state, step, b.polarization, b.auxiliary);
  }
  // The coupled solve reaches the same values by different arithmetic, so a small absolute
  // tolerance replaces the exact comparison; the starting fields are of order one. For the
  // out-of-plane field the sum is compared, not its two parts.
  for (size_t k = 0; k < a.state.p.size(); ++k) {
    ASSERT_NEAR(b.state.p[k], a.state.p[k], 2e-6f) << k;
    ASSERT_NEAR(b.state.q[k], a.state.q[k], 2e-6f) << k;
    ASSERT_NEAR(b.state.a[k] + b.state.b[k], a.state.a[k] + a.state.b[k], 2e-6f) << k;
    ASSERT_NEAR(b.polarization[0].p[k], a.polarization[0].p[k], 2e-6f) << k;
  }
}

TEST(FieldUpdate, RefusesStatesThatDoNotMatchTheStudy) {
  const int32_t n = 16;
  const FieldStudy study = vacuumStudy(n, 0.01f);
  // One cell less per side makes 225 values where the study needs 256.
  ScalarFieldState small = zeroScalarField(n - 1);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { stepScalarFieldCpu(study, small, 0); }),
            "Scalar field size mismatch");

  struct Case {
    const char* name;
    // Spoils one thing in an otherwise matching set of study, absorber profile and run, so that
    // the message can be traced to that one mismatch.
    std::function<void(FieldStudy&, std::vector<glm::vec4>&, ElectromagneticRun&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"state",
       [](FieldStudy&, std::vector<glm::vec4>&, ElectromagneticRun& r) { r.state.q.pop_back(); },
       "EM grid size mismatch"},
      {"profile", [](FieldStudy&, std::vector<glm::vec4>& p, ElectromagneticRun&) { p.clear(); },
       "EM grid size mismatch"},
      {"poles",
       [](FieldStudy& s, std::vector<glm::vec4>&, ElectromagneticRun&) { s.debyePoles = 1; },
       "Dispersive EM stepping requires matching polarization state."},
      {"pole strengths",
       [](FieldStudy& s, std::vector<glm::vec4>&, ElectromagneticRun& r) {
         s.debyePoles = 1;
         // The polarization is made to fit, so the missing strengths are the sole mismatch. The 16
         // here is the n of the study and has to change with it.
         r.polarization[0] = zeroElectromagneticField(16);
         s.debyeStrength.clear();
       },
       "Dispersive EM stepping requires matching polarization state."},
      {"absorber state",
       [](FieldStudy& s, std::vector<glm::vec4>&, ElectromagneticRun&) {
         s.convolutionPml = true;
         // The absorber coefficients get the right size, which leaves the auxiliary state as the
         // part that does not match. The next case does the reverse.
         s.cpml.resize(s.scalarCoefficients.size());
       },
       "CPML requires matching auxiliary state"},
      {"absorber profile",
       [](FieldStudy& s, std::vector<glm::vec4>&, ElectromagneticRun& r) {
         s.convolutionPml = true;
         r.auxiliary = zeroElectromagneticField(16);
       },
       "CPML requires matching auxiliary state"},
      {"coupling in TM",
       [](FieldStudy& s, std::vector<glm::vec4>&, ElectromagneticRun&) { s.tensorCoupling = true; },
       "Invalid coupled tensor field"},
      {"coupling without permittivity",
       [](FieldStudy& s, std::vector<glm::vec4>&, ElectromagneticRun&) {
         // TE is switched on too; otherwise the study would be refused for coupling in TM, with
         // the same message, and the short permittivity would go untested.
         s.transverseElectric = s.tensorCoupling = true;
         s.permittivity.pop_back();
       },
       "Invalid coupled tensor field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Study, profile and run are made anew for each case, so one case's damage cannot reach the
    // next. The run is started before the change, while everything still matches.
    FieldStudy s = study;
    std::vector<glm::vec4> profile(size_t(n) * n, glm::vec4(0.0f));
    ElectromagneticRun run = startElectromagnetic(s);
    c.change(s, profile, run);
    EXPECT_EQ(messageOf<std::runtime_error>([&] {
                stepElectromagneticCpu(s, profile, run.state, 0, run.polarization, run.auxiliary);
              }),
              c.message);
  }
}

}  // namespace
}  // namespace pelk
