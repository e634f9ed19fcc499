/*
 * Compares the absorber functions with values computed here in double precision, at whole and half
 * cells of a grid whose absorber is 8 cells thick. One grid can serve two absorbers: while
 * adiabatic is zero the CPML triple acts, and a nonzero strength makes that triple neutral and the
 * adiabatic profile positive inside the layer. Neutral means the triple 0, 1, 1 or a zero profile,
 * as expected in the interior, on periodic axes and without a layer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "volume/absorber_profiles.hpp"

namespace pelk {
namespace {

constexpr double kLight = 0.299792458;       // m/ns
constexpr double kLogReflection = 23.02585093;  // -ln 1e-10

// 64 cells along x with 8 absorber cells, 2 cm cells.
VolumeGrid absorbing() {
  VolumeGrid g = makeVolumeGrid({64, 20, 20}, {0.02f, 0.02f, 0.02f}, 1.0f, false, 8);
  g.cpml = true;
  return g;
}

// The CPML triple of depth fraction f in the layer, from the profile's definition.
std::array<double, 3> cpmlAt(const VolumeGrid& g, double f) {
  const double dt = g.dt, thickness = double(8.0f * g.spacing[0]), f3 = f * f * f;
  const double s = double(g.cpmlStrength) * kLogReflection * kLight * dt / thickness * f3;
  const double kappa = 1.0 + (double(g.cpmlKappa) - 1.0) * f3;
  const double alpha = 2.0 * double(g.cpmlShift) * M_PI * double(g.cpmlFrequency) * dt * (1 - f);
  const double e = -s / kappa - alpha;
  // expm1 keeps the digits that exp(e) - 1 would lose for small e. The order is a, b, 1 / kappa.
  return {std::expm1(e) * s / ((alpha * kappa + s) * kappa), std::exp(e), 1.0 / kappa};
}

TEST(AbsorberProfiles, GradeWithTheDepthIntoTheLayer) {
  struct Case {
    const char* name;
    int32_t index;
    bool half;
    // On the near side this is (8 - position) / 8, so index 3 plus a half gives 4.5 / 8. On the
    // far side it is (position - 55) / 8, so index 60 gives 5 / 8; index 63 plus a half would give
    // 8.5 / 8 and is held at 1.
    double depth;  // fraction of the layer
  };
  const Case cases[] = {
      {"outermost cell", 0, false, 1.0},          {"half a cell in", 0, true, 15.0 / 16.0},
      {"middle of the layer", 4, false, 0.5},     {"half past the middle", 3, true, 4.5 / 8.0},
      {"last half cell of the layer", 7, true, 1.0 / 16.0}, {"inner edge", 8, false, 0.0},
      {"interior", 30, true, 0.0},                {"far layer", 60, false, 5.0 / 8.0},
      {"last cell", 63, false, 1.0},              {"beyond the last cell", 63, true, 1.0},
  };
  for (float kappa : {1.0f, 6.0f}) {
    VolumeGrid g = absorbing();
    g.cpmlKappa = kappa;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", kappa " << kappa);
      const auto t = cpmlCoefficients(g, c.index, 0, c.half);
      if (c.depth == 0.0) {
        EXPECT_EQ(t, (std::array<float, 3>{0.0f, 1.0f, 1.0f}));
      } else {
        const auto expected = cpmlAt(g, c.depth);
        EXPECT_FLOAT_EQ(t[0], float(expected[0]));
        EXPECT_FLOAT_EQ(t[1], float(expected[1]));
        EXPECT_FLOAT_EQ(t[2], float(expected[2]));
        // A decaying, passive recursion: 0 < b < 1 and a = b - 1 where the shift vanishes.
        EXPECT_GT(t[1], 0.0f);
        EXPECT_LT(t[1], 1.0f);
        EXPECT_LT(t[0], 0.0f);
        // At full depth 1 - f is 0, so alpha vanishes. With kappa 1 the factor s / s then drops
        // out and a is expm1(-s), which equals b - 1.
        if (c.depth == 1.0 && kappa == 1.0f) {
          EXPECT_FLOAT_EQ(t[0], t[1] - 1.0f);
        }
      }
      if (kappa == 1.0f) {
        EXPECT_EQ(t[2], 1.0f);
      }
      const double f3 = c.depth * c.depth * c.depth;
      EXPECT_FLOAT_EQ(pmlConductivityProfile(g, c.index, 0, c.half),
                      float(4.0 * kLight / 0.02 * f3));
      EXPECT_EQ(adiabaticAbsorberProfile(g, c.index, 0, c.half), 0.0f);
    }
  }
}

TEST(AbsorberProfiles, AdiabaticStrengthTakesOverFromTheCpml) {
  VolumeGrid g = absorbing();
  g.adiabatic = 2.0f;
  for (int32_t index : {0, 3, 7, 60}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(cpmlCoefficients(g, index, 0, false), (std::array<float, 3>{0.0f, 1.0f, 1.0f}));
  }
  const double f = 4.5 / 8.0;
  EXPECT_FLOAT_EQ(adiabaticAbsorberProfile(g, 3, 0, true),
                  float(2.0 * kLogReflection * kLight / double(8.0f * 0.02f) * f * f * f));
  EXPECT_EQ(adiabaticAbsorberProfile(g, 20, 0, true), 0.0f);
}

TEST(AbsorberProfiles, PeriodicAxesAndGridsWithoutLayerAreNeutral) {
  VolumeGrid g = absorbing();
  g.size[1] = 64;
  // A bit mask: the value 2 is bit 1, axis 1.
  g.periodicAxes = 2;  // y periodic, x and z still absorb
  EXPECT_EQ(cpmlCoefficients(g, 0, 1, false), (std::array<float, 3>{0.0f, 1.0f, 1.0f}));
  EXPECT_EQ(pmlConductivityProfile(g, 0, 1, false), 0.0f);
  g.adiabatic = 1.0f;
  EXPECT_EQ(adiabaticAbsorberProfile(g, 0, 1, false), 0.0f);
  EXPECT_GT(adiabaticAbsorberProfile(g, 0, 2, false), 0.0f);
  // The strength goes back to zero first, since a nonzero one would make the CPML triple neutral
  // on z as well.
  g.adiabatic = 0.0f;
  EXPECT_LT(cpmlCoefficients(g, 0, 2, false)[1], 1.0f);
  EXPECT_GT(pmlConductivityProfile(g, 0, 0, false), 0.0f);
  const VolumeGrid bare = makeVolumeGrid({16, 16, 16}, {0.02f, 0.02f, 0.02f}, 1.0f, false, 0);
  EXPECT_EQ(cpmlCoefficients(bare, 0, 0, false), (std::array<float, 3>{0.0f, 1.0f, 1.0f}));
  EXPECT_EQ(pmlConductivityProfile(bare, 0, 0, false), 0.0f);
}

}  // namespace
}  // namespace pelk
