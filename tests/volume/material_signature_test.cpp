/*
 * Checks that the digest of a volume grid changes with the stored material, the time step, the
 * absorber and the periodicity, and not with the sources. Most tests alter one property of a
 * copied grid and compare its digest with that of the original. One fixed digest pins the exact
 * bytes, and an invalid material must be refused instead of hashed.
 */
#include "volume/material_signature.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "volume/scene_fixtures.hpp"
#include "volume/volume_fixtures.hpp"
#include "volume/volume_scene_build.hpp"

namespace pelk {
namespace {

// A built scene: a layered, lossy wall with one relaxation time in a 17-cell box.
VolumeScene wallScene() {
  Project p = boxEmitterPlan();
  Wall w = crossingWall(1.4f);
  WallLayer wet;
  wet.thickness = w.thickness;
  wet.epsilon = 4.0f;
  wet.sigma = 0.02f;
  // The Debye strength and time give the grid its single pole; the cases below alter debye[0] and
  // tau[0], so they depend on it.
  wet.debyeDelta = 2.0f;
  wet.debyeTauNs = 0.03f;
  w.layers = {wet};
  p.walls = {w};
  return buildVolumeScene(p, boxSettings());
}

TEST(VolumeMaterialSignature, FollowsTheMaterialAndNothingElse) {
  const VolumeScene scene = wallScene();
  const auto reference = volumeMaterialSignature(scene.grid);
  EXPECT_EQ(volumeMaterialSignature(wallScene().grid), reference);  // built twice
  ASSERT_EQ(scene.grid.poles, 1u);
  struct Case {
    const char* name;
    std::function<void(VolumeGrid&)> change;
    bool same;
  };
  const Case cases[] = {
      {"other sources", [](VolumeGrid& g) { g.sources[0].amplitude *= 2.0f; }, true},
      {"one cell's permittivity",
       [](VolumeGrid& g) {
         // The next float upward is the smallest change this value can take, and it must already
         // alter the digest.
         g.cells[1000].epsilon[1] = std::nextafter(g.cells[1000].epsilon[1], 9.0f);
       },
       false},
      {"one cell's conductor mask", [](VolumeGrid& g) { g.cells[1000].conductor = 1; }, false},
      {"one cell's susceptibility", [](VolumeGrid& g) { g.cells[2500].debye[0][2] += 0.25f; },
       false},
      {"the time step", [](VolumeGrid& g) { g.dt *= 0.99f; }, false},
      {"the absorber kind", [](VolumeGrid& g) { g.cpmlStrength = 1.0f; }, false},
      {"a relaxation time", [](VolumeGrid& g) { g.tau[0] = 0.04f; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeGrid g = scene.grid;
    c.change(g);
    EXPECT_EQ(volumeMaterialSignature(g) == reference, c.same);
  }
}

TEST(VolumeMaterialSignature, SeesTensorListsTimeOrderAndTheEffectivePeriodicity) {
  VolumeGrid g = makeVolumeGrid({6, 6, 6}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 0);
  g.poles = 2;
  g.tau = {0.1f, 0.2f};
  g.cells[7].debye[0] = {0.5f, 0.5f, 0.5f};
  g.cells[7].debye[1] = {0.5f, 0.5f, 0.5f};
  const auto base = volumeMaterialSignature(g);
  VolumeGrid swapped = g;
  // Both poles have equal susceptibilities in cell 7, so exchanging the times describes the same
  // medium; the digest still differs, because it follows the stored order.
  swapped.tau = {0.2f, 0.1f};
  EXPECT_NE(volumeMaterialSignature(swapped), base);

  VolumeGrid periodic = g, axes = g;
  periodic.periodic = true;
  axes.periodicAxes = 7;
  // Mask 7 sets the bits of x, y and z, which is the same boundary as the periodic flag; the
  // digest sees the resulting periodicity, not which field expressed it.
  EXPECT_EQ(volumeMaterialSignature(periodic), volumeMaterialSignature(axes));
  EXPECT_NE(volumeMaterialSignature(periodic), base);

  VolumeGrid identity = g, turned = g;
  identity.setPermittivityTensors(std::vector<CellTensor>(g.cells.size()));
  std::vector<CellTensor> tensors(g.cells.size());
  tensors[20] = {2.0, 2.0, 2.0, 0.1, 0.0, 0.0};
  turned.setPermittivityTensors(tensors);
  // Identity tensors leave the medium vacuum, yet the presence of a list alone changes the digest.
  EXPECT_NE(volumeMaterialSignature(identity), base);
  EXPECT_NE(volumeMaterialSignature(turned), volumeMaterialSignature(identity));
}

// The digest of a fixed grid with poles, cell susceptibilities and a susceptibility tensor list:
// the byte stream stays as it was.
TEST(VolumeMaterialSignature, KeepsItsBytes) {
  std::string hex;
  for (uint8_t byte : volumeMaterialSignature(dispersiveTensorGrid())) {
    constexpr const char* kDigits = "0123456789abcdef";
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  // Reordering, adding or resizing a hashed field changes this string, and so does a change to the
  // fixture grid.
  EXPECT_EQ(hex, "cf48e87d992c514239dcf6c345b06e90bba0076b0c6ed3bf5c02a31844401792");
}

TEST(VolumeMaterialSignature, RefusesAnInvalidGridWithItsSentence) {
  VolumeGrid g = makeVolumeGrid({6, 6, 6}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 0);
  g.cells[3].sigma[1] = -1.0f;
  try {
    volumeMaterialSignature(g);
    FAIL() << "no refusal";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid passive volume material");
  }
}

}  // namespace
}  // namespace pelk
