#include "solver/grid_comparison.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <stdexcept>

#include "../render/gpu_context.hpp"
#include "message_of.hpp"

namespace pelk {
namespace {

// A lone emitter in air: no walls, no floor or ceiling.
Project vacuumDipole() {
  Project p;
  p.primarySource.pos = {1.0f, 1.0f};
  p.primarySource.height = 1.0f;
  p.primarySource.frequency = 2.4f;
  return p;
}

VolumeStudySettings dipoleStudy(int32_t resolution) {
  VolumeStudySettings s;
  s.resolution = resolution;
  s.span = 0.2f;
  s.radius = 0.01f;
  s.cpml = true;
  s.fixedAbsorberCells = 4;
  return s;
}

void runToCompletion(GridComparison& c) {
  while (c.running) c.tick(kMaxRadiationTickSteps);
}

VolumePhasor phasor(std::complex<double> e, std::complex<double> h) {
  VolumePhasor p;
  p.electric = {e, 0.5 * e, 0.0};
  p.magnetic = {0.0, h, -h};
  return p;
}

TEST(GridComparison, SecondGridsKeepTheirCellSizeRules) {
  struct Case {
    int32_t resolution;
    bool finiteDipoles, boundary;
    uint32_t second;
    double spanRatio;
  };
  const Case cases[] = {
      {32, false, false, 48, 1.0},   {256, false, false, 384, 1.0},
      {100, true, false, 199, 1.0},  {33, false, true, 49, 48.0 / 32.0},
      {32, false, true, 48, 47.0 / 31.0}, {100, true, true, 150, 149.0 / 99.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolution);
    const SecondGrid g = secondComparisonGrid(c.resolution, 0.3, c.finiteDipoles, c.boundary);
    EXPECT_EQ(g.resolution, c.second);
    EXPECT_DOUBLE_EQ(g.span, 0.3 * c.spanRatio);
  }
}

TEST(GridComparison, TheSpiralDirectionsAreUnitAndBalanced) {
  const std::vector<glm::dvec3> d = sphereDirections(kGridComparisonDirections);
  ASSERT_EQ(d.size(), 2048u);
  glm::dvec3 sum(0.0);
  for (const glm::dvec3& u : d) {
    EXPECT_NEAR(u.x * u.x + u.y * u.y + u.z * u.z, 1.0, 1e-12);
    sum += u;
  }
  EXPECT_LT(std::abs(sum.x) + std::abs(sum.y) + std::abs(sum.z), 1e-3 * 2048);
  EXPECT_DOUBLE_EQ(d.front().z, 1.0 - 1.0 / 2048.0);
}

TEST(GridComparison, RunDifferencesAreRelativeToTheSecondRun) {
  const std::vector<VolumePhasor> a = {phasor({1.0, 2.0}, {0.5, 0.0}), phasor({0.0, -3.0}, 1.0)};
  std::vector<VolumePhasor> b = a;
  // A run compared with itself differs in nothing.
  GridRunDifferences same = gridRunDifferences(a, a, a, a, 2.0, 2.0);
  EXPECT_EQ(same.farField, 0.0);
  EXPECT_EQ(same.interior, 0.0);
  EXPECT_EQ(same.power, 0.0);
  // Every field of the second run 25 % larger: 0.2 of the second run's magnitude.
  for (VolumePhasor& p : b) {
    for (auto& c : p.electric) c *= 1.25;
    for (auto& c : p.magnetic) c *= 1.25;
  }
  const GridRunDifferences d = gridRunDifferences(a, b, a, b, 1.0, 1.25);
  EXPECT_NEAR(d.farField, 0.2, 1e-12);
  EXPECT_NEAR(d.interior, 0.2, 1e-12);
  EXPECT_NEAR(d.power, 0.2, 1e-12);

  const std::vector<VolumePhasor> zero(2);
  const std::vector<VolumePhasor> nan = {phasor({NAN, 0.0}, 0.0), phasor(1.0, 1.0)};
  EXPECT_EQ(messageOf([&] { gridRunDifferences(a, a, a, {a[0]}, 1.0, 1.0); }),
            "Interior comparison probe set changed");
  EXPECT_EQ(messageOf([&] { gridRunDifferences(a, a, a, zero, 1.0, 1.0); }),
            "No finite interior comparison field");
  EXPECT_EQ(messageOf([&] { gridRunDifferences(a, a, {}, {}, 1.0, 1.0); }),
            "No finite interior comparison field");
  EXPECT_EQ(messageOf([&] { gridRunDifferences(a, a, nan, a, 1.0, 1.0); }),
            "No finite interior comparison field");
  EXPECT_EQ(messageOf([&] { gridRunDifferences(a, zero, a, a, 1.0, 1.0); }),
            "Grid comparison has no finite radiated field");
  EXPECT_EQ(messageOf([&] { gridRunDifferences(a, a, a, a, 1.0, 0.0); }),
            "Grid comparison has no finite radiated field");
}

TEST(GridComparison, BeginRefusesWhatCannotBeCompared) {
  GlContext* device = &sharedHeadlessGlContext();
  const char* range =
      "Grid comparison requires an initial resolution from 32 to 256 points on the longest side";
  struct Case {
    const char* name;
    GlContext* device;
    int32_t resolution;
    float radius;
    const char* message;
  };
  const Case cases[] = {
      {"no device", nullptr, 32, 0.01f, range},
      {"31 points", device, 31, 0.01f, range},
      {"257 points", device, 257, 0.01f, range},
      {"narrow current", device, 32, 0.002f,
       "Resolve the carrier and source dimensions before comparing grids"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridComparison g;
    VolumeStudySettings s = dipoleStudy(c.resolution);
    s.radius = c.radius;
    EXPECT_EQ(messageOf([&] { g.begin(c.device, ComputeEngine::cpu, vacuumDipole(), s, {}, false); }),
              c.message);
    EXPECT_FALSE(g.running);
  }
}

TEST(GridComparison, AFrozenSourceMustKeepItsGeometryToTheLastBit) {
  GridComparison g;
  g.begin(&sharedHeadlessGlContext(), ComputeEngine::cpu, vacuumDipole(), dipoleStudy(32), {},
          false);
  const std::vector<VolumeSource> built = g.scene.grid.sources;
  ASSERT_EQ(built.size(), 1u);
  std::vector<VolumeSource> turned = built;
  turned[0].orientation[2] = std::nextafter(turned[0].orientation[2], 0.0f);
  struct Case {
    const char* name;
    std::vector<VolumeSource> frozen;
    const char* message;
  };
  const Case cases[] = {
      {"orientation", turned, "Frozen current geometry differs from the physical study"},
      {"count", {built[0], built[0]}, "Frozen current-mode count changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] {
                g.begin(&sharedHeadlessGlContext(), ComputeEngine::cpu, vacuumDipole(),
                        dipoleStudy(32), c.frozen, false);
              }),
              c.message);
    EXPECT_FALSE(g.running);
  }
  // The unchanged source is accepted and its drive is the frozen one.
  std::vector<VolumeSource> stronger = built;
  stronger[0].amplitude *= 2.0f;
  g.begin(&sharedHeadlessGlContext(), ComputeEngine::cpu, vacuumDipole(), dipoleStudy(32),
          stronger, false);
  EXPECT_TRUE(g.running);
  EXPECT_EQ(g.scene.grid.sources[0].amplitude, stronger[0].amplitude);
  EXPECT_EQ(g.probeCount, 64u - 8u);  // the middle eight probes sit in the current
}

// The Yee scheme and the sampling are second order: each comparison refines the spacing by 1.5,
// so its difference scales with the square of the coarse spacing.
TEST(GridComparison, TheDifferenceOfADipoleInAirShrinksAtSecondOrder) {
  GlContext* device = &sharedHeadlessGlContext();
  double interior[2] = {}, farField[2] = {}, power[2] = {};
  const int32_t coarse[2] = {32, 40};
  for (int i = 0; i < 2; ++i) {
    GridComparison g;
    g.begin(device, ComputeEngine::cpu, vacuumDipole(), dipoleStudy(coarse[i]), {}, false);
    runToCompletion(g);
    ASSERT_TRUE(g.complete) << coarse[i];
    EXPECT_EQ(g.secondResolution, uint32_t(coarse[i] * 3 / 2));
    EXPECT_GT(g.firstPower, 0.0);
    interior[i] = g.interiorDifference;
    farField[i] = g.farFieldDifference;
    power[i] = g.powerDifference;
    std::printf("%d -> %u: interior %.5g far field %.5g power %.5g\n", coarse[i],
                g.secondResolution, interior[i], farField[i], power[i]);
  }
  EXPECT_GT(interior[0], 0.0);
  const double order = std::log(interior[0] / interior[1]) / std::log(39.0 / 31.0);
  EXPECT_GT(order, 1.6);
  EXPECT_LT(order, 2.6);
  EXPECT_LT(farField[1], farField[0]);
}

}  // namespace
}  // namespace pelk
