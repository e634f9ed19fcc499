/*
 * Tests the path from a target field to an excited grid: fitVolumeWavefront approximates the
 * target over a support box by a sum of plane waves, wavefrontField evaluates that sum, and
 * applyVolumeWavefront installs it in a grid. The cases share a vacuum grid, a support and a
 * distant dipole, defined at namespace scope. Accuracy is checked against targets whose field is
 * known, and the refusal tests change a valid call or fit and compare the exact message. Positions
 * are in metres, whereas injection boxes are in cells.
 */
#include "app/app_edit.hpp"
#include "studies/wavefront_fit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>

#include "message_of.hpp"
#include "studies/curved_fixtures.hpp"
#include "studies/dipole_fields.hpp"
#include "volume/illumination.hpp"
#include "volume/volume_sources.hpp"

namespace pelk {
namespace {

using test::Complex;
using test::vectorDistance;
using test::vectorNorm;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kCarrier = test::kCurvedCarrierGHz;
// Radians per metre: the carrier is in GHz, so the speed of light is written in metres per
// nanosecond. At 2.4 GHz this gives about 50.3, a wavelength of 0.125 m.
const double kWavenumber = 2.0 * std::numbers::pi * kCarrier / 0.299792458;

// A 40-cell vacuum grid of 5 mm cells and a support of 0.06 m (half a wavelength) inside its
// fitted injection box.
VolumeGrid fitGrid() {
  return makeVolumeGrid({40, 40, 40}, {test::kCurvedCellM, test::kCurvedCellM, test::kCurvedCellM},
                        1.0f, false, 4);
}
// Cells 13 to 25 on each axis. The injection box spans 11.25 to 27.25, so at least 1.75 cells
// remain between the support and the box.
const glm::dvec3 kLow{0.065, 0.065, 0.065};
const glm::dvec3 kHigh{0.125, 0.125, 0.125};
// Depends on the two corners above and is used by the dipole below, so the declaration order
// matters.
const glm::dvec3 kCentre = 0.5 * (kLow + kHigh);

// A tilted dipole half a metre from the support centre.
const test::Dipole kDipole{{Complex(0.0), Complex(0.3, 0.1), Complex(1.0)},
                           kCentre + glm::dvec3(0.4, 0.25, 0.165),
                           kWavenumber};

// Reads the namespace-scope dipole and captures nothing, so the callback has no lifetime tied to
// its caller.
WavefrontTarget dipoleTarget() {
  return [](const glm::dvec3& x) { return kDipole.at(x); };
}

// A current source clear of the absorber and of the test blocks.
VolumeGrid withSource(VolumeGrid grid) {
  VolumeSource s;
  s.position = {0.06f, 0.06f, 0.13f};
  s.orientation = {0.0f, 0.0f, 1.0f};
  s.width = 0.005f;
  s.amplitude = 1e-6f;
  s.frequency = float(kCarrier);
  setVolumeSources(grid, {s});
  return grid;
}

// The direction handed to the fit runs from the dipole to the support centre, the way the wave
// travels there. The grid is built afresh with the same settings as fitGrid gives the tests, so a
// result can be evaluated on their copy.
VolumeWavefrontFit fitDipole(bool evanescent, bool wide, bool dense) {
  return fitVolumeWavefront(fitGrid(), kCarrier, kCentre - kDipole.position, kLow, kHigh,
                            dipoleTarget(), evanescent, wide, dense);
}

// Each error is relative to the target at that same point, separately for the electric and
// magnetic parts, so neither the stronger field nor the strongest point hides an error elsewhere.
// The target must be nonzero at the points given.
double largestError(const VolumeGrid& grid, const VolumeWavefrontFit& fit,
                    const WavefrontTarget& target, const std::vector<glm::dvec3>& points) {
  double worst = 0.0;
  for (const glm::dvec3& x : points) {
    const VolumePhasor want = target(x), got = wavefrontField(grid, fit, x);
    worst =
        std::max({worst, vectorDistance(got.electric, want.electric) / vectorNorm(want.electric),
                  vectorDistance(got.magnetic, want.magnetic) / vectorNorm(want.magnetic)});
  }
  return worst;
}

// The directions of a fitted set, each given a random transverse amplitude and phase.
VolumeWavefrontFit randomWavesAlong(const VolumeGrid& grid, VolumeWavefrontFit waves,
                                    unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g;
  // Only the waves are replaced. The residual, errors and other figures still describe the fit
  // passed in and say nothing about the new sum.
  for (VolumeIllumination& w : waves.components) {
    // Takes the real part of the wavevector as the direction, which loses any decay; the caller
    // therefore passes a fit made without evanescent sets.
    const std::array<double, 3> direction{w.wavevector[0].real(), w.wavevector[1].real(),
                                          w.wavevector[2].real()};
    w = makeClosedIllumination(
        grid, direction,
        {Complex(g(rng), g(rng)), Complex(g(rng), g(rng)), Complex(g(rng), g(rng))}, kCarrier);
  }
  return waves;
}

TEST(WavefrontFit, RecoversTheAmplitudesOfASumOfItsOwnPlaneWaves) {
  const VolumeGrid grid = fitGrid();
  struct Case {
    const char* name;
    bool wide;
    std::size_t waves;
    double amplitudeTolerance;  // relative, per wave
  };
  // Over half a wavelength the 32 directions are nearly dependent: their sum is reproduced, but
  // its split into waves is only known to about 1e-6.
  const Case cases[] = {{"8 waves", false, 8, 1e-9}, {"32 waves", true, 32, 1e-5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This first fit only supplies the directions. Its amplitudes are replaced by random ones,
    // which the second fit has to find again.
    const VolumeWavefrontFit waves = randomWavesAlong(grid, fitDipole(false, c.wide, false), 7);
    ASSERT_EQ(waves.components.size(), c.waves);
    // Holds references to the grid and the waves of this iteration, so it must not be kept beyond
    // it.
    const WavefrontTarget target = [&](const glm::dvec3& x) {
      return wavefrontField(grid, waves, x);
    };
    // Uses the same direction, support and flags as the fit above, so that the same directions
    // come back in the same order; the loop below pairs waves by index.
    const VolumeWavefrontFit fit = fitVolumeWavefront(grid, kCarrier, kCentre - kDipole.position,
                                                      kLow, kHigh, target, false, c.wide, false);
    ASSERT_EQ(fit.components.size(), c.waves);
    EXPECT_LT(fit.residual, 1e-11);
    EXPECT_LT(fit.electricError, 1e-9);
    EXPECT_LT(fit.magneticError, 1e-9);
    EXPECT_TRUE(fit.resolved);
    for (std::size_t j = 0; j < fit.components.size(); ++j) {
      SCOPED_TRACE(j);
      const VolumeIllumination& got = fit.components[j];
      const VolumeIllumination& want = waves.components[j];
      for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(std::abs(got.wavevector[a] - want.wavevector[a]), 0.0, 1e-9);
      EXPECT_LT(vectorDistance(got.polarization, want.polarization),
                c.amplitudeTolerance * vectorNorm(want.polarization));
      // What the grid needs to inject it: a turn-on ramp and the fitted total-field box.
      EXPECT_EQ(got.rampCycles, 16.0);
      EXPECT_TRUE(got.closed);
      // Compared exactly, which works because quarters have an exact binary form. In metres the
      // box runs from 0.05625 to 0.13625.
      EXPECT_EQ(got.boxLow, (std::array<double, 3>{11.25, 11.25, 11.25}));
      EXPECT_EQ(got.boxHigh, (std::array<double, 3>{27.25, 27.25, 27.25}));
    }
  }
}

TEST(WavefrontFit, ADipolesFieldConvergesAsTheBasisGrows) {
  const VolumeGrid grid = fitGrid();
  // Random points of the support, off the lattices the fit samples and verifies on.
  std::mt19937 rng(11);
  // The points are drawn uniformly in the unit cube and stretched onto the support.
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<glm::dvec3> inside;
  for (int i = 0; i < 200; ++i)
    inside.push_back(kLow + glm::dvec3(u(rng), u(rng), u(rng)) * (kHigh - kLow));

  // Each step adds candidate sets to the one before; dense sampling also moves the samples.
  struct Step {
    const char* name;
    bool evanescent, wide, dense;
    std::size_t waves;
  };
  // The order matters: each residual is compared with the step before, and the checks after the
  // loop use the first two fits by index.
  const Step steps[] = {{"8 waves", false, false, false, 8},
                        {"32 waves", false, true, false, 32},
                        {"32 waves and decaying sets", true, true, false, 32},
                        {"32 waves, dense sampling", true, true, true, 32}};
  std::vector<VolumeWavefrontFit> fits;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const VolumeWavefrontFit fit = fitDipole(s.evanescent, s.wide, s.dense);
    ASSERT_EQ(fit.components.size(), s.waves);
    // The worse of the two reported errors. Random points may fall where the fit is somewhat worse
    // than at its verification points, hence the factor 1.5: a reported 0.004 allows up to 0.006.
    const double error = std::max(fit.electricError, fit.magneticError);
    // The reported figure is the error of the field, not of its own sample points.
    EXPECT_LT(largestError(grid, fit, dipoleTarget(), inside), 1.5 * error);
    // The limit itself still counts as resolved.
    EXPECT_EQ(fit.resolved, error <= 0.005);
    // A finite sum of plane waves does not match a dipole's field exactly, so a residual of zero
    // would mean that nothing was measured.
    EXPECT_TRUE(std::isfinite(fit.residual) && fit.residual > 0.0);
    EXPECT_LE(fit.amplification, 10000.0);
    // More candidates can only keep or lower the residual on the same samples. Dense sampling
    // changes the samples, so its residual is not comparable.
    if (!fits.empty() && !s.dense) { EXPECT_LE(fit.residual, fits.back().residual); }
    fits.push_back(fit);
  }
  // Eight waves leave a few percent; 32 resolve it down to the grid's own dispersion.
  EXPECT_GT(fits[0].electricError, 0.01);
  EXPECT_LT(fits[1].electricError, 0.1 * fits[0].electricError);
  // Starts at 1 because the eight-wave fit, with an error above 0.01, misses the 0.005 limit.
  for (std::size_t i = 1; i < fits.size(); ++i) EXPECT_TRUE(fits[i].resolved);
}

TEST(WavefrontFit, RefusesWhatItCannotFit) {
  const VolumeGrid vacuum = fitGrid();
  VolumeGrid periodic = vacuum;
  periodic.periodicAxes = 1;
  const VolumeGrid driven = withSource(vacuum);
  // 8 cm cells: no plane wave at 2.4 GHz is resolved.
  const VolumeGrid coarse = makeVolumeGrid({40, 40, 40}, {0.08f, 0.08f, 0.08f}, 1.0f, false, 4);
  // Cells 15 to 20 of the coarse grid, well inside it, so the refusal comes from the cell size:
  // 0.08 m leaves about 1.6 cells per wavelength.
  const glm::dvec3 coarseLow(1.2), coarseHigh(1.6);
  // The position of the last of 40 nodes. The case that uses it goes only 1e-9 m beyond.
  const double extent = 39 * double(test::kCurvedCellM);
  const glm::dvec3 d = kCentre - kDipole.position;
  const std::vector<glm::dvec3> samples = wavefrontSamplePoints(kLow, kHigh, 3, false);
  auto onLattice = [&](const glm::dvec3& x) {
    // Exact comparison, so a point one bit away from a sample already counts as off the lattice.
    return std::find(samples.begin(), samples.end(), x) != samples.end();
  };
  const WavefrontTarget dipole = dipoleTarget();
  const WavefrontTarget nanEverywhere = [](const glm::dvec3&) {
    VolumePhasor p;
    // A single bad component is enough for the whole target to be refused.
    p.electric[1] = kNan;
    return p;
  };
  const WavefrontTarget nanOffTheSamples = [&](const glm::dvec3& x) {
    return onLattice(x) ? kDipole.at(x) : nanEverywhere(x);
  };
  const WavefrontTarget zero = [](const glm::dvec3&) { return VolumePhasor{}; };
  // The return type is spelled out because the body never returns; it would otherwise be deduced
  // as void and not convert to a target. The exception has to reach the caller with its own
  // message.
  const WavefrontTarget throwing = [](const glm::dvec3&) -> VolumePhasor {
    throw std::runtime_error("Field preparation cancelled");
  };

  struct Case {
    const char* name;
    const VolumeGrid* grid;
    glm::dvec3 direction, low, high;
    WavefrontTarget field;
    const char* refusal;
  };
  const char* notFittable =
      "invalid: Wavefront fit requires a source-free nonperiodic grid and target";
  const char* badSupport = "invalid: Invalid wavefront support";
  // Each case spoils one part of an otherwise usable call. Several sit close to a limit: equal low
  // and high y make the support empty, a direction of length 1e-13 counts as zero, and 0.0612 m
  // lies just below cell 12.25 (0.06125 m), one cell inside the box. The point-like support is not
  // empty, so it passes the support check and fails only when the waves turn out to be dependent.
  const Case cases[] = {
      {"periodic axis", &periodic, d, kLow, kHigh, dipole, notFittable},
      {"current source", &driven, d, kLow, kHigh, dipole, notFittable},
      {"no callback", &vacuum, d, kLow, kHigh, nullptr, notFittable},
      {"support below the first node", &vacuum, d, {-0.001, 0.07, 0.07}, kHigh, dipole, badSupport},
      {"support beyond the last node",
       &vacuum,
       d,
       kLow,
       {0.1, extent + 1e-9, 0.1},
       dipole,
       badSupport},
      {"empty support", &vacuum, d, kLow, {0.1, 0.065, 0.1}, dipole, badSupport},
      {"non-finite support", &vacuum, d, {0.07, kNan, 0.07}, kHigh, dipole, badSupport},
      {"zero direction",
       &vacuum,
       {0.0, 0.0, 1e-13},
       kLow,
       kHigh,
       dipole,
       "invalid: Invalid wavefront direction"},
      {"non-finite direction",
       &vacuum,
       {kNan, 0.0, 1.0},
       kLow,
       kHigh,
       dipole,
       "invalid: Invalid wavefront direction"},
      {"non-finite target at a sample", &vacuum, d, kLow, kHigh, nanEverywhere,
       "invalid: Nonfinite target wavefront"},
      {"non-finite target at a verification point", &vacuum, d, kLow, kHigh, nanOffTheSamples,
       "invalid: Nonfinite target wavefront"},
      {"zero target", &vacuum, d, kLow, kHigh, zero, "invalid: No finite nonzero wavefront to fit"},
      {"the callback's own refusal", &vacuum, d, kLow, kHigh, throwing,
       "runtime: Field preparation cancelled"},
      // The fitted box runs from cell 11.25 to 27.25; the support needs one more cell inside.
      {"support within a cell of the injection box",
       &vacuum,
       d,
       {0.0612, 0.07, 0.07},
       kHigh,
       dipole,
       "invalid: Wavefront support reaches the injection surface"},
      {"unresolved plane waves",
       &coarse,
       {1.0, 0.0, 0.0},
       coarseLow,
       coarseHigh,
       dipole,
       "invalid: Illumination is unresolved on this grid"},
      // Every sample point in one place: no set of waves is independent there.
      {"a point-like support", &vacuum, d, kCentre, kCentre + glm::dvec3(1e-14), dipole,
       "runtime: No numerically stable wavefront expansion"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusalOf([&] {
                fitVolumeWavefront(*c.grid, kCarrier, c.direction, c.low, c.high, c.field, true,
                                   true, true);
              }),
              c.refusal);
  }
}

TEST(WavefrontField, RefusesABadPointOrWaveCount) {
  const VolumeGrid grid = fitGrid();
  // Only the waves are ever filled in, so the point and count checks are reached without any of
  // the fit's other figures.
  VolumeWavefrontFit fit;
  const VolumeIllumination wave = makeClosedIllumination(
      grid, {1.0, 0.0, 0.0}, {Complex(0.0), Complex(1.0), Complex(0.0)}, kCarrier);
  struct Case {
    const char* name;
    std::size_t waves;
    glm::dvec3 point;
    const char* refusal;
  };
  // Zero and 33 lie just outside the accepted range and 32 is its upper end.
  const Case cases[] = {
      {"no wave", 0, kCentre, "invalid: Wavefront requires one to 32 directions"},
      {"33 waves", 33, kCentre, "invalid: Wavefront requires one to 32 directions"},
      {"non-finite point", 1, {0.1, kNan, 0.1}, "invalid: Nonfinite wavefront sample"},
      {"32 waves", 32, kCentre, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the previous case's waves, so the count is exact although the fit object is reused.
    fit.components.assign(c.waves, wave);
    EXPECT_EQ(refusalOf([&] { wavefrontField(grid, fit, c.point); }), c.refusal);
  }
}

// The real incident field the grid injects at a Yee sample, as a phasor: its values at a whole
// number of periods after the ramp and a quarter period later.
Complex injectedPhasor(const VolumeGrid& grid, const VolumeCellIndex& cell, bool electric, int c) {
  // Times are in nanoseconds, as the carrier is in GHz. Forty periods is well past the 16-cycle
  // ramp, so the amplitude is steady. A phasor P contributes Re(P) at a whole period and -Im(P) a
  // quarter period later, hence the sign below: 3 + 4i is read as 3 and then -4.
  const double t = 40.0 / kCarrier, quarter = 0.25 / kCarrier;
  return {incidentField(grid, cell, electric, c, t),
          -incidentField(grid, cell, electric, c, t + quarter)};
}

// Follows the whole path, from fit to installation to the field the grid then produces. The grid's
// list of composite waves is one shorter than the 32-wave fit.
TEST(ApplyVolumeWavefront, TheGridInjectsTheFittedField) {
  // The dipole's field over a dielectric block, fitted and installed.
  VolumeGrid grid = test::blockGrid(15, 22, 40);
  // Cells 14 to 23, leaving a margin around the block; applying the fit requires the material to
  // stay inside the support.
  const glm::dvec3 low(14.0 * test::kCurvedCellM), high(23.0 * test::kCurvedCellM);
  const glm::dvec3 centre = 0.5 * (low + high);
  const VolumeWavefrontFit fit = fitVolumeWavefront(grid, kCarrier, centre - kDipole.position, low,
                                                    high, dipoleTarget(), false, true, false);
  ASSERT_TRUE(fit.resolved);
  applyVolumeWavefront(grid, fit);
  EXPECT_TRUE(grid.illuminationEnabled);
  EXPECT_EQ(grid.compositeWaves.size(), 31u);
  EXPECT_NO_THROW(validateVolumeGrid(grid));

  // At electric and magnetic samples over the block the injected field is the dipole's.
  double worst = 0.0;
  for (int32_t i = 15; i <= 22; i += 7)
    for (int32_t j = 15; j <= 22; j += 7)
      for (const bool electric : {true, false}) {
        const VolumeCellIndex cell{i, j, 18};
        ComplexVector got, want;
        for (int c = 0; c < 3; ++c) {
          glm::dvec3 x{double(i), double(j), 18.0};
          // Yee staggering: an electric component sits half a cell along its own axis, a magnetic
          // one half a cell along the other two. In cell (15, 22, 18) the x components are at
          // (15.5, 22, 18) and (15, 22.5, 18.5).
          for (int a = 0; a < 3; ++a) x[a] += (a == c) == electric ? 0.5 : 0.0;
          const VolumePhasor dipole = kDipole.at(x * double(test::kCurvedCellM));
          got[c] = injectedPhasor(grid, cell, electric, c);
          want[c] = (electric ? dipole.electric : dipole.magnetic)[c];
        }
        // The three components come from three different positions, the same ones in both vectors,
        // so this compares the fields as the grid samples them.
        worst = std::max(worst, vectorDistance(got, want) / vectorNorm(want));
      }
  EXPECT_LT(worst, 0.005);
}

TEST(ApplyVolumeWavefront, RefusesAFitThatDoesNotBelongToTheGrid) {
  const VolumeGrid block = test::blockGrid(15, 22, 40);
  const glm::dvec3 low(14.0 * test::kCurvedCellM), high(23.0 * test::kCurvedCellM);
  const VolumeWavefrontFit fit =
      fitVolumeWavefront(block, kCarrier, 0.5 * (low + high) - kDipole.position, low, high,
                         dipoleTarget(), false, true, false);
  ASSERT_TRUE(fit.resolved);
  // Edits a copy, so each case differs from an applicable fit in just the field it names.
  auto changed = [&](auto edit) {
    VolumeWavefrontFit f = fit;
    edit(f);
    return f;
  };
  VolumeGrid lit = block;
  // One of the fit's own waves, already switched on: an existing excitation is refused even if it
  // matches the fit.
  lit.illumination = fit.components[0];
  lit.illuminationEnabled = true;
  const VolumeGrid driven = withSource(block);
  // A material cell on the support's edge cell has no support cell beyond it.
  VolumeGrid edge = block;
  // The x index runs fastest: (18 * 40 + 18) * 40 + 14 = 29534 is cell (14, 18, 18). Only x
  // touches the edge, as 18 is in the middle of the support.
  edge.cells[(uint64_t(18) * 40 + 18) * 40 + 14].epsilon = {2.0f, 2.0f, 2.0f};

  const char* stale = "invalid: Unresolved wavefront, stale grid or existing excitation";
  struct Case {
    const char* name;
    const VolumeGrid* grid;
    VolumeWavefrontFit fit;
    const char* refusal;
  };
  // The resolved flag stays true in the error and residual cases, so those figures have to be
  // checked on their own. Nine waves would be acceptable to wavefrontField, but the fits here have
  // 8 or 32. The grid's time step and spacing must match to the last bit.
  const Case cases[] = {
      {"unresolved", &block, changed([](auto& f) { f.resolved = false; }), stale},
      {"electric error just above 0.005", &block,
       changed([](auto& f) { f.electricError = std::nextafter(0.005, 1.0); }), stale},
      {"non-finite residual", &block, changed([](auto& f) { f.residual = kNan; }), stale},
      {"nine waves", &block, changed([](auto& f) { f.components.resize(9, f.components[0]); }),
       stale},
      {"another cell count", &block, changed([](auto& f) { f.gridCells[2] = 41; }), stale},
      {"time step one float bit away", &block,
       changed([](auto& f) { f.gridTimeStep = std::nextafter(f.gridTimeStep, 1.0f); }), stale},
      {"spacing one float bit away", &block,
       changed([](auto& f) { f.gridSpacing[1] = std::nextafter(f.gridSpacing[1], 1.0f); }), stale},
      {"illuminated grid", &lit, fit, stale},
      {"driven grid", &driven, fit, stale},
      {"non-finite support", &block, changed([](auto& f) { f.supportMax.y = kNan; }),
       "invalid: Invalid fitted material support"},
      {"material on the support's edge cell", &edge, fit,
       "invalid: Material extends outside the fitted wavefront support"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, since applying a fit modifies the grid.
    VolumeGrid grid = *c.grid;
    EXPECT_EQ(refusalOf([&] { applyVolumeWavefront(grid, c.fit); }), c.refusal);
    // A refusal must not leave part of the waves installed.
    EXPECT_EQ(grid.compositeWaves.size(), c.grid->compositeWaves.size());
  }
}

}  // namespace
}  // namespace pelk
