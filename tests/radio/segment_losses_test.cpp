#include "radio/segment_losses.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <glm/geometric.hpp>

#include "builders.hpp"
#include "materials/wall_materials.hpp"

namespace pelk {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Where two NaNs meet, which one an operation passes on depends on the order in which the
// compiler puts its operands: any NaN is the same NaN.
bool sameValue(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) ||
         (std::isnan(a) && std::isnan(b));
}

// A wall across the x axis at x = 5, from y = -5 to y = 5.
Project crossedProject(int32_t material = 2, float thickness = 0.2f) {
  Project p;
  p.primarySource.pos = {0.0f, 0.0f};
  p.primarySource.height = 1.5f;
  p.walls = {
      test::wall("w", {5.0f, -5.0f}, {5.0f, 5.0f}, {.thickness = thickness, .material = material})};
  return p;
}

float fieldPower(const RadioField& f) {
  return std::norm(f[0]) + std::norm(f[1]) + std::norm(f[2]);
}

// Normal-incidence loss of a homogeneous slab from the plane-wave propagation constant and the
// single-interface reflectance, ignoring multiple reflections.
double normalSlabLossDb(double epsilon, double sigma, double frequencyGHz, double thickness) {
  const double omega = 2.0 * kPi * frequencyGHz * 1e9;
  const std::complex<double> eps(epsilon, -sigma / (omega * 8.854187817e-12));
  const std::complex<double> n = std::sqrt(eps);
  const double k0 = omega / 299792458.0;
  const double absorption = 8.685889638 * k0 * std::fabs(n.imag()) * thickness;
  const double reflectance = std::norm((1.0 - n) / (1.0 + n));
  return absorption - 20.0 * std::log10(1.0 - reflectance);
}

TEST(SegmentLosses, SlabAndSurfaceAgreeWithPlaneWaves) {
  for (int32_t m = 0; m < kWallMaterialCount; ++m) {
    SCOPED_TRACE(kWallMaterials[m].name);
    const WallMaterial& row = kWallMaterials[m];
    EXPECT_NEAR(slabLoss(2.4f, 0.2f, m, 1.0f), normalSlabLossDb(row.epsilon, row.sigma, 2.4, 0.2),
                2e-3);
    const double n = std::sqrt(row.epsilon);
    EXPECT_NEAR(surfaceReflectance(row.epsilon, 0.0f, 2.4f, 1.0f),
                std::pow((n - 1.0) / (n + 1.0), 2), 1e-6);
    // At the Brewster angle the TM reflection of a lossless face vanishes.
    const float brewster = static_cast<float>(std::cos(std::atan(n)));
    const FresnelPair r = fresnelReflection(row.epsilon, 0.0f, 2.4f, brewster);
    EXPECT_NEAR(std::abs(r.tm), 0.0, 1e-3);
    EXPECT_NEAR(surfaceReflectance(row.epsilon, 0.0f, 2.4f, brewster), std::norm(r.te) / 2.0f,
                1e-6);
  }
  EXPECT_NEAR(surfaceReflectance(5.3f, 0.08f, 2.4f, 0.0f), 1.0f, 1e-6);   // grazing
  EXPECT_NEAR(surfaceReflectance(5.3f, 0.08f, 2.4f, -0.5f), 1.0f, 1e-6);  // clamped to 0
  // Grazing slab: the cosine is floored at 0.05 instead of growing without bound.
  EXPECT_EQ(slabLoss(2.4f, 0.2f, 2, 0.0f), slabLoss(2.4f, 0.2f, 2, 0.05f));
}

// The slab losses of many walls at once are each wall's own slabLoss to the bit: every material
// and a wide range of frequencies (where the permittivity's loss part grows huge), cosines beyond
// both clamps and not finite, any thickness, and every count of walls a batch can end on.
TEST(SegmentLosses, SlabLossesOfManyWallsAreEachWallsToTheBit) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float cosines[] = {-0.5f, -0.0f, 0.0f, 1e-8f, 0.049f, 0.05f, 0.3f, 0.70710677f,
                           1.0f,  1.5f,  inf,  nan};
  const float thicknesses[] = {0.0f, 1e-6f, 0.012f, 0.2f, 40.0f, inf, nan};
  const float frequencies[] = {1e-30f, 1e-6f, 0.9f, 2.4f, 5.2f, 60.0f, 3e4f};
  std::mt19937 random(3);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (float f : frequencies) {
    SCOPED_TRACE(f);
    std::vector<SlabCrossing> in;
    for (int32_t m = 0; m < kWallMaterialCount; ++m) {
      for (float c : cosines) {
        for (float t : thicknesses) in.push_back({m, t, c});
      }
    }
    for (int k = 0; k < 2000; ++k) {
      in.push_back({int32_t(random() % kWallMaterialCount), 0.5f * unit(random), unit(random)});
    }
    for (std::size_t count = 1; count <= 9; ++count) {
      std::vector<float> out(count);
      slabLosses(f, in.data(), count, out.data());
      for (std::size_t k = 0; k < count; ++k) {
        EXPECT_TRUE(sameValue(out[k], slabLoss(f, in[k].thicknessM, in[k].material,
                                              in[k].incidenceCosine)));
      }
    }
    std::vector<float> out(in.size());
    slabLosses(f, in.data(), in.size(), out.data());
    int differing = 0;
    for (std::size_t k = 0; k < in.size(); ++k) {
      const SlabCrossing& c = in[k];
      const float one = slabLoss(f, c.thicknessM, c.material, c.incidenceCosine);
      if (!sameValue(out[k], one) && ++differing <= 3) {
        ADD_FAILURE() << "material " << c.material << ", " << c.thicknessM << " m, cosine "
                      << c.incidenceCosine << ": " << out[k] << " dB, alone " << one << " dB";
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

TEST(SegmentLosses, CrossingsCountTheRightMaterial) {
  Project p = crossedProject();
  Opening door{"d", "w", 0.3f, 1.0f, 0.0f, 2.1f, false, true};    // y = -2
  Opening window{"g", "w", 0.7f, 1.2f, 1.0f, 1.2f, true, false};  // y = 2, z 1..2.2
  p.openings = {door, window};
  const glm::vec3 src{0.0f, 0.0f, 1.5f};
  const float concrete = slabLoss(2.4f, 0.2f, 2, 1.0f);
  struct Case {
    const char* name;
    glm::vec3 from, to;
    float loss;
  };
  const Case cases[] = {
      {"wall body", src, {10.0f, 0.0f, 1.5f}, concrete},
      {"open door", {0.0f, -2.0f, 1.5f}, {10.0f, -2.0f, 1.5f}, 0.0f},
      {"closed window: the pane",
       {0.0f, 2.0f, 1.5f},
       {10.0f, 2.0f, 1.5f},
       slabLoss(2.4f, 0.012f, 3, 1.0f)},
      {"ends on the wall", src, {5.0f, 0.0f, 1.5f}, 0.0f},
      {"starts on the wall", {5.0f, 0.0f, 1.5f}, {9.0f, 0.0f, 1.5f}, 0.0f},
      {"over the top", {0.0f, 0.0f, 3.0f}, {10.0f, 0.0f, 3.0f}, 0.0f},
      {"parallel, inside the thickness", {5.05f, -4.0f, 1.0f}, {5.05f, 4.0f, 1.0f}, 0.0f},
      {"beyond the end", {0.0f, 6.0f, 1.0f}, {10.0f, 6.0f, 1.0f}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(pathLoss(p, c.from, c.to, -1, true), c.loss, 1e-4f);
  }
  // Polarised mode leaves the wall to the field model; a skipped wall costs nothing.
  EXPECT_EQ(pathLoss(p, src, {10.0f, 0.0f, 1.5f}, -1, false), 0.0f);
  EXPECT_EQ(pathLoss(p, src, {10.0f, 0.0f, 1.5f}, 0, true), 0.0f);
  // Oblique incidence costs more than normal incidence.
  EXPECT_GT(pathLoss(p, src, {10.0f, 8.0f, 1.5f}, -1, true), concrete);
}

TEST(SegmentLosses, ScreensSaturate) {
  Project p;
  p.walls = {test::wall("s1", {2.0f, -5.0f}, {2.0f, 5.0f}, {.thickness = 0.01f, .material = 0}),
             test::wall("b", {4.0f, -5.0f}, {4.0f, 5.0f}, {.thickness = 0.2f, .material = 1}),
             test::wall("s2", {6.0f, -5.0f}, {6.0f, 5.0f}, {.thickness = 0.01f, .material = 0})};
  p.walls[0].rfOpaqueScreen = true;
  p.walls[2].rfOpaqueScreen = true;
  const glm::vec3 from{0.0f, 0.0f, 1.0f};
  const glm::vec3 to{8.0f, 0.0f, 1.0f};
  EXPECT_EQ(pathLoss(p, from, to, -1, true), 300.0f);
  EXPECT_EQ(pathLoss(p, from, to, -1, false), 300.0f);
  EXPECT_EQ(fieldPower(fieldThroughWalls(p, {1.0f, 0.0f, 0.0f}, from, to, -1)), 0.0f);
  // An open door in the screen lets the leg through.
  p.walls.erase(p.walls.begin() + 2);
  p.openings = {Opening{"d", "s1", 0.5f, 1.0f, 0.0f, 2.0f, false, true}};
  EXPECT_NEAR(pathLoss(p, from, to, -1, true), slabLoss(2.4f, 0.2f, 1, 1.0f), 1e-5f);
}

TEST(SegmentLosses, FieldThroughAWallUsesTheLayerStack) {
  Project p = crossedProject(0, 0.1f);
  const glm::vec3 from{0.0f, 0.0f, 1.5f};
  const glm::vec3 to{10.0f, 0.0f, 1.5f};
  // Normal incidence: TE is the vertical field here, TM the horizontal one.
  WallLayer plaster;
  plaster.thickness = 0.1f;
  plaster.epsilon = kWallMaterials[0].epsilon;
  plaster.sigma = kWallMaterials[0].sigma;
  const LayerStackResponse r = layerStackTransmission({plaster}, 2.4f, 1.0f, false);
  const RadioField vertical = fieldThroughWalls(p, {0.0f, 0.0f, 1.0f}, from, to, -1);
  EXPECT_NEAR(std::abs(vertical[2] - r.transmissionTE), 0.0f, 1e-5f);
  const RadioField horizontal = fieldThroughWalls(p, {0.0f, 1.0f, 0.0f}, from, to, -1);
  EXPECT_NEAR(std::abs(horizontal[1] - r.transmissionTM), 0.0f, 1e-5f);
  // Energy: no more than what was sent, and the loss matches the scalar crossing.
  EXPECT_LT(fieldPower(vertical), 1.0f);
  const float scalarDb = pathLoss(p, from, to, -1, true);
  EXPECT_NEAR(-10.0f * std::log10(fieldPower(vertical)), scalarDb, 0.3f);

  // In air, or through an excluded wall, nothing changes.
  EXPECT_EQ(fieldThroughWalls(p, {0.0f, 0.0f, 1.0f}, from, {4.0f, 0.0f, 1.5f}, -1),
            (RadioField{std::complex<float>(0.0f), 0.0f, 1.0f}));
  auto region = std::make_shared<HybridRegion>();
  region->walls = {"w"};
  p.primarySource.localRegion = region;
  EXPECT_EQ(fieldThroughWalls(p, {0.0f, 0.0f, 1.0f}, from, to, -1),
            (RadioField{std::complex<float>(0.0f), 0.0f, 1.0f}));
}

TEST(SegmentLosses, ClutterIsAnAbsorbingBox) {
  Project p;
  p.rfClutter = true;
  FurnitureObject box;
  box.id = "box";
  box.pos = {4.0f, -1.5f};
  box.size = {1.0f, 3.0f};
  box.height = 2.0f;
  box.epsilon = kWallMaterials[4].epsilon;
  box.sigma = kWallMaterials[4].sigma;
  p.furniture = {box};
  const glm::vec3 from{0.0f, 0.0f, 1.0f};
  const glm::vec3 to{10.0f, 0.0f, 1.0f};
  // Through 1 m of wood at normal incidence: the wood slab of the same thickness.
  EXPECT_NEAR(clutterLoss(p, from, to), slabLoss(2.4f, 1.0f, 4, 1.0f), 2e-3f);
  // Turned by 90 degrees about its centre the leg crosses 3 m.
  p.furniture[0].yaw = 90.0f;
  EXPECT_NEAR(clutterLoss(p, from, to), slabLoss(2.4f, 3.0f, 4, 1.0f), 5e-3f);
  // Over it, or with clutter off, or owned by the local region: nothing.
  EXPECT_EQ(clutterLoss(p, {0.0f, 0.0f, 2.5f}, {10.0f, 0.0f, 2.5f}), 0.0f);
  p.rfClutter = false;
  EXPECT_EQ(clutterLoss(p, from, to), 0.0f);
  p.rfClutter = true;
  auto region = std::make_shared<HybridRegion>();
  region->furniture = {"box"};
  p.primarySource.localRegion = region;
  EXPECT_EQ(clutterLoss(p, from, to), 0.0f);
  p.primarySource.localRegion.reset();

  // A metal object blocks the loss model but not the field model.
  p.furniture[0].perfectConductor = true;
  p.polarizedAntennas = true;
  EXPECT_EQ(pathLoss(p, from, to, -1, false), 300.0f);
  EXPECT_EQ(fieldPower(fieldThroughWalls(p, {0.0f, 0.0f, 1.0f}, from, to, -1)), 1.0f);
}

TEST(SegmentLosses, ReceiverPolarization) {
  Project p;  // vertical short dipoles at both ends, no walls
  p.primarySource.pos = {0.0f, 0.0f};
  p.primarySource.height = 1.0f;
  EXPECT_EQ(receiverPolarizationGain(p, {5.0f, 0.0f}, 1.0f, nullptr), 1.0f);
  p.currentReceiver.elevation = 0.0f;
  p.primarySource.antennaElevation = 0.0f;
  EXPECT_EQ(receiverPolarizationGain(p, {5.0f, 0.0f}, 1.0f, nullptr), 1.0f);  // scalar: ignored

  p = Project{};
  p.primarySource.pos = {0.0f, 0.0f};
  p.primarySource.height = 1.0f;
  p.polarizedAntennas = true;
  std::complex<float> amplitude;
  EXPECT_NEAR(receiverPolarizationGain(p, {5.0f, 0.0f}, 1.0f, &amplitude), 2.25f, 1e-5f);
  EXPECT_NEAR(std::abs(amplitude), 1.5f, 1e-5f);
  p.currentReceiver.elevation = 0.0f;  // crossed dipoles
  EXPECT_NEAR(receiverPolarizationGain(p, {5.0f, 0.0f}, 1.0f, nullptr), 0.0f, 1e-12f);
}

TEST(SegmentLosses, MetalReflectionKeepsTheField) {
  Project p;
  p.polarizedAntennas = true;
  p.primarySource.pos = {0.0f, 0.0f};
  p.primarySource.height = 1.0f;
  // A horizontal metal mirror at height 0: the vertical dipole's image is in phase (TM +1).
  std::complex<float> amplitude;
  const float factor =
      reflectionFactor(p, kIdealMetalMaterial, 0.5f, {1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 1.0f},
                       {0.0f, 0.0f, 1.0f}, nullptr, -1, &amplitude);
  // Both legs at 45 degrees: the emitted and received factors are 1.5 sin^2(45) each.
  EXPECT_NEAR(factor, 1.5f * 0.5f * 1.5f * 0.5f, 1e-5f);
  EXPECT_GT(amplitude.real(), 0.0f);  // the image of a vertical current is in phase
  p.polarizedAntennas = false;
  EXPECT_EQ(reflectionFactor(p, kIdealMetalMaterial, 0.5f, {1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 1.0f},
                             {0.0f, 0.0f, 1.0f}, nullptr, -1, nullptr),
            1.0f);
}

TEST(SegmentLosses, LocalRegionBox) {
  Source s;
  EXPECT_FALSE(segmentCrossesLocalRegion(s, {0, 0, 0}, {10, 0, 0}));
  auto region = std::make_shared<HybridRegion>();
  region->low = {4.0, -1.0, 0.0};
  region->high = {6.0, 1.0, 3.0};
  s.localRegion = region;
  struct Case {
    glm::dvec3 from, to;
    bool crosses;
  };
  const Case cases[] = {
      {{0, 0, 1}, {10, 0, 1}, true},  {{0, 2, 1}, {10, 2, 1}, false},
      {{0, 0, 1}, {4, 0, 1}, false},   // ends on the face
      {{0, 1, 1}, {10, 1, 1}, false},  // along a face: not strictly inside
      {{5, 0, 1}, {5, 0, 2}, true},    // inside
      {{0, -3, 1}, {10, 3, 1}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(segmentCrossesLocalRegion(s, c.from, c.to), c.crosses);
  region->low = region->high = glm::dvec3(0.0);  // a zero box never reports a crossing
  EXPECT_FALSE(segmentCrossesLocalRegion(s, {-1, 0, 0}, {1, 0, 0}));
}

}  // namespace
}  // namespace pelk
