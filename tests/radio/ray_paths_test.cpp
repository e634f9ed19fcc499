#include "radio/path_phasors.hpp"
#include "radio/ray_paths.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include <glm/geometric.hpp>

#include "builders.hpp"
#include "materials/layer_stack.hpp"
#include "materials/wall_materials.hpp"
#include "radio/diffraction.hpp"
#include "radio/link_budget.hpp"

namespace pelk {
namespace {

constexpr double kPi = 3.14159265358979323846;

Project emptyProject() {
  Project p;
  p.primarySource.pos = {3.0f, 2.1f};
  p.primarySource.height = 1.5f;
  return p;
}

int countIndex(const std::vector<RadioPath>& paths, int32_t index, bool diffracted) {
  int n = 0;
  for (const RadioPath& p : paths) n += p.index == index && p.diffracted == diffracted;
  return n;
}

TEST(RayPaths, FreeSpaceReceivedPower) {
  Project p = emptyProject();
  const double friis = 20.0 - 20.0 * std::log10(4.0 * kPi * 2.4e9 / 299792458.0);  // at 1 m
  EXPECT_NEAR(receivedPower(p, {4.0f, 2.1f}, 1.5f), friis, 1e-4);
  EXPECT_NEAR(receivedPower(p, {3.0f, 2.1f}, 1.5f), friis + 20.0, 1e-4);  // 0 m: the 0.1 m floor
  EXPECT_EQ(tracePaths(p, {4.0f, 2.1f}, 1.5f).size(), 1u);

  // Two broadside vertical short dipoles add 1.5 x 1.5 of gain.
  p.polarizedAntennas = true;
  EXPECT_NEAR(receivedPower(p, {4.0f, 2.1f}, 1.5f), friis + 10.0 * std::log10(2.25), 1e-4);
  // Straight above a vertical dipole nothing but rounding is radiated.
  EXPECT_LT(directPathPower(p, {3.0f, 2.1f}, 2.5f), friis - 100.0);

  p.hasEmitter = false;
  EXPECT_TRUE(tracePaths(p, {4.0f, 2.1f}, 1.5f).empty());
  EXPECT_EQ(receivedPower(p, {4.0f, 2.1f}, 1.5f), -300.0f);
  EXPECT_EQ(directPathPower(p, {4.0f, 2.1f}, 1.5f), -300.0f);
}

TEST(RayPaths, WallReflectionUsesTheLayerStack) {
  // Face of the wall at y = 0.1; the source 2 m and the point 4 m in front of it.
  Project p = emptyProject();
  Wall wall = test::wall("w", {0.0f, 0.0f}, {10.0f, 0.0f}, {.thickness = 0.2f});
  WallLayer concrete;
  concrete.thickness = 0.12f;
  concrete.epsilon = 5.3f;
  concrete.sigma = 0.08f;
  WallLayer wood;
  wood.thickness = 0.08f;
  wood.epsilon = 2.0f;
  wood.sigma = 0.008f;
  wall.layers = {concrete, wood};  // asymmetric: the side the wave comes from matters
  p.walls = {wall};
  const PlanPoint point{7.0f, 4.1f};
  const glm::vec3 q{3.0f + 4.0f / 3.0f, 0.1f, 1.5f};  // image construction
  const glm::vec3 src{3.0f, 2.1f, 1.5f};
  const glm::vec3 dst{7.0f, 4.1f, 1.5f};
  const float l1 = glm::length(q - src);
  const float l2 = glm::length(dst - q);
  const float cosine = 2.0f / l1;

  // The source is left of a -> b, so the wave meets the last layer first.
  const LayerStackResponse r = layerStackTransmission(wall.layers, 2.4f, cosine, true);
  const std::vector<RadioPath> paths = tracePaths(p, point, 1.5f);
  ASSERT_EQ(paths.size(), 2u);
  const RadioPath& reflection = paths[1];
  EXPECT_EQ(reflection.index, 0);
  EXPECT_NEAR(glm::length(reflection.point - q), 0.0f, 1e-5f);
  EXPECT_NEAR(reflection.length, l1 + l2, 1e-5f);
  const float scalarFactor = (std::norm(r.reflectionTE) + std::norm(r.reflectionTM)) / 2.0f;
  EXPECT_NEAR(reflection.power, pathBudget(p, l1 + l2) + 10.0f * std::log10(scalarFactor), 1e-3f);
  const LayerStackResponse other = layerStackTransmission(wall.layers, 2.4f, cosine, false);
  EXPECT_GT(std::fabs(std::norm(other.reflectionTE) - std::norm(r.reflectionTE)), 1e-3f);

  // Polarised: vertical dipoles and a vertical wall make the field TE.
  p.polarizedAntennas = true;
  const std::optional<RadioPath> polarised = reflectionPath(p, 0, point, 1.5f);
  ASSERT_TRUE(polarised);
  EXPECT_NEAR(polarised->power,
              pathBudget(p, l1 + l2) + 10.0f * std::log10(2.25f * std::norm(r.reflectionTE)),
              1e-3f);

  // A wall of the local region reflects nothing.
  auto region = std::make_shared<HybridRegion>();
  region->walls = {"w"};
  p.primarySource.localRegion = region;
  EXPECT_FALSE(reflectionPath(p, 0, point, 1.5f));
}

TEST(RayPaths, ScalarModeIgnoresAntennaOrientation) {
  Project p = emptyProject();
  p.walls = {test::wall("w", {0.0f, 0.0f}, {10.0f, 0.0f}, {.thickness = 0.2f}),
             test::wall("x", {8.0f, -1.0f}, {8.0f, 6.0f}, {.thickness = 0.2f})};
  p.walls[1].material = 3;
  p.horizontalSurfaces = true;
  const float reference = receivedPower(p, {9.0f, 3.0f}, 1.0f);
  p.primarySource.antennaAzimuth = 40.0f;
  p.primarySource.antennaElevation = 10.0f;
  p.primarySource.halfWaveDipole = true;
  p.currentReceiver.azimuth = -70.0f;
  p.currentReceiver.elevation = 0.0f;
  EXPECT_EQ(receivedPower(p, {9.0f, 3.0f}, 1.0f), reference);
  p.polarizedAntennas = true;
  EXPECT_NE(receivedPower(p, {9.0f, 3.0f}, 1.0f), reference);
  // Only RF screens diffract.
  EXPECT_FALSE(screenDiffractionPath(p, 1, {9.0f, 3.0f}, 1.0f));
}

TEST(RayPaths, ReflectionPointLimits) {
  Project p = emptyProject();
  p.primarySource.pos = {2.0f, 2.1f};
  p.walls = {test::wall("w", {0.0f, 0.0f}, {4.0f, 0.0f}, {.thickness = 0.2f})};
  EXPECT_TRUE(reflectionPath(p, 0, {6.0f, 2.1f}, 1.5f));      // on the end, fraction 1
  EXPECT_FALSE(reflectionPath(p, 0, {6.0002f, 2.1f}, 1.5f));  // 1e-4 m beyond it
  EXPECT_FALSE(reflectionPath(p, 0, {6.0f, 2.1f}, 9.0f));     // above the wall
  EXPECT_FALSE(reflectionPath(p, 0, {2.0f, -2.0f}, 1.5f));    // behind the face
  EXPECT_FALSE(reflectionPath(p, 1, {3.0f, 2.1f}, 1.5f));     // no such reflector
  p.reflections = false;
  EXPECT_FALSE(reflectionPath(p, 0, {3.0f, 2.1f}, 1.5f));
  EXPECT_EQ(tracePaths(p, {3.0f, 2.1f}, 1.5f).size(), 1u);

  // An open door at the reflection point reflects nothing.
  p.reflections = true;
  p.openings = {Opening{"d", "w", 0.75f, 1.0f, 0.0f, 2.0f, false, true}};
  EXPECT_TRUE(reflectionPath(p, 0, {6.0f, 2.1f}, 1.5f));   // reflects at x = 4, beside the door
  EXPECT_FALSE(reflectionPath(p, 0, {4.0f, 2.1f}, 1.5f));  // reflects at x = 3, in the door

  // Two walls with the same face give one path, the first one's.
  p.openings.clear();
  p.walls.push_back(test::wall("twin", {0.0f, 0.0f}, {4.0f, 0.0f}, {.thickness = 0.2f}));
  const std::vector<RadioPath> paths = tracePaths(p, {5.0f, 2.1f}, 1.5f);
  EXPECT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[1].index, 0);
}

TEST(RayPaths, FloorAndCeilingImages) {
  Project p = emptyProject();
  p.horizontalSurfaces = true;
  p.floorMaterial = kIdealMetalMaterial;
  p.ceilingMaterial = kIdealMetalMaterial;
  p.surfaceHeight = 3.0f;
  const std::vector<RadioPath> paths = tracePaths(p, {7.0f, 2.1f}, 1.0f);
  ASSERT_EQ(paths.size(), 3u);
  const float floorLength = std::hypot(4.0f, 2.5f);    // image 1.5 m below the floor
  const float ceilingLength = std::hypot(4.0f, 3.5f);  // image 1.5 m above the ceiling
  EXPECT_EQ(paths[1].index, 0);                        // floor (W = 0): shorter, so stronger
  EXPECT_NEAR(paths[1].length, floorLength, 1e-5f);
  EXPECT_NEAR(paths[1].power, pathBudget(p, floorLength), 1e-4f);  // a metal mirror loses nothing
  EXPECT_NEAR(paths[1].point.z, 0.0f, 0.0f);
  EXPECT_EQ(paths[2].index, 1);
  EXPECT_NEAR(paths[2].length, ceilingLength, 1e-5f);
  EXPECT_EQ(paths[2].point.z, 3.0f);

  // Outside the footprint there is no floor.
  p.surfaceMax = {5.0f, 8.0f};
  EXPECT_FALSE(reflectionPath(p, 0, {7.9f, 2.1f}, 1.0f));
  p.horizontalSurfaces = false;
  EXPECT_EQ(reflectorCount(p), 0);
}

// A conducting screen at x = 5, 2 m high, between a source and a point at 1 m.
Project screenProject() {
  Project p;
  p.primarySource.pos = {0.0f, 0.0f};
  p.primarySource.height = 1.0f;
  Wall screen = test::wall("s", {5.0f, -5.0f}, {5.0f, 5.0f}, {.thickness = 0.01f});
  screen.height = 2.0f;
  screen.rfOpaqueScreen = true;
  p.walls = {screen};
  return p;
}

TEST(RayPaths, ScreenEdgeDiffraction) {
  Project p = screenProject();
  const std::vector<RadioPath> paths = tracePaths(p, {10.0f, 0.0f}, 1.0f);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_LT(paths[0].power, -250.0f);         // the direct path is blocked
  EXPECT_EQ(countIndex(paths, 0, false), 0);  // no reflection across the screen
  ASSERT_EQ(countIndex(paths, 0, true), 1);
  const RadioPath& d = paths[1];
  EXPECT_NEAR(glm::length(d.point - glm::vec3(5.0f, 0.0f, 2.0f)), 0.0f, 1e-5f);
  const float legs = 2.0f * std::hypot(5.0f, 1.0f);
  EXPECT_NEAR(d.length, legs, 1e-5f);
  // A knife edge 1 m above the line of sight: close to the single knife-edge loss.
  const EdgeDiffraction edge =
      edgeDiffraction({0, 0, 1}, {10, 0, 1}, {5, -5, 2}, {5, 5, 2}, 0.299792458 / 2.4);
  EXPECT_NEAR(d.power, pathBudget(p, legs) - edge.knifeEdgeLossDb, 1.0);
  EXPECT_NEAR(receivedPower(p, {10.0f, 0.0f}, 1.0f), d.power, 1e-3f);

  // No diffraction path without reflections: the screen simply blocks.
  p.reflections = false;
  EXPECT_EQ(tracePaths(p, {10.0f, 0.0f}, 1.0f).size(), 1u);
  EXPECT_FALSE(screenDiffractionPath(p, 0, {10.0f, 0.0f}, 1.0f));
  p.reflections = true;

  // Under a ceiling at the screen's height there is no edge.
  p.horizontalSurfaces = true;
  p.surfaceHeight = 2.0f;
  p.ceilingMaterial = 0;
  EXPECT_EQ(countIndex(tracePaths(p, {10.0f, 0.0f}, 1.0f), 0, true), 0);
  p.horizontalSurfaces = false;

  // An open door on the direct leg: the leg goes through, no diffraction.
  p.openings = {Opening{"d", "s", 0.5f, 1.0f, 0.0f, 1.5f, false, true}};
  EXPECT_FALSE(screenDiffractionPath(p, 0, {10.0f, 0.0f}, 1.0f));
  // An open opening reaching the top cuts the edge, even with the direct leg through solid screen.
  p.openings = {Opening{"d", "s", 0.5f, 0.5f, 1.5f, 0.5f, true, true}};
  EXPECT_FALSE(screenDiffractionPath(p, 0, {10.0f, 0.0f}, 1.0f));
  p.openings[0].open = false;  // a closed window there keeps the edge
  EXPECT_TRUE(screenDiffractionPath(p, 0, {10.0f, 0.0f}, 1.0f));
  // Polarised, vertical dipoles: the field across the edge diffracts as the hard polarisation.
  p.openings.clear();
  p.polarizedAntennas = true;
  const std::optional<RadioPath> polarised = screenDiffractionPath(p, 0, {10.0f, 0.0f}, 1.0f);
  ASSERT_TRUE(polarised);
  EXPECT_GT(polarised->power, pathBudget(p, legs) - 40.0f);
  p.polarizedAntennas = false;

  // On the emitter's side of a screen lower than the emitter the top edge diffracts back, beside
  // the reflection off the screen's face.
  p.walls[0].height = 1.2f;
  const std::vector<RadioPath> lit = tracePaths(p, {3.0f, 0.0f}, 0.5f);
  EXPECT_EQ(countIndex(lit, 0, false), 1);
  EXPECT_EQ(countIndex(lit, 0, true), 1);
}

TEST(RayPaths, ScreenReflectsAsAnIdealConductor) {
  Project p = screenProject();
  p.walls[0].layers = {WallLayer{}};  // layers do not turn a screen into a dielectric
  p.walls[0].layers[0].thickness = 0.1f;
  p.walls[0].layers[0].epsilon = 4.0f;
  const std::optional<RadioPath> r = reflectionPath(p, 0, {0.0f, 3.0f}, 1.0f);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->diffracted);
  EXPECT_NEAR(r->point.x, 5.0f, 1e-6f);  // on the centre line
  EXPECT_NEAR(r->power, pathBudget(p, 2.0f * std::hypot(5.0f, 1.5f)), 1e-4f);
}

TEST(RayPaths, CoherentSum) {
  Project p = emptyProject();
  p.polarizedAntennas = true;
  p.coherentPaths = true;
  const double lambda = 0.299792458 / 2.4;
  RadioPath a;
  a.power = -50.0f;
  RadioPath b = a;
  b.index = 0;
  setPathPhase(a, p, {1.0f, 0.0f}, 10.0);
  setPathPhase(b, p, {1.0f, 0.0f}, 10.0 + lambda / 2.0);
  ASSERT_TRUE(a.phaseValid && b.phaseValid);
  EXPECT_LT(sumPathPower({a, b}, false, true), -150.0f);  // half a wavelength apart: they cancel
  EXPECT_NEAR(sumPathPower({a, b}, false, false), -50.0f + 10.0f * std::log10(2.0f), 1e-4f);
  setPathPhase(b, p, {1.0f, 0.0f}, 10.0 + lambda);
  EXPECT_NEAR(sumPathPower({a, b}, false, true), -50.0f + 20.0f * std::log10(2.0f), 1e-4f);
  EXPECT_NEAR(sumPathPower({a, b}, true, true), -50.0f, 1e-4f);  // direct left out

  RadioPath faint;
  faint.power = -299.5f;
  EXPECT_NEAR(sumPathPower({a, faint}, false, true), -50.0f, 1e-4f);
  faint.power = -298.0f;
  try {
    sumPathPower({a, faint}, false, true);
    ADD_FAILURE() << "a path without phase was summed";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Coherent path has no supported phase model");
  }
  EXPECT_EQ(sumPathPower({}, false, false), -300.0f);

  // A path whose power is not a number brings no signal to either sum.
  for (float broken : {std::nanf(""), INFINITY, -INFINITY}) {
    RadioPath bad = b;
    bad.power = broken;
    bad.phaseValid = false;
    EXPECT_NEAR(sumPathPower({a, bad}, false, true), -50.0f, 1e-4f);
    EXPECT_NEAR(sumPathPower({a, bad}, false, false), -50.0f, 1e-4f);
    EXPECT_EQ(sumPathPower({bad}, false, false), -300.0f);
  }

  // Without the coherent condition no phase is set.
  p.rfClutter = true;
  RadioPath c;
  setPathPhase(c, p, {0.0f, 1.0f}, 1.0);
  EXPECT_FALSE(c.phaseValid);
  EXPECT_EQ(c.phase, 0.0);
}

TEST(RayPaths, CoherentFloorBounceInterferes) {
  // Source and point 1.5 m over a metal floor: the two-ray pattern swings around free space.
  Project p = emptyProject();
  p.polarizedAntennas = true;
  p.coherentPaths = true;
  p.horizontalSurfaces = true;
  p.floorMaterial = kIdealMetalMaterial;
  p.surfaceHeight = 100.0f;  // ceiling out of reach
  p.surfaceMax = {100.0f, 100.0f};
  float lowest = 1e9f, highest = -1e9f;
  for (float x = 5.0f; x < 7.0f; x += 0.01f) {
    const std::vector<RadioPath> paths = tracePaths(p, {x, 2.1f}, 1.5f);
    const float level = sumPathPower(paths, false, true) - sumPathPower(paths, false, false);
    lowest = std::min(lowest, level);
    highest = std::max(highest, level);
  }
  // The image is about a third of the direct field here: peaks near +2.4 dB and nulls near
  // -4.3 dB around the incoherent sum.
  EXPECT_GT(highest, 1.5f);
  EXPECT_LT(lowest, -3.0f);
}

TEST(RayPaths, PathDisplays) {
  Project p = emptyProject();
  RadioPath direct;
  direct.length = 4.0f;
  const glm::vec3 mid = pathPointAtTime(p, direct, {7.0f, 2.1f}, 1.5f, 2.0f / 0.29979247f);
  EXPECT_NEAR(glm::length(mid - glm::vec3(5.0f, 2.1f, 1.5f)), 0.0f, 1e-5f);
  EXPECT_EQ(pathPointAtTime(p, direct, {7.0f, 2.1f}, 1.5f, -1.0f), glm::vec3(3.0f, 2.1f, 1.5f));
  EXPECT_EQ(pathPointAtTime(p, direct, {7.0f, 2.1f}, 1.5f, 1e6f), glm::vec3(7.0f, 2.1f, 1.5f));

  RadioPath bounce;
  bounce.index = 0;
  bounce.point = {3.0f, 5.1f, 1.5f};  // 3 m out, then 4 m to the point
  bounce.length = 7.0f;
  const glm::vec3 first = pathPointAtTime(p, bounce, {7.0f, 5.1f}, 1.5f, 1.5f / 0.29979247f);
  EXPECT_NEAR(glm::length(first - glm::vec3(3.0f, 3.6f, 1.5f)), 0.0f, 1e-5f);
  const glm::vec3 second = pathPointAtTime(p, bounce, {7.0f, 5.1f}, 1.5f, 5.0f / 0.29979247f);
  EXPECT_NEAR(glm::length(second - glm::vec3(5.0f, 5.1f, 1.5f)), 0.0f, 1e-5f);

  std::vector<RadioPath> paths(4);
  paths[0].power = -80.0f;
  paths[1].power = -60.0f;
  paths[2].power = -60.0f;
  paths[3].power = std::nanf("");
  EXPECT_EQ(strongestPathIndices(paths, 0, -100.0f), (std::vector<int32_t>{1, 2, 0}));
  EXPECT_EQ(strongestPathIndices(paths, 2, -100.0f), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(strongestPathIndices(paths, 0, -70.0f), (std::vector<int32_t>{1, 2}));
}

}  // namespace
}  // namespace pelk
