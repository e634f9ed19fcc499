/*
 * Checks that waves fitted to a dipole emitter's near field reproduce that field over a block of
 * material. The fit takes a grid, the world position of its origin and an emitter, and is then
 * evaluated at points in grid coordinates; adding the origin gives the world point where the ideal
 * dipole supplies the reference. Unusable input is refused, whereas a fit that is merely too poor
 * comes back with resolved false, so a caller must look at that flag before using the waves.
 */
#include "studies/source_wavefront.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "message_of.hpp"
#include "model/test_pattern.hpp"
#include "studies/curved_fixtures.hpp"
#include "studies/dipole_fields.hpp"
#include "studies/ideal_dipole.hpp"
#include "volume/volume_sources.hpp"

namespace pelk {
namespace {

using test::vectorDistance;
using test::vectorNorm;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(SourceWavefront, FitsTheEmittersNearFieldOverTheMaterial) {
  const VolumeGrid grid = test::blockGrid();
  const Source emitter = test::curvedEmitter();
  const VolumeWavefrontFit fit = fitSourceVolumeWavefront(grid, test::kCurvedOrigin, emitter);
  ASSERT_TRUE(fit.resolved);
  // The support is the block with one cell around it.
  const double d = test::kCurvedCellM;
  for (int a = 0; a < 3; ++a) {
    // 17 to 30 cells is a block of 18 to 29 widened by one cell on each side.
    EXPECT_DOUBLE_EQ(fit.supportMin[a], 17 * d);
    EXPECT_DOUBLE_EQ(fit.supportMax[a], 30 * d);
  }
  // The waves follow the grid's own propagation, which depends on spacing and time step, so the
  // fit records the grid it belongs to.
  EXPECT_EQ(fit.gridCells, grid.size);
  EXPECT_EQ(fit.gridSpacing, grid.spacing);
  EXPECT_EQ(fit.gridTimeStep, grid.dt);
  // Anywhere in the support the waves are the dipole's field at the world point.
  std::mt19937 rng(3);
  // Fractions of the support's extent, drawn from a fixed seed so that a failure repeats from run
  // to run.
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int i = 0; i < 50; ++i) {
    const glm::dvec3 x =
        fit.supportMin + glm::dvec3(u(rng), u(rng), u(rng)) * (fit.supportMax - fit.supportMin);
    const VolumePhasor want = idealDipolePhasor(emitter, test::kCurvedOrigin + x);
    const VolumePhasor got = wavefrontField(grid, fit, x);
    // The error is relative to the field at the same point, so weak spots are held to the same
    // 0.75 % as strong ones.
    EXPECT_LT(vectorDistance(got.electric, want.electric), 0.0075 * vectorNorm(want.electric));
    EXPECT_LT(vectorDistance(got.magnetic, want.magnetic), 0.0075 * vectorNorm(want.magnetic));
  }
}

// A block of a fifth of a metre a metre from the emitter, lit along a grid axis where the grid's
// waves lag most: the fit follows the wave as the grid carries it, so it resolves already at the
// guide's 28 cells per wavelength, and its distance from the free-space field is the grid's own
// phase lag, which falls with the square of the cell size.
TEST(SourceWavefront, AFifthOfAMetreBlockIsLitAsTheGridCarriesTheWave) {
  const float cells[] = {0.0045f, 0.0032f, 0.00225f};  // m
  double drift[3] = {};
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(cells[r]);
    // For 4.5 mm cells 0.2 / 0.0045 = 44.4 rounds to 44, so the block runs from 15 to 58. The
    // physical size therefore varies by up to half a cell between grids.
    const int32_t across = int32_t(std::lround(0.2 / cells[r]));
    const int32_t low = 15, high = low + across - 1;
    const VolumeGrid grid = test::blockGrid(low, high, high + 16, cells[r]);
    const glm::dvec3 centre{3.0, 2.0, 0.6};
    // Puts the block's midpoint at the same world point for each cell size: at 4.5 mm it is cell
    // 36.5, or 0.16425 m from the origin. The emitter is then 1 m away along x.
    const glm::dvec3 origin = centre - glm::dvec3(0.5 * (low + high) * cells[r]);
    Source emitter;
    emitter.frequency = 2.4f;
    emitter.pos = {2.0f, 2.0f};
    emitter.height = 0.6f;
    const VolumeWavefrontFit fit = fitSourceVolumeWavefront(grid, origin, emitter);
    // An unresolved fit ends the test here, since its drift would say nothing about the grid's
    // phase lag.
    ASSERT_TRUE(fit.resolved) << fit.electricError << " " << fit.magneticError;
    for (int i = 0; i <= 10; ++i)
      for (int j = 0; j <= 10; ++j)
        for (int k = 0; k <= 10; ++k) {
          // The 11 x 11 x 11 samples include the faces and corners of the support, where the lag
          // built up from the centre is greatest.
          const glm::dvec3 x = fit.supportMin + (fit.supportMax - fit.supportMin) *
                                                    glm::dvec3(i / 10.0, j / 10.0, k / 10.0);
          const VolumePhasor want = idealDipolePhasor(emitter, origin + x);
          const double error = vectorDistance(wavefrontField(grid, fit, x).electric, want.electric) /
                               vectorNorm(want.electric);
          drift[r] = std::max(drift[r], error);
          if (i == 5 && j == 5 && k == 5) { EXPECT_LT(error, 0.001); }  // exact at the centre
        }
  }
  // The slope on a log scale is the order of convergence. From 4.5 to 3.2 mm the cells shrink by
  // 1.41, so second order means the drift falls by about 1.98.
  for (int r = 1; r < 3; ++r)
    EXPECT_NEAR(std::log(drift[r - 1] / drift[r]) / std::log(cells[r - 1] / cells[r]), 2.0, 0.2);
}

TEST(SourceWavefront, RefusesWhatCannotBeLitFromOutside) {
  const VolumeGrid block = test::blockGrid();
  // Edits a fresh copy each time, so one case cannot leak into the next.
  auto gridWith = [&](auto edit) {
    VolumeGrid g = block;
    edit(g);
    return g;
  };
  auto emitterWith = [](auto edit) {
    Source s = test::curvedEmitter();
    edit(s);
    return s;
  };
  const glm::dvec3 origin = test::kCurvedOrigin;
  const Source emitter = test::curvedEmitter();
  VolumeSource current;
  current.position = {0.06f, 0.06f, 0.17f};
  current.orientation = {0.0f, 0.0f, 1.0f};
  current.width = 0.005f;
  // However small, a current makes the grid no longer source-free.
  current.amplitude = 1e-6f;
  current.frequency = 2.4f;
  const char* notCpml = "invalid: Curved source fit requires a source-free CPML grid";
  const char* inside = "invalid: Curved illumination source must be outside the local volume";

  struct Case {
    const char* name;
    VolumeGrid grid;
    glm::dvec3 origin;
    Source source;
    const char* refusal;
  };
  // An inverted range, blockGrid(1, 0), leaves no material. A disabled emitter has no refusal of
  // its own: it is caught because there is no nonzero field to fit.
  const Case cases[] = {
      {"plain absorber", gridWith([](VolumeGrid& g) { g.cpml = false; }), origin, emitter, notCpml},
      {"three absorber cells", gridWith([](VolumeGrid& g) { g.pmlCells = 3; }), origin, emitter,
       notCpml},
      {"a periodic axis", gridWith([](VolumeGrid& g) { g.periodicAxes = 4; }), origin, emitter,
       notCpml},
      {"a current source", gridWith([&](VolumeGrid& g) { setVolumeSources(g, {current}); }), origin,
       emitter, notCpml},
      {"non-finite origin",
       block,
       {3.0, kNan, 1.0},
       emitter,
       "invalid: Nonfinite local volume origin"},
      {"emitter inside", block, origin, emitterWith([](Source& s) {
         s.pos = {3.1f, 2.1f};
         s.height = 1.1f;
       }),
       inside},
      {"emitter on the box's low face", block, origin, emitterWith([](Source& s) {
         // A point on the face counts as inside, so the emitter must be strictly outside the box.
         s.pos = {3.0f, 2.1f};
         s.height = 1.1f;
       }),
       inside},
      {"no material", test::blockGrid(1, 0), origin, emitter,
       "invalid: Curved material study requires a material object"},
      {"material in the first cell", gridWith([](VolumeGrid& g) {
         // The support needs one cell around the material, and below cell 0 there is none.
         g.cells[0].epsilon = {3.0f, 3.0f, 3.0f};
       }),
       origin, emitter, "invalid: Invalid wavefront support"},
      {"half-wave dipole", block, origin, emitterWith([](Source& s) { s.halfWaveDipole = true; }),
       "invalid: Curved source field requires the ideal short electric dipole model"},
      {"antenna pattern", block, origin,
       emitterWith([](Source& s) { s.radiationPattern = testPattern(); }),
       "invalid: Curved source field requires the ideal short electric dipole model"},
      {"disabled emitter", block, origin, emitterWith([](Source& s) { s.enabled = false; }),
       "invalid: No finite nonzero wavefront to fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusalOf([&] { fitSourceVolumeWavefront(c.grid, c.origin, c.source); }), c.refusal);
  }
}

TEST(SourceWavefront, AnEmitterTooCloseIsReturnedUnresolved) {
  // A few centimetres from the block its field curves too fast for the waves.
  Source near = test::curvedEmitter();
  near.pos = {3.1175f, 2.1175f};
  near.height = 1.0f - 0.03f;
  const VolumeWavefrontFit fit =
      fitSourceVolumeWavefront(test::blockGrid(), test::kCurvedOrigin, near);
  EXPECT_FALSE(fit.resolved);
  // The waves are still returned in full, so their presence does not show that the fit succeeded.
  EXPECT_EQ(fit.components.size(), 32u);
  // The larger of the two errors is tested, as a poor fit of either field is enough.
  EXPECT_GT(std::max(fit.electricError, fit.magneticError), 0.005);
}

}  // namespace
}  // namespace pelk
