/*
 * Checks the pieces a received level is made of: the scalar budget in dB, the port mismatch, the
 * field an antenna emits in a direction, and the material met at a point of a wall. Expected
 * values come mostly from closed formulas written out in the tests. Antenna gain is checked
 * through fieldPower, so a lossless short dipole shows up as 1.5 at broadside whichever component
 * carries the field.
 */
#include "radio/link_budget.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "model/antenna_pattern.hpp"

namespace pelk {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Sum of the squared magnitudes of the three complex components. It does not depend on phase or on
// the orientation of the axes, so it can be compared directly with a gain.
float fieldPower(const RadioField& f) {
  return std::norm(f[0]) + std::norm(f[1]) + std::norm(f[2]);
}

TEST(LinkBudget, FreeSpaceFollowsFriisWithAFloorAtTenCentimetres) {
  Project project;  // 20 dBm at 2.4 GHz, isotropic budget, matched ports
  const double friis = 20.0 - 20.0 * std::log10(4.0 * kPi * 1.0 * 2.4e9 / 299792458.0);
  EXPECT_NEAR(pathBudget(project, 1.0f), friis, 1e-4);  // about -20.05 dBm
  EXPECT_NEAR(pathBudget(project, 10.0f), friis - 20.0, 1e-4);
  // Distances under 0.1 m are treated as 0.1 m, which keeps the logarithm finite at zero. The
  // level there is 20 dB above the one at 1 m.
  EXPECT_EQ(pathBudget(project, 0.05f), pathBudget(project, 0.1f));
  EXPECT_EQ(pathBudget(project, 0.0f), pathBudget(project, 0.1f));
  EXPECT_NEAR(pathBudget(project, 0.1f), friis + 20.0, 1e-4);
}

TEST(LinkBudget, EfficienciesLossesAndMismatchEnterOnce) {
  Project project;
  project.primarySource.radiationEfficiency = 0.5f;
  project.primarySource.feedLossDb = 2.0f;
  project.currentReceiver.efficiency = 0.5f;
  project.currentReceiver.lossDb = 1.0f;
  project.currentReceiver.port = {true, 25.0f, 0.0f, 50.0f, 0.0f};  // 4 x 25 x 50 / 75^2 = 8/9
  // Worked out: 0.5 x 0.5 x 8/9 = 0.222 is -6.53 dB, and the two losses take off 3 dB more, which
  // leaves 20 - 9.53 = 10.47 dBm.
  const float expected = 20.0f + 10.0f * std::log10(0.25f * 8.0f / 9.0f) - 3.0f;
  EXPECT_NEAR(emitterLinkBudget(project.primarySource, project.currentReceiver), expected, 1e-5);
  // Subtracting the budget of a default project cancels the path loss, so a factor applied twice
  // or left out along the path would show here.
  EXPECT_NEAR(pathBudget(project, 1.0f) - pathBudget(Project{}, 1.0f), expected - 20.0f, 1e-4);
}

TEST(LinkBudget, PortMismatch) {
  struct Case {
    const char* name;
    ImpedancePort port;
    double factor;
    const char* lossText;  // as the panel shows it, "%.2f"
  };
  // The factor is 4 R1 R2 / ((R1 + R2)^2 + (X1 + X2)^2). For "reactive" that is 4 x 50 x 50 /
  // (100^2 + 50^2) = 0.8, or 0.97 dB. Opposite reactances cancel, and a disabled port gives 1
  // whatever its impedances are.
  const Case cases[] = {
      {"disabled", {false, 10.0f, 300.0f, 75.0f, -20.0f}, 1.0, "0.00"},
      {"conjugate match", {true, 73.0f, 42.5f, 73.0f, -42.5f}, 1.0, "0.00"},
      {"resistive 25 to 50", {true, 25.0f, 0.0f, 50.0f, 0.0f}, 8.0 / 9.0, "0.51"},
      {"reactive", {true, 50.0f, 50.0f, 50.0f, 0.0f}, 10000.0 / 12500.0, "0.97"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(portMismatchFactor(c.port), c.factor, 1e-12);
    const double loss = portMismatchLossDb(c.port);
    // A perfect match must give plain zero: negating log10(1) would yield -0.0, which "%.2f"
    // prints as "-0.00".
    EXPECT_FALSE(std::signbit(loss));
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", loss);
    EXPECT_STREQ(text, c.lossText);
  }
}

TEST(LinkBudget, DipolePowerPatterns) {
  for (float c : {-1.0f, -0.5f, 0.0f, 0.3f, 1.0f}) {
    // The short dipole's factor is constant because its sin t dependence comes from projecting the
    // axis across the direction, which happens outside this function.
    EXPECT_FLOAT_EQ(dipoleFieldFactor(false, c), std::sqrt(1.5f));
  }
  // Half-wave: 1.64 cos^2(pi/2 cos t) / sin^2 t once the sin t projection is applied.
  for (double c : {0.0, 0.3, 0.7, 0.95}) {
    SCOPED_TRACE(c);
    const double s2 = 1.0 - c * c;
    const double gain = 1.6409224 * std::pow(std::cos(kPi / 2.0 * c), 2) / s2;
    const double f = dipoleFieldFactor(true, static_cast<float>(c));
    EXPECT_NEAR(f * f * s2, gain, 2e-6);
  }
  // Along the axis the half-wave formula becomes 0/0. Near c = 1 the cosine tends to pi/2 (1 - c)
  // and sin^2 t to 2 (1 - c), so the quotient tends to pi/4 = 0.7853982. Cosines beyond 1, which
  // rounding can produce, get the same limit.
  const float limit = std::sqrt(1.6409224f) * 0.7853982f;
  EXPECT_EQ(dipoleFieldFactor(true, 1.0f), limit);
  EXPECT_EQ(dipoleFieldFactor(true, -1.0f), limit);
  EXPECT_EQ(dipoleFieldFactor(true, 1.5f), limit);
}

TEST(LinkBudget, EmittedFieldOfTheBuiltInDipole) {
  Source source;  // vertical short dipole
  // Straight above the axis only the rounding of cos(90 degrees) is left.
  EXPECT_LT(fieldPower(emittedField(source, {0.0f, 0.0f, 1.0f}, 2.0f)), 1e-14f);
  EXPECT_NEAR(fieldPower(emittedField(source, {1.0f, 0.0f, 0.0f}, 2.0f)), 1.5f, 1e-6);
  const RadioField broadside = emittedField(source, {0.0f, 1.0f, 0.0f}, 2.0f);
  EXPECT_NEAR(broadside[2].real(), std::sqrt(1.5f), 1e-6);  // polarised along the axis
  // A unit vector whose squared sine to the vertical axis is 0.6^2 = 0.36, so the expected power
  // is 1.5 x 0.36 = 0.54.
  const glm::vec3 tilted = glm::vec3(0.6f, 0.0f, 0.8f);
  EXPECT_NEAR(fieldPower(emittedField(source, tilted, 2.0f)), 1.5f * 0.36f, 1e-5);

  source.antennaElevation = 0.0f;
  source.antennaAzimuth = 90.0f;  // horizontal along +y
  EXPECT_NEAR(fieldPower(emittedField(source, {1.0f, 0.0f, 0.0f}, 2.0f)), 1.5f, 1e-5);
  EXPECT_NEAR(fieldPower(emittedField(source, {0.0f, 1.0f, 0.0f}, 2.0f)), 0.0f, 1e-10);
}

TEST(LinkBudget, EmittedFieldOfAPatternIsItsDirectivity) {
  AntennaPatternData data;
  data.polarIntervals = 32;
  data.azimuthSamples = 64;
  data.frequencyGHz = 2.4;
  // The samples run over azimuth within each polar step. Both poles are included, which makes 33
  // rows, while the azimuth stops one step short of the full turn. The field is that of a vertical
  // short dipole, sin t along the polar unit vector, times i.
  for (std::uint32_t i = 0; i <= 32; ++i) {
    const double t = i * kPi / 32;
    // The poles are set to exact zero because std::sin of the rounded pi is not quite zero.
    const double s = (i == 0 || i == 32) ? 0.0 : std::sin(t);
    for (std::uint32_t j = 0; j < 64; ++j) {
      const double p = j * 2.0 * kPi / 64;
      data.fields.push_back({std::complex<double>(0.0, s * std::cos(t) * std::cos(p)),
                             std::complex<double>(0.0, s * std::cos(t) * std::sin(p)),
                             std::complex<double>(0.0, -s * std::sin(t))});
    }
  }
  Source source;
  source.antennaElevation = 0.0f;  // ignored: patterns are sampled in world axes
  source.radiationPattern = std::make_shared<const AntennaPattern>(std::move(data), 0.5);
  // The stored peak has magnitude 1, yet the power is 1.5: the samples are scaled by the pattern's
  // mean over the sphere. The tolerance leaves room for the error of summing on a grid.
  EXPECT_NEAR(fieldPower(emittedField(source, {1.0f, 0.0f, 0.0f}, 1.0f)), 1.5f, 0.01f);
  const RadioField f = emittedField(source, {1.0f, 0.0f, 0.0f}, 1.0f);
  EXPECT_LT(f[2].imag(), 0.0f);  // the stored phase is kept
  EXPECT_EQ(f[2].real(), 0.0f);
  // The pattern was built with a limit of 0.5, and a length just under it yields no field at all.
  EXPECT_EQ(fieldPower(emittedField(source, {1.0f, 0.0f, 0.0f}, 0.49f)), 0.0f);
}

TEST(LinkBudget, DirectionsAndDistances) {
  // Coinciding points give a zero vector, where dividing by the length would give NaN.
  EXPECT_EQ(unitDirection({1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}), glm::vec3(0.0f));
  EXPECT_EQ(unitDirection({0.0f, 0.0f, 0.0f}, {0.0f, 3.0f, 4.0f}), glm::vec3(0.0f, 0.6f, 0.8f));
  EXPECT_DOUBLE_EQ(pointDistance({0.0f, 0.0f, 1.0f}, {3.0f, 4.0f, 13.0f}), 13.0);
  EXPECT_EQ(antennaAxis(0.0f, 0.0f), glm::vec3(1.0f, 0.0f, 0.0f));
  EXPECT_NEAR(antennaAxis(0.0f, 90.0f).z, 1.0f, 1e-7f);
}

TEST(LinkBudget, MaterialAtWallPoints) {
  Project project;
  Wall wall;
  wall.id = "w";
  wall.b = {10.0f, 0.0f};
  wall.material = 2;
  wall.thickness = 0.2f;
  project.walls = {wall};
  Opening door{"d", "w", 0.2f, 1.0f, 0.0f, 2.0f, false, true};         // open door at x = 2
  Opening closedDoor{"c", "w", 0.5f, 1.0f, 0.0f, 2.0f, false, false};  // x = 5
  Opening window{"g", "w", 0.8f, 1.0f, 1.0f, 1.0f, true, false};       // x = 8, z 1..2
  Opening openWindow{"o", "w", 0.95f, 0.4f, 1.0f, 1.0f, true, true};   // x = 9.5
  project.openings = {door, closedDoor, window, openWindow};
  struct Case {
    const char* name;
    float fraction, height;
    int32_t material;
    float thickness;
    bool solid;
  };
  // The wall is 10 m long, so the door centred on x = 2 ends at 2.5. The first edge case lies 5e-6
  // m past that and still counts as the opening; the second lies 2e-4 m past it and meets the
  // wall. Material -1 stands for air, and an open leaf still reports its thickness.
  const Case cases[] = {
      {"wall body", 0.35f, 1.0f, 2, 0.2f, true},
      {"open door", 0.2f, 1.0f, -1, 0.04f, false},
      {"within 1e-5 of the door edge", 0.2f + 0.500005f / 10.0f, 1.0f, -1, 0.04f, false},
      {"beyond the door edge", 0.2f + 0.5002f / 10.0f, 1.0f, 2, 0.2f, true},
      {"closed door", 0.5f, 1.9f, 4, 0.04f, false},
      {"above the door", 0.5f, 2.1f, 2, 0.2f, true},
      {"closed window", 0.8f, 1.5f, 3, 0.012f, false},
      {"below the sill", 0.8f, 0.5f, 2, 0.2f, true},
      {"open window", 0.95f, 1.5f, -1, 0.012f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WallPointMaterial m = materialAt(project, 0, c.fraction, c.height);
    EXPECT_EQ(m.material, c.material);
    EXPECT_FLOAT_EQ(m.thickness, c.thickness);
    EXPECT_EQ(m.solid, c.solid);
  }
}

TEST(LinkBudget, LocalRegionExcludesItsWalls) {
  Source source;
  Wall wall;
  wall.id = "inside";
  EXPECT_FALSE(excludesWall(source, wall));
  auto region = std::make_shared<HybridRegion>();
  region->walls = {"other", "inside"};
  source.localRegion = region;
  EXPECT_TRUE(excludesWall(source, wall));
  // Ids are compared exactly, including upper and lower case.
  wall.id = "Inside";
  EXPECT_FALSE(excludesWall(source, wall));
}

}  // namespace
}  // namespace pelk
