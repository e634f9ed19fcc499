/*
 * Checks how incident waves are built, validated and injected into a Yee grid, against closed
 * forms of the discrete dispersion relation and a small separate field update. The wave makers
 * take a grid and return a VolumeIllumination; lit() attaches it, and validateVolumeGrid() then
 * accepts or refuses the whole. Fields are read through incidentField(), from which
 * sampledPhasor() recovers complex amplitudes in the convention exp(i(wt - k.r)). The refusal
 * tables pair a spoiled setup with the exact text expected. The last tests run PlainYee with
 * tfsfCorrection() and require the wave to stay inside its surface.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <numbers>

#include "message_of.hpp"
#include "volume/illumination.hpp"
#include "volume/volume_grid.hpp"
#include "volume/volume_sources.hpp"
#include "volume_fixtures.hpp"

namespace pelk {
namespace {

using std::numbers::pi;
using Complex = std::complex<double>;

constexpr double kLight = 0.299792458;  // m/ns
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kCarrierGHz = 1.5;  // 20 cells per wavelength at 1 cm
// Rounding to float comes first, so this is the very cell size vacuum() passes on, not the double
// 0.01. Evanescent::centre has to land on a sample to within 1e-12, and the relative gap of about
// 2e-8 between the two values would already spoil that.
constexpr double kCell = double(0.01f);  // m

VolumeGrid vacuum(std::array<int32_t, 3> size, int32_t pmlCells = 0,
                  std::array<float, 3> spacing = {0.01f, 0.01f, 0.01f}) {
  return makeVolumeGrid(size, spacing, 1.0f, false, pmlCells);
}

VolumeGrid cube16() { return vacuum({16, 16, 16}); }

// Takes the grid by value, so the caller's grid stays dark and can serve for several waves. Both
// fields have to be set: while illuminationEnabled is false, incidentField() and tfsfCorrection()
// return 0 even with a wave stored.
VolumeGrid lit(VolumeGrid g, const VolumeIllumination& wave) {
  g.illumination = wave;
  g.illuminationEnabled = true;
  return g;
}

// sin^2(w dt / 2) / (c dt)^2: the squared wavenumber the leapfrog in time asks of the grid.
double timeDispersion2(const VolumeGrid& g, double frequencyGHz) {
  const double dt = g.dt;
  // pi f dt is w dt / 2. In vacuum the sum over the axes of (sin(k_a d_a / 2) / d_a)^2 must equal
  // s^2, which is the relation the tests solve for k.
  const double s = std::sin(pi * frequencyGHz * dt) / (kLight * dt);
  return s * s;
}

// The complex amplitude of a sampled cosine carrier: its values at t = 0 and a quarter period on.
Complex sampledPhasor(const VolumeGrid& g, const VolumeCellIndex& cell, bool electric, int c) {
  // For a field Re(A exp(iwt)) the sample at t = 0 is Re A, and a quarter period later it is
  // Re(iA) = -Im A, hence the minus sign on the second sample. This needs a ramp factor of 1 at
  // both times, as rampCycles = 0 gives.
  const double quarter = 0.25 / g.illumination.frequency;
  return Complex(incidentField(g, cell, electric, c, 0.0),
                 -incidentField(g, cell, electric, c, quarter));
}

double norm(const ComplexVector3& v) {
  return std::sqrt(std::norm(v[0]) + std::norm(v[1]) + std::norm(v[2]));
}

TEST(ClosedIllumination, TravelsAtTheYeeGridsPhaseVelocityWithItsAmplitudeAndPolarization) {
  // Directions with m equal non-zero components over equal spacings, or along x, have the closed
  // form k_a = (2 / d) asin(d s / sqrt(m)) of the dispersion relation.
  struct Case {
    const char* name;
    std::array<float, 3> spacing;
    std::array<double, 3> direction;
    // This is m in the closed form: m equal terms give m sin^2(k d / 2) / d^2 = s^2. The direction
    // (-1, 1, 1) has m = 3; signs don't matter here because copysign puts them back later.
    int along;  // equal non-zero components
    // Need not be transverse. For (sqrt(5), 0, 0) along (-1, 1, 1), removing the part along the
    // direction leaves sqrt(5) (2/3, 1/3, 1/3), and scaling back to the given norm yields sqrt(5)
    // (2, 1, 1) / sqrt(6).
    ComplexVector3 given;
    ComplexVector3 expected;  // made transverse, at the given norm
  };
  const double r2 = std::sqrt(2.0), r6 = std::sqrt(6.0), r5 = std::sqrt(5.0);
  // (e1 + i e2) / sqrt(2) with e1, e2 across (1, 1, 1).
  const ComplexVector3 circular{Complex(1.0 / r2, 1.0 / r6) / r2, Complex(-1.0 / r2, 1.0 / r6) / r2,
                                Complex(0.0, -2.0 / r6) / r2};
  const Case cases[] = {
      {"along x", {0.01f, 0.01f, 0.01f}, {1, 0, 0}, 1, {0.0, 1.0, 0.0}, {0.0, 1.0, 0.0}},
      {"along x over unequal cells", {0.01f, 0.008f, 0.012f}, {2, 0, 0}, 1,
       {0.6, 0.0, Complex(0.0, 0.8)}, {0.0, 0.0, Complex(0.0, 1.0)}},
      {"along a face diagonal", {0.01f, 0.01f, 0.01f}, {1, 1, 0}, 2, {0.0, 0.0, 1.0},
       {0.0, 0.0, 1.0}},
      {"along the body diagonal", {0.01f, 0.01f, 0.01f}, {-1, 1, 1}, 3, {r5, 0.0, 0.0},
       {2.0 * r5 / r6, r5 / r6, r5 / r6}},
      {"along the body diagonal, circular", {0.01f, 0.01f, 0.01f}, {1, 1, 1}, 3, circular,
       circular},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 110 cells along x leave room for the phase walk below, which reads cells 0 to 100.
    VolumeGrid g = vacuum({110, 16, 16}, 0, c.spacing);
    g = lit(g, makeClosedIllumination(g, c.direction, c.given, kCarrierGHz));
    ASSERT_EQ(messageOf([&] { validateVolumeGrid(g); }), "");
    const double s = std::sqrt(timeDispersion2(g, kCarrierGHz));
    std::array<double, 3> k{};  // the relation's wavevector
    // Axes without a direction component keep k = 0. The others share s^2 equally, which only
    // works because their spacings are equal too.
    for (int a = 0; a < 3; ++a)
      if (c.direction[a] != 0.0)
        k[a] = std::copysign(2.0 / g.spacing[a] * std::asin(g.spacing[a] * s / std::sqrt(c.along)),
                             c.direction[a]);
    // Phase after 100 cells along x, followed cell by cell.
    const int component = std::abs(c.expected[1]) > 0.1 ? 1 : 2;
    // std::arg folds its result into one turn. A cell advances the phase by about 2 pi / 20 = 0.31
    // rad at most, so summing the ratios of neighbours stays unambiguous, whereas the total along
    // x of some 31 rad, read in one go, would lose whole turns.
    double phase = 0.0;
    for (int32_t i = 0; i < 100; ++i)
      phase += std::arg(sampledPhasor(g, {i + 1, 3, 5}, true, component) /
                        sampledPhasor(g, {i, 3, 5}, true, component));
    // The sign is negative because the phase falls along the direction of travel. The tolerance
    // allows 1e-6 rad for each of the 100 cells.
    EXPECT_NEAR(phase, -k[0] * 100.0 * g.spacing[0], 100.0 * 1e-6);
    // Numerical dispersion makes the grid's wave shorter than the continuous one.
    const double continuous = 2.0 * pi * kCarrierGHz / kLight;
    EXPECT_GT(std::hypot(k[0], k[1], k[2]), continuous * (1.0 + 1e-4));

    // Unit amplitude and the polarization, once the relation's spatial phase is taken off.
    const VolumeCellIndex cell{37, 6, 9};
    ComplexVector3 e{}, h{};
    for (int comp = 0; comp < 3; ++comp) {
      // An electric component sits half a cell along its own axis, a magnetic one half a cell
      // along the two other axes. Using the wrong half cell would leave a phase error of about
      // 0.16 rad along x, far above the 1e-9 tolerance.
      double ke = 0.0, kh = 0.0;  // k . r of the electric and magnetic samples
      for (int a = 0; a < 3; ++a) {
        ke += k[a] * (cell[a] + (a == comp ? 0.5 : 0.0)) * g.spacing[a];
        kh += k[a] * (cell[a] + (a == comp ? 0.0 : 0.5)) * g.spacing[a];
      }
      // The samples carry exp(-i k.r), so multiplying by exp(+i k.r) leaves the amplitude referred
      // to the grid's origin.
      e[comp] = sampledPhasor(g, cell, true, comp) * std::exp(Complex(0.0, ke));
      h[comp] = sampledPhasor(g, cell, false, comp) * std::exp(Complex(0.0, kh));
      EXPECT_NEAR(std::abs(e[comp] - c.expected[comp]), 0.0, 1e-9);
    }
    EXPECT_NEAR(norm(e), 1.0 * norm(c.given), 1e-12);
    // The magnetic field: as strong as the electric one in vacuum, across it, and the power
    // flows along the direction.
    EXPECT_NEAR(norm(h), norm(e), 1e-9);
    // The products are deliberately not conjugated. With h = u x e, the plain sum e.h vanishes for
    // complex e as well, while for circular polarization the conjugated one would have magnitude
    // norm(e) norm(h).
    Complex eh = 0.0, uh = 0.0;
    for (int a = 0; a < 3; ++a) {
      eh += e[a] * h[a];
      uh += c.direction[a] * h[a];
    }
    EXPECT_NEAR(std::abs(eh), 0.0, 1e-9);
    EXPECT_NEAR(std::abs(uh), 0.0, 1e-9);
    // Real part of (E x H*) . direction. The checks above would also pass with h reversed; the
    // sign of this sum rules that out.
    double flow = 0.0;
    for (int a = 0; a < 3; ++a) {
      const int b = (a + 1) % 3, d = (a + 2) % 3;
      flow += c.direction[a] * (e[b] * std::conj(h[d]) - e[d] * std::conj(h[b])).real();
    }
    EXPECT_GT(flow, 0.0);
  }
}

TEST(IlluminationRamp, TurnsOnSmoothlyOverItsCycles) {
  VolumeIllumination wave;
  wave.frequency = 2.0;
  // The ramp lasts rampCycles / frequency = 4 / 2 = 2 ns. At t = 0.4 the fraction is x = 0.2, and
  // 10 x^3 - 15 x^4 + 6 x^5 = 0.08 - 0.024 + 0.00192 = 0.05792, the value in the table. It holds 0
  // before the start and 1 after the end.
  wave.rampCycles = 4.0;  // 2 ns
  const struct {
    double t, factor;
  } cases[] = {{-1.0, 0.0}, {0.0, 0.0}, {1.0, 0.5}, {0.4, 0.05792}, {2.0, 1.0}, {50.0, 1.0}};
  for (const auto& c : cases) EXPECT_NEAR(wave.ramp(c.t), c.factor, 1e-12) << c.t;
  // Without a ramp the wave has full strength from t = 0 on, the moment where the four-cycle ramp
  // above still gives 0.
  wave.rampCycles = 0.0;
  EXPECT_EQ(wave.ramp(0.0), 1.0);
}

TEST(ClosedIllumination, RefusesBadInputs) {
  const VolumeGrid g = cube16();
  const double dt = g.dt;
  struct Case {
    const char* name;
    std::function<VolumeGrid()> grid;
    std::array<double, 3> direction;
    ComplexVector3 polarization;
    double frequency;
    std::string refusal;
  };
  // The part before the colon tells the kind of refusal, so a case pins that as well as the
  // wording. The wave makers mostly answer "invalid", and validateVolumeGrid() answers "runtime".
  const std::string domain = "invalid: Invalid closed illumination frequency or domain";
  const std::string input = "invalid: Invalid illumination direction or polarization";
  const std::string amplitude = "invalid: Invalid illumination amplitude or direction";
  auto same = [g] { return g; };
  auto periodicY = [g] {
    VolumeGrid p = g;
    // periodicAxes is a bit mask: 1 for x, 2 for y and 4 for z.
    p.periodicAxes = 2;
    return p;
  };
  // The case at 0.3 / dt passes the frequency limit but has no real wavevector. If dt is stable
  // for cubic cells, c dt is at most d / sqrt(3), so d s is at least 0.809 * 1.732 = 1.40, and a
  // sine along x can't reach that.
  const Case cases[] = {
      {"frequency 0", same, {1, 0, 0}, {0.0, 1.0, 0.0}, 0.0, domain},
      {"frequency at 0.46 / dt", same, {1, 0, 0}, {0.0, 1.0, 0.0}, 0.46 / dt, domain},
      {"a periodic axis", periodicY, {1, 0, 0}, {0.0, 1.0, 0.0}, kCarrierGHz, domain},
      {"direction NaN", same, {1, kNaN, 0}, {0.0, 1.0, 0.0}, kCarrierGHz, input},
      {"polarization NaN", same, {1, 0, 0}, {0.0, Complex(1.0, kNaN), 0.0}, kCarrierGHz, input},
      {"no direction", same, {0, 0, 0}, {0.0, 1.0, 0.0}, kCarrierGHz, amplitude},
      {"no polarization", same, {1, 0, 0}, {0.0, 0.0, 0.0}, kCarrierGHz, amplitude},
      {"polarization of 1.05e6", same, {1, 0, 0}, {0.0, 1.05e6, 0.0}, kCarrierGHz, amplitude},
      {"beyond the grid's band", same, {1, 0, 0}, {0.0, 1.0, 0.0}, 0.3 / dt,
       "invalid: Illumination is unresolved on this grid"},
      {"14 cells", [] { return vacuum({14, 16, 16}); }, {1, 0, 0}, {0.0, 1.0, 0.0}, kCarrierGHz,
       "invalid: Illumination requires more interior cells"},
      {"38 cells inside 12 absorber cells", [] { return vacuum({39, 39, 38}, 12); }, {1, 0, 0},
       {0.0, 1.0, 0.0}, kCarrierGHz, "invalid: Illumination requires more interior cells"},
      {"polarization along the direction", same, {0, 3, 3}, {0.0, 0.5, 0.5}, kCarrierGHz,
       "invalid: Choose an electric polarization transverse to propagation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VolumeGrid grid = c.grid();
    EXPECT_EQ(refusalOf([&] {
                makeClosedIllumination(grid, c.direction, c.polarization, c.frequency);
              }),
              c.refusal);
  }
  // 39 cells inside 12 absorber cells leave the box its five cells.
  const VolumeGrid wide = vacuum({39, 39, 39}, 12);
  const VolumeIllumination wave =
      makeClosedIllumination(wide, {0, 0, 1}, {1.0, 0.0, 0.0}, kCarrierGHz);
  // The low face lies 4.25 cells inside the absorber, 12 + 4.25 = 16.25, and the high face 5.75
  // cells inside the far one, 39 - 12 - 5.75 = 21.25. With 38 cells the box would span only four
  // cells; so would it with 14 cells and no absorber, from 4.25 to 8.25. Both are refused above.
  EXPECT_EQ(wave.boxLow, (std::array<double, 3>{16.25, 16.25, 16.25}));
  EXPECT_EQ(wave.boxHigh, (std::array<double, 3>{21.25, 21.25, 21.25}));
}

// An evanescent wave over the 16-cell cube: decays along z, carried along x by a transverse
// wavenumber above the carrier's.
struct Evanescent {
  int32_t axis = 2;
  // In rad/m, across the decay axis. The carrier's own wavenumber is about 2 pi / 0.2 = 31.4, so
  // 39.3 lies above it and the remaining component along z has to be imaginary.
  std::array<double, 3> q{39.3, 0.0, 0.0};
  ComplexVector3 polarization{0.0, 1.0, 0.0};
  double frequency = kCarrierGHz;
  // The y sample of cell (7, 7, 7).
  std::array<double, 3> centre{7.0 * kCell, 7.5 * kCell, 7.0 * kCell};
  // 1 makes the field fall toward higher z, -1 toward lower z.
  int32_t side = 1;

  VolumeIllumination make(const VolumeGrid& g) const {
    return makeEvanescentIllumination(g, axis, q, polarization, frequency, centre, side);
  }
};

TEST(EvanescentIllumination, DecaysTowardItsSideWithItsPhasorAtTheCentre) {
  const VolumeGrid g = cube16();
  for (int32_t side : {1, -1}) {
    SCOPED_TRACE(side);
    Evanescent e;
    e.side = side;
    e.polarization = {0.0, Complex(0.0, 2.0), 0.0};
    const VolumeGrid lg = lit(g, e.make(g));
    EXPECT_EQ(messageOf([&] { validateVolumeGrid(lg); }), "");
    EXPECT_EQ(lg.illumination.wavevector[2].real(), 0.0);
    // The field varies as exp(-i k z). With k = -i kappa this becomes exp(-kappa z), a decay
    // toward +z, so side 1 needs a negative imaginary part and side -1 a positive one.
    EXPECT_EQ(lg.illumination.wavevector[2].imag() > 0.0, side < 0);
    // The centre is exactly this sample's position, so the given phasor must come back with
    // neither a spatial phase nor a decay factor on it.
    EXPECT_NEAR(std::abs(sampledPhasor(lg, {7, 7, 7}, true, 1) - Complex(0.0, 2.0)), 0.0, 1e-12);
    // Toward the side the field falls by the same factor every cell.
    const double next = std::abs(sampledPhasor(lg, {7, 7, 7 + side}, true, 1));
    const double further = std::abs(sampledPhasor(lg, {7, 7, 7 + 2 * side}, true, 1));
    EXPECT_LT(next, 2.0);
    // A geometric decay from 2 gives next = 2 r and further = 2 r^2, so both ratios equal r.
    EXPECT_NEAR(further / next, next / 2.0, 1e-12);
  }
  // An oblique polarization keeps only its transverse part, at the norm given.
  Evanescent oblique;
  oblique.polarization = {0.6, 0.8, 0.0};
  const VolumeIllumination wave = oblique.make(g);
  // The stored polarization is referred to the origin, whereas the given norm of sqrt(0.36 + 0.64)
  // = 1 applies at the centre. Dividing by |exp(i kz z)| carries it there; the real wavenumber
  // along x changes only the phase.
  EXPECT_NEAR(norm(wave.polarization) / std::abs(std::exp(Complex(0.0, 1.0) *
                                                           wave.wavevector[2] * oblique.centre[2])),
              1.0, 1e-12);
  EXPECT_EQ(messageOf([&] { validateVolumeGrid(lit(g, wave)); }), "");
}

TEST(EvanescentIllumination, RefusesBadInputs) {
  const VolumeGrid g = cube16();
  // The grid's counterpart of w / c, twice the s of timeDispersion2(). In the same discrete
  // measure kx^2 - kappa^2 = F^2, which makes (kx, 0, -i kappa) the wave's own discrete
  // wavevector. A polarization parallel to it has no transverse part left, which is how the
  // longitudinal case below is built.
  const double F = 2.0 * std::sin(pi * kCarrierGHz * g.dt) / (kLight * g.dt);
  const double kx = 2.0 / kCell * std::sin(39.3 * kCell / 2.0);
  const double kappa = std::sqrt(kx * kx - F * F);
  struct Case {
    const char* name;
    std::function<void(Evanescent&)> change;
    std::string refusal;
  };
  const std::string domain = "invalid: Invalid evanescent illumination domain or frequency";
  const std::string input = "invalid: Invalid evanescent wavevector, center or polarization";
  const std::string mode = "invalid: Illumination is not a finite nonzero evanescent mode";
  // Two cases by number: 3.2 rad per cell is more than pi, beyond which a wavenumber can't be told
  // from a smaller one on the grid. With q = 86 the decay rate is about 75 per metre, so over the
  // 0.15 m between the first and last cells the field falls by about e^11, past the limit of 10^4.
  const Case cases[] = {
      {"side 0", [](auto& e) { e.side = 0; }, domain},
      {"decay axis 3", [](auto& e) { e.axis = 3; }, domain},
      {"frequency 0", [](auto& e) { e.frequency = 0.0; }, domain},
      {"a wavenumber along the decay axis", [](auto& e) { e.q[2] = 1.0; }, domain},
      {"wavenumber NaN", [](auto& e) { e.q[1] = kNaN; }, input},
      {"centre below the grid", [](auto& e) { e.centre[0] = -1e-3; }, input},
      {"centre past the last cell", [](auto& e) { e.centre[1] = 0.151; }, input},
      {"polarization NaN", [](auto& e) { e.polarization[0] = kNaN; }, input},
      {"half a wavelength per cell", [](auto& e) { e.q[0] = 3.2 / kCell; }, input},
      {"no polarization", [](auto& e) { e.polarization = {}; }, mode},
      {"a transverse wavenumber below the carrier's", [](auto& e) { e.q[0] = 10.0; }, mode},
      {"a longitudinal polarization",
       [&](auto& e) { e.polarization = {kx, 0.0, Complex(0.0, -kappa)}; },
       "invalid: Evanescent polarization is longitudinal"},
      {"a decay of more than 10^4 across the grid", [](auto& e) { e.q[0] = 86.0; },
       "runtime: Closed evanescent field exceeds amplitude or dynamic-range bounds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Evanescent e;
    // Starts from the valid defaults each time, so a refusal can only come from this one change.
    c.change(e);
    EXPECT_EQ(refusalOf([&] { e.make(g); }), c.refusal);
  }
  VolumeGrid periodic = g;
  // Periodicity along x is enough for a refusal, although this wave decays along z.
  periodic.periodicAxes = 1;
  EXPECT_EQ(refusalOf([&] { Evanescent().make(periodic); }), domain);
}

TEST(EllipticalIllumination, BuildsLinearAndBothCircularPolarizations) {
  const VolumeGrid g = cube16();
  // Neither vector is of unit length, and the reference is not perpendicular to the direction. The
  // maker has to normalize both and remove the part of the reference along the wave.
  const std::array<double, 3> direction{0.2, 1.0, 0.5}, reference{0.0, 0.0, 3.0};
  auto wave = [&](double chi, double amplitude, double phase) {
    return makeEllipticalIllumination(g, direction, reference, kCarrierGHz, chi, amplitude, phase);
  };
  auto re = [](const ComplexVector3& v) {
    return std::array<double, 3>{v[0].real(), v[1].real(), v[2].real()};
  };
  auto im = [](const ComplexVector3& v) {
    return std::array<double, 3>{v[0].imag(), v[1].imag(), v[2].imag()};
  };
  auto dot = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  };
  // The sign tells which way the field turns about the direction. The test only asks that +45 and
  // -45 degrees have opposite signs; it does not fix which one is positive.
  auto handedness = [&](const ComplexVector3& v) {  // (Re x Im) . direction
    const auto a = re(v), b = im(v);
    return dot({a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]},
               direction);
  };
  const ComplexVector3 linear = wave(0.0, 3.0, 0.0).polarization;
  EXPECT_NEAR(norm(linear), 3.0, 1e-12);
  EXPECT_NEAR(std::abs(dot(im(linear), im(linear))), 0.0, 1e-24);
  // Transversality holds against the grid's discrete wavevector, which for an oblique wave differs
  // slightly from the direction that was asked for.
  const ComplexVector3 k = discreteWavevector(g, wave(0.0, 3.0, 0.0));
  EXPECT_NEAR(dot(re(linear), re(k)), 0.0, 1e-9 * norm(k));
  // The unit direction has a z part of 0.5 / sqrt(1.29) = 0.44, so the linear polarization keeps
  // about 3 sqrt(1 - 0.44^2) = 2.69 along z.
  EXPECT_GT(linear[2].real(), 2.5);  // along the reference axis, made transverse
  double turns[2] = {};
  for (int i = 0; i < 2; ++i) {
    const ComplexVector3 circular = wave(i == 0 ? 45.0 : -45.0, 3.0, 0.0).polarization;
    EXPECT_NEAR(norm(circular), 3.0, 1e-12);
    // In circular polarization the real and imaginary parts are equally long and perpendicular,
    // which these two lines test separately.
    EXPECT_NEAR(dot(re(circular), re(circular)), dot(im(circular), im(circular)), 1e-12);
    EXPECT_NEAR(dot(re(circular), im(circular)), 0.0, 1e-12);
    turns[i] = handedness(circular);
  }
  EXPECT_LT(turns[0] * turns[1], 0.0);
  // A phase of 450 degrees turns the phasor by a quarter.
  const ComplexVector3 turned = wave(20.0, 3.0, 450.0).polarization;
  const ComplexVector3 plain = wave(20.0, 3.0, 0.0).polarization;
  for (int a = 0; a < 3; ++a)
    EXPECT_NEAR(std::abs(turned[a] - Complex(0.0, 1.0) * plain[a]), 0.0, 1e-12);
  EXPECT_EQ(messageOf([&] { validateVolumeGrid(lit(g, wave(30.0, 3.0, 10.0))); }), "");

  struct Case {
    const char* name;
    std::array<double, 3> reference;
    double chi, amplitude, phase;
    std::string refusal;
    // Comes last with a default, so the cases can leave it out. The parallel case uses the
    // reference (0, -2, 0) against it, which shows that opposite sense counts as parallel too.
    std::array<double, 3> direction{0.0, 1.0, 0.0};
  };
  const std::string ellipse = "invalid: Invalid illumination ellipse, amplitude or phase";
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"ellipticity 46", reference, 46.0, 1.0, 0.0, ellipse},
      {"ellipticity NaN", reference, kNaN, 1.0, 0.0, ellipse},
      {"amplitude 0", reference, 0.0, 0.0, 0.0, ellipse},
      {"amplitude 2e6", reference, 0.0, 2e6, 0.0, ellipse},
      {"phase infinite", reference, 0.0, 1.0, inf, ellipse},
      {"no reference axis", {0.0, 0.0, 0.0}, 0.0, 1.0, 0.0,
       "invalid: Invalid polarization reference axis"},
      {"reference axis NaN", {0.0, kNaN, 1.0}, 0.0, 1.0, 0.0,
       "invalid: Invalid polarization reference axis"},
      {"reference along the direction", {0.0, -2.0, 0.0}, 0.0, 1.0, 0.0,
       "invalid: Choose an electric polarization transverse to propagation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusalOf([&] {
                makeEllipticalIllumination(g, c.direction, c.reference, kCarrierGHz, c.chi,
                                           c.amplitude, c.phase);
              }),
              c.refusal);
  }
}

// A sheet wave at normal incidence along x, in a grid periodic across the sheet.
VolumeGrid sheetLit(int32_t length = 64) {
  VolumeGrid g = vacuum({length, 4, 4});
  // Bits for y and z: periodic across the sheet and open along x, the axis of travel.
  g.periodicAxes = 6;
  VolumeIllumination wave;
  wave.axis = 0;
  wave.sheetPosition = 5.25;
  wave.frequency = kCarrierGHz;
  const double F = 2.0 * std::sin(pi * kCarrierGHz * g.dt) / (kLight * g.dt);
  // Solves the dispersion relation for a wave along x alone. The transverse wavenumbers stay 0,
  // which fits any transverse period, so the wave passes validation as it stands.
  wave.wavevector[0] = 2.0 / kCell * std::asin(F * kCell / 2.0);
  wave.polarization = {0.0, 1.0, 0.0};
  return lit(g, wave);
}

VolumeGrid closedLit() {
  const VolumeGrid g = cube16();
  return lit(g, makeClosedIllumination(g, {1, 0.6, 0.3}, {0.0, 0.0, 1.0}, kCarrierGHz));
}

TEST(ValidateIllumination, RefusesEachRuleOfAWave) {
  struct Case {
    const char* name;
    std::function<VolumeGrid()> grid;
    std::string message;
  };
  // Returns a callable that builds a fresh valid grid and then spoils it. The wave argument is a
  // reference into that same grid, so changes made through it reach the validated object.
  auto closed = [](auto change) {
    return [change] {
      VolumeGrid g = closedLit();
      change(g, g.illumination);
      return g;
    };
  };
  auto sheet = [](auto change) {
    return [change] {
      VolumeGrid g = sheetLit();
      change(g, g.illumination);
      return g;
    };
  };
  // A finite current box over cells lo..hi on every axis.
  auto driven = [](int32_t lo, int32_t hi) {
    return [lo, hi] {
      VolumeGrid g = cube16();
      setVolumeSources(g, {finiteBoxSource(lo, hi)});
      g.illumination = closedLit().illumination;
      g.illuminationEnabled = true;
      return g;
    };
  };
  const std::string study = "Invalid plane-wave study";
  const std::string box =
      "Closed illumination needs quarter-cell faces and a clear absorber margin";
  const std::string sheetRule = "Invalid plane-wave sheet";
  // With exp(-i k x), a positive imaginary part grows toward +x and a negative real part travels
  // back to the sheet. A wavenumber of 0 does neither, and it is refused as well.
  const std::string away = "Plane wave must propagate or decay away from the source sheet";
  // Four cells of 0.01 m make a period of 0.04 m, so a transverse wavenumber must be a multiple of
  // 2 pi / 0.04 = 157 rad/m. The value 1.0 is none.
  const std::string periods = "Plane wave does not match transverse periods";
  const std::string unresolved = "Unresolved plane-wave input";
  const std::string amplitude = "Invalid plane-wave amplitude";
  const std::string bounds = "Closed evanescent field exceeds amplitude or dynamic-range bounds";
  const std::string dispersion = "Plane wave violates discrete vacuum dispersion or transversality";
  const std::string shared = "Composite waves must share one frequency and TF/SF surface";
  // The order of the checks is part of what is tested. Adding an imaginary part to the wavevector,
  // for example, also breaks the dispersion relation, yet the resolution, sheet or range message
  // is expected. The dispersion check therefore has to come after those.
  const Case cases[] = {
      {"axis 3", closed([](auto&, auto& w) { w.axis = 3; }), study},
      {"axis -1", closed([](auto&, auto& w) { w.axis = -1; }), study},
      {"frequency 0", closed([](auto&, auto& w) { w.frequency = 0.0; }), study},
      {"frequency at 0.451 / dt", closed([](auto& g, auto& w) { w.frequency = 0.451 / g.dt; }),
       study},
      {"ramp of -1 cycle", closed([](auto&, auto& w) { w.rampCycles = -1.0; }), study},
      {"ramp of 2e6 cycles", closed([](auto&, auto& w) { w.rampCycles = 2e6; }), study},
      {"a closed box with a periodic axis", closed([](auto& g, auto&) { g.periodicAxes = 4; }),
       "Closed illumination requires nonperiodic boundaries"},
      {"a face at half a cell", closed([](auto&, auto& w) { w.boxLow[0] = 4.5; }), box},
      {"a face NaN", closed([](auto&, auto& w) { w.boxHigh[2] = kNaN; }), box},
      {"a face in the margin", closed([](auto&, auto& w) { w.boxLow[1] = 1.25; }), box},
      {"a face at the far margin", closed([](auto&, auto& w) { w.boxHigh[1] = 13.25; }), box},
      {"a box of four cells", closed([](auto&, auto& w) { w.boxLow[2] = 6.25; }), box},
      {"a current two cells from the box", driven(6, 8),
       "Current support reaches closed illumination surface"},
      {"a sheet at its margin", sheet([](auto&, auto& w) { w.sheetPosition = 1.0; }), sheetRule},
      {"a sheet at the far margin", sheet([](auto&, auto& w) { w.sheetPosition = 62.0; }),
       sheetRule},
      {"a sheet in an all-periodic grid", sheet([](auto& g, auto&) { g.periodicAxes = 7; }),
       sheetRule},
      {"a sheet periodic along y only", sheet([](auto& g, auto&) { g.periodicAxes = 2; }),
       sheetRule},
      {"a wavevector NaN", closed([](auto&, auto& w) { w.wavevector[1] = kNaN; }),
       "Nonfinite plane-wave input"},
      {"a polarization NaN", closed([](auto&, auto& w) { w.polarization[2] = kNaN; }),
       "Nonfinite plane-wave input"},
      {"half a wavelength per cell", closed([](auto&, auto& w) { w.wavevector[0] = 3.2 / kCell; }),
       unresolved},
      {"growth of 1.5 per cell",
       closed([](auto&, auto& w) { w.wavevector[0] += Complex(0.0, 150.0); }), unresolved},
      {"a sheet wave growing away from the sheet",
       sheet([](auto&, auto& w) { w.wavevector[0] += Complex(0.0, 1.0); }), away},
      {"a sheet wave toward the sheet",
       sheet([](auto&, auto& w) { w.wavevector[0] = -w.wavevector[0]; }), away},
      {"a sheet wave standing still", sheet([](auto&, auto& w) { w.wavevector[0] = 0.0; }), away},
      {"a transverse wavenumber off the period",
       sheet([](auto&, auto& w) { w.wavevector[1] = 1.0; }), periods},
      {"a transverse decay", sheet([](auto&, auto& w) { w.wavevector[2] = Complex(0.0, -1.0); }),
       periods},
      {"no polarization", closed([](auto&, auto& w) { w.polarization = {}; }), amplitude},
      {"polarization of 1.01e6",
       closed([](auto&, auto& w) { w.polarization = {0.0, 0.0, 1.01e6}; }), amplitude},
      {"a decay of e^10.5 across the grid",
       closed([](auto&, auto& w) { w.wavevector[0] += Complex(0.0, -70.0); }), bounds},
      {"a field growing to 2e6", closed([](auto&, auto& w) {
         // Over 0.15 m the growth is e^(20 * 0.15) = 20, far below the 10^4 allowed between
         // extremes, so by itself it would not trip the bound. The factor of 1e5 on a unit
         // polarization then lifts the peak to about 2e6, above the amplitude limit.
         w.wavevector[0] += Complex(0.0, 20.0);
         for (auto& e : w.polarization) e *= 1e5;
       }),
       bounds},
      {"a wavenumber 0.1% long",
       closed([](auto&, auto& w) {
         for (auto& k : w.wavevector) k *= 1.001;
       }),
       dispersion},
      {"a longitudinal part", closed([](auto&, auto& w) { w.polarization[0] += 0.01; }),
       dispersion},
      {"a material cell in the box's margin",
       closed([](auto& g, auto&) { g.cells[5 + 16 * (8 + 16 * 8)].epsilon[0] = 2.0f; }),
       "Scatterer reaches the illumination surface; enlarge the closed box"},
      {"a conductor edge outside the box",
       closed([](auto& g, auto&) { g.cells[1 + 16 * (1 + 16 * 1)].conductor = 1; }),
       "Scatterer reaches the illumination surface; enlarge the closed box"},
      {"a material cell two cells past the sheet",
       sheet([](auto& g, auto&) { g.cells[7 + 64 * (1 + 4 * 2)].sigma[1] = 0.1f; }),
       "Sheet scatterer needs clear source and absorber margins"},
      {"a material cell at the far end",
       sheet([](auto& g, auto&) { g.cells[61].epsilon[2] = 3.0f; }),
       "Sheet scatterer needs clear source and absorber margins"},
      {"a further wave of another frequency", closed([](auto& g, auto& w) {
         // The further wave starts as a copy of the valid first one, so only the changed field can
         // cause the refusal.
         g.compositeWaves = {w};
         g.compositeWaves[0].frequency *= 1.01;
       }),
       shared},
      {"a further wave with another box", closed([](auto& g, auto& w) {
         g.compositeWaves = {w};
         g.compositeWaves[0].boxHigh[0] += 1.0;
       }),
       shared},
      {"a further sheet at another position", sheet([](auto& g, auto& w) {
         g.compositeWaves = {w};
         g.compositeWaves[0].sheetPosition += 1.0;
       }),
       shared},
      {"a further wave without amplitude", closed([](auto& g, auto& w) {
         g.compositeWaves = {w};
         g.compositeWaves[0].polarization = {};
       }),
       amplitude},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VolumeGrid g = c.grid();
    EXPECT_EQ(refusalOf([&] { validateVolumeGrid(g); }), "runtime: " + c.message);
  }
}

TEST(ValidateIllumination, AcceptsWavesAtTheEdgesOfItsRules) {
  struct Case {
    const char* name;
    VolumeGrid grid;
  };
  VolumeGrid scatterer = closedLit();
  // Cells are stored with x fastest, x + nx (y + ny z), so this is cell (7, 8, 7), well inside the
  // box from 4.25 to 10.25. Cell (5, 8, 8) in the refusal table also lies within the box but too
  // near its face.
  scatterer.cells[7 + 16 * (8 + 16 * 7)].epsilon = {4.0f, 4.0f, 4.0f};
  VolumeGrid sheetScatterer = sheetLit();
  // Cell (8, 2, 0) is the nearest one tried that passes for a sheet at 5.25; x = 7 is refused
  // above.
  sheetScatterer.cells[8 + 64 * 2].sigma[0] = 0.1f;
  VolumeGrid oneCurrent = cube16();
  // The support begins at cell 7 here and at cell 6 in the refused case, one cell closer to the
  // low face at 4.25.
  setVolumeSources(oneCurrent, {finiteBoxSource(7, 8, {1.0f, 0.0f, 0.0f})});
  oneCurrent = lit(oneCurrent, closedLit().illumination);
  VolumeGrid composite = closedLit();
  // Both makers work on the same grid and frequency, so the box and carrier match the first wave
  // as the sharing rule demands.
  composite.compositeWaves = {
      makeEllipticalIllumination(composite, {0, -1, 0.2}, {1, 0, 0}, kCarrierGHz, 30, 2, 40),
      makeClosedIllumination(composite, {0, 0, 1}, {1.0, 0.0, 0.0}, kCarrierGHz)};
  // Ramps may differ between the waves; only the frequency and the surface have to be shared.
  composite.compositeWaves[1].rampCycles = 3.0;
  VolumeGrid wide = vacuum({39, 39, 39}, 12);
  wide = lit(wide, makeClosedIllumination(wide, {1, 1, 0}, {0.0, 0.0, 1.0}, kCarrierGHz));
  const Case cases[] = {
      {"a closed oblique wave", closedLit()},
      {"a scatterer inside the box", scatterer},
      {"a scatterer clear of the sheet", sheetScatterer},
      {"a current clear of the box", oneCurrent},
      {"a sheet wave", sheetLit()},
      {"three waves of one frequency and box", composite},
      {"a five-cell box inside 12 absorber cells", wide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] { validateVolumeGrid(c.grid); }), "");
  }
}

// A plain vacuum Yee update with the magnetic field in the units of the electric one, fields
// outside a non-periodic grid read as 0; every curl difference takes its TF/SF term.
struct PlainYee {
  // Held by reference, so the grid must outlive this object.
  const VolumeGrid& g;
  std::array<std::vector<double>, 3> e, h;

  explicit PlainYee(const VolumeGrid& grid) : g(grid) {
    const size_t n = g.cells.size();
    for (int c = 0; c < 3; ++c) {
      e[c].assign(n, 0.0);
      h[c].assign(n, 0.0);
    }
  }

  // Moves the index into the grid in place and returns false if it left through an open side. It
  // may have wrapped some axes before that, which is harmless in at() because that works on its
  // own copy.
  bool wrap(VolumeCellIndex& p) const {
    for (int a = 0; a < 3; ++a) {
      if (p[a] >= 0 && p[a] < g.size[a]) continue;
      if (!isPeriodicAxis(g, a)) return false;
      p[a] = (p[a] + g.size[a]) % g.size[a];
    }
    return true;
  }
  size_t index(const VolumeCellIndex& p) const {
    return size_t(p[0]) + size_t(g.size[0]) * (size_t(p[1]) + size_t(g.size[1]) * size_t(p[2]));
  }
  double at(const std::vector<double>& f, VolumeCellIndex p) const {
    return wrap(p) ? f[index(p)] : 0.0;
  }

  template <typename F>
  void forEachSample(F&& f) {
    for (int32_t z = 0; z < g.size[2]; ++z)
      for (int32_t y = 0; y < g.size[1]; ++y)
        for (int32_t x = 0; x < g.size[0]; ++x)
          for (int c = 0; c < 3; ++c) f(VolumeCellIndex{x, y, z}, c);
  }

  // E at 0 and H at -dt/2 are the incident wave's in the total-field region.
  void startWithTheIncidentWave() {
    forEachSample([&](const VolumeCellIndex& p, int c) {
      if (isTotalFieldPosition(g, p, true, c)) e[c][index(p)] = incidentField(g, p, true, c, 0.0);
      if (isTotalFieldPosition(g, p, false, c))
        h[c][index(p)] = incidentField(g, p, false, c, -0.5 * g.dt);
    });
  }

  // dH/dt = -c curl E, then dE/dt = c curl H.
  void step(uint64_t k) {
    const double dt = g.dt, cdt = kLight * dt;
    forEachSample([&](const VolumeCellIndex& p, int c) {
      double curl = 0.0;
      for (int part = 0; part < 2; ++part) {
        // Part 0 is the difference of component c + 2 along axis c + 1, part 1 the swapped pair,
        // which is subtracted. For c = 0 this gives dFz/dy - dFy/dz.
        const int u = (c + 1 + part) % 3, w = (c + 2 - part) % 3;
        VolumeCellIndex q = p;
        // The magnetic update looks one cell forward and the electric one below looks one cell
        // back, because the two fields are staggered by half a cell.
        ++q[u];
        // The correction goes into the raw difference, before the curl's sign is applied, and is
        // taken at k dt, the time of the electric samples it stands for.
        const double d = (at(e[w], q) - at(e[w], p)) / g.spacing[u] +
                         tfsfCorrection(g, p, false, c, u, w, double(k) * dt);
        curl += part == 0 ? d : -d;
      }
      h[c][index(p)] -= cdt * curl;
    });
    // Needs its own pass: every electric sample must see magnetic fields that have all been
    // advanced. Within a pass the order doesn't matter, since only one of the two fields is
    // written and only the other is read.
    forEachSample([&](const VolumeCellIndex& p, int c) {
      double curl = 0.0;
      for (int part = 0; part < 2; ++part) {
        const int u = (c + 1 + part) % 3, w = (c + 2 - part) % 3;
        VolumeCellIndex q = p;
        --q[u];
        // Here the missing or surplus incident field is magnetic, so the correction is taken at (k
        // + 1/2) dt.
        const double d = (at(h[w], p) - at(h[w], q)) / g.spacing[u] +
                         tfsfCorrection(g, p, true, c, u, w, (double(k) + 0.5) * dt);
        curl += part == 0 ? d : -d;
      }
      e[c][index(p)] += cdt * curl;
    });
  }

  // The largest field less the incident wave where it is injected, outside or inside the
  // total-field region.
  double largestScattered(double timeNs, bool inside) {
    double largest = 0.0;
    forEachSample([&](const VolumeCellIndex& p, int c) {
      if (isTotalFieldPosition(g, p, true, c) != inside) return;
      const double incident = inside ? incidentField(g, p, true, c, timeNs) : 0.0;
      largest = std::max(largest, std::fabs(e[c][index(p)] - incident));
    });
    return largest;
  }
  double largestIncident(double timeNs) {
    double largest = 0.0;
    forEachSample([&](const VolumeCellIndex& p, int c) {
      largest = std::max(largest, std::fabs(incidentField(g, p, true, c, timeNs)));
    });
    return largest;
  }
};

TEST(TfsfCorrection, KeepsTheIncidentWaveInsideItsSurfaceThroughAPlainYeeUpdate) {
  struct Case {
    const char* name;
    VolumeGrid grid;
    bool closed = true;  // a sheet wave meets the grid's far end, which reflects it
  };
  VolumeGrid two = closedLit();
  two.compositeWaves = {
      makeEllipticalIllumination(two, {-0.3, 1, 0.5}, {1, 0, 0}, kCarrierGHz, 45, 0.5, 30)};
  const VolumeGrid cube = cube16();
  Evanescent evanescent;
  evanescent.polarization = {0.5, 1.0, 0.0};
  const Case cases[] = {
      {"an oblique plane wave", closedLit()},
      {"a plane wave and a circular one", two},
      {"an evanescent wave", lit(cube, evanescent.make(cube))},
      {"a sheet wave", sheetLit(192), false},
  };
  constexpr uint64_t kSteps = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(messageOf([&] { validateVolumeGrid(c.grid); }), "");
    PlainYee yee(c.grid);
    yee.startWithTheIncidentWave();
    for (uint64_t k = 0; k < kSteps; ++k) yee.step(k);
    const double t = double(kSteps) * c.grid.dt;
    // Errors are judged relative to the incident field at the same instant. The lower bound on it
    // keeps the comparison meaningful, since a field near zero would leave no scale to measure
    // against.
    const double amplitude = yee.largestIncident(t);
    EXPECT_GT(amplitude, 0.1);
    EXPECT_LT(yee.largestScattered(t, false), 1e-4 * amplitude);
    if (c.closed) {
      EXPECT_LT(yee.largestScattered(t, true), 1e-4 * amplitude);
    }
  }
}

TEST(TfsfCorrection, IsZeroAwayFromTheSurfaceAndWithoutIllumination) {
  VolumeGrid g = closedLit();
  // Well inside and well outside the box; the box faces lie at 4.25 and 10.25.
  for (const VolumeCellIndex& cell : {VolumeCellIndex{7, 7, 7}, VolumeCellIndex{1, 2, 13}})
    for (int c = 0; c < 3; ++c)
      for (int a = 0; a < 3; ++a) {
        // A curl difference runs across the component's own axis, so a == c never occurs. The
        // three axis numbers add up to 3, which makes 3 - a - c the remaining one, the component
        // being differenced.
        if (a == c) continue;
        EXPECT_EQ(tfsfCorrection(g, cell, true, c, a, 3 - a - c, 0.3), 0.0);
        EXPECT_EQ(tfsfCorrection(g, cell, false, c, a, 3 - a - c, 0.3), 0.0);
      }
  // Across the low x face: the electric y sample at x = 4 lies outside, the magnetic z samples
  // at x = 4 (x 4.5) inside.
  EXPECT_NE(tfsfCorrection(g, {4, 7, 7}, true, 1, 0, 2, 0.3), 0.0);
  EXPECT_FALSE(isTotalFieldPosition(g, {4, 7, 7}, true, 1));
  EXPECT_TRUE(isTotalFieldPosition(g, {4, 7, 7}, false, 2));
  // Switching the flag off must silence both the correction and the incident field, though the
  // wave itself is still stored in the grid.
  g.illuminationEnabled = false;
  EXPECT_EQ(tfsfCorrection(g, {4, 7, 7}, true, 1, 0, 2, 0.3), 0.0);
  EXPECT_EQ(incidentField(g, {7, 7, 7}, true, 2, 0.3), 0.0);
}

}  // namespace
}  // namespace pelk
