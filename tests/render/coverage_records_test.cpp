/*
 * Checks the CPU work around the coverage slice: the rectangle it spans, the packing of a project
 * into fixed-size record arrays, and the averaging of a field read back at a lower resolution. The
 * packing tests follow indices between arrays, since a wall refers to its openings and layers by
 * first index, and emitters are referred to by their slot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "builders.hpp"
#include "render/coverage_slice.hpp"

namespace pelk {
namespace {

TEST(CoverageBounds, WidenAroundWallsAndEmitters) {
  Project p;
  p.walls = {test::wall("w", {0.0f, 0.0f}, {10.0f, 8.0f})};
  p.primarySource.pos = {5.0f, 4.0f};
  // Bounds are min x, min y, max x, max y with a margin of 1: the wall spans 0 to 10 and 0 to 8,
  // which gives -1, -1, 11, 9. Further down, the wall at x = 14 moves the right edge to 15 and the
  // emitter at y = -4 moves the lower edge to -5.
  EXPECT_EQ(coverageBounds(p, std::nullopt), (std::array<float, 4>{-1.0f, -1.0f, 11.0f, 9.0f}));
  p.walls.push_back(test::wall("far", {14.0f, 1.0f}, {14.0f, 2.0f}));
  p.extraSources.push_back(p.primarySource);
  p.extraSources[0].pos = {3.0f, -4.0f};
  EXPECT_EQ(coverageBounds(p, std::nullopt), (std::array<float, 4>{-1.0f, -5.0f, 15.0f, 9.0f}));
  p.hasEmitter = false;  // emitters without the presence flag do not count
  EXPECT_EQ(coverageBounds(p, std::nullopt)[1], -1.0f);
}

TEST(CoverageBounds, FixedBoundsAreChecked) {
  const Project p;
  const std::array<float, 4> good = {0.0f, 1.0f, 2.0f, 3.0f};
  EXPECT_EQ(coverageBounds(p, good), good);
  // In order: no width, y running backwards, a NaN and an infinity. Comparisons with NaN are
  // false, so a check written only as "min >= max is bad" would let the third one through.
  const std::array<float, 4> bad[] = {{0.0f, 0.0f, 0.0f, 1.0f},
                                      {0.0f, 2.0f, 1.0f, 1.0f},
                                      {0.0f, 0.0f, std::nanf(""), 1.0f},
                                      {-INFINITY, 0.0f, 1.0f, 1.0f}};
  for (const auto& b : bad) {
    // Caught by hand because the message is compared too; EXPECT_THROW would check the type alone.
    try {
      coverageBounds(p, b);
      ADD_FAILURE() << b[0] << " " << b[1] << " " << b[2] << " " << b[3];
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Invalid fixed coverage bounds");
    }
  }
}

TEST(CoverageRecords, OpeningsGroupedByWallInWallOrder) {
  Project p;
  p.walls = {test::wall("a", {0, 0}, {4, 0}), test::wall("b", {4, 0}, {4, 4}),
             test::wall("c", {4, 4}, {0, 4})};
  Opening door;
  door.id = "d1";
  door.wall = "c";
  door.open = false;
  Opening window;
  window.id = "w1";
  window.wall = "a";
  window.window = true;
  window.open = false;
  Opening open = door;
  open.id = "d2";
  open.wall = "a";
  open.open = true;
  Opening orphan = door;
  orphan.id = "lost";
  orphan.wall = "nowhere";
  // The list is deliberately out of wall order. Packing gives window, d2, d1: wall a's two
  // openings keep their order in this list, wall c's follows, and the orphan is left out because
  // no wall has its id, hence a count of 3.
  p.openings = {door, window, orphan, open};
  WallLayer layer;
  layer.thickness = 0.09f;
  layer.epsilon = 3.0f;
  p.walls[1].layers = {layer, layer};
  p.walls[2].rfOpaqueScreen = true;

  const CoverageRecords r = packCoverageRecords(p);
  // The arrays have their full length however few records are used, so a reader must go by the
  // counts.
  ASSERT_EQ(r.walls.size(), 128u);
  ASSERT_EQ(r.openings.size(), 128u);
  ASSERT_EQ(r.layers.size(), 1024u);
  ASSERT_EQ(r.furniture.size(), 256u);
  EXPECT_EQ(r.openingCount, 3);
  // Wall a: the window, then the open door; wall c: the closed door.
  EXPECT_EQ(r.walls[0].firstOpening, 0);
  EXPECT_EQ(r.openings[0].wall, 0);
  EXPECT_EQ(r.openings[0].material, 3);
  EXPECT_FLOAT_EQ(r.openings[0].thickness, 0.012f);
  EXPECT_EQ(r.openings[1].material, -1);
  EXPECT_FLOAT_EQ(r.openings[1].thickness, 0.04f);
  // Wall b has no openings, yet its first index is the running total 2, the same as wall c's.
  // Layers work alike: b takes records 0 and 1, so c starts at 2.
  EXPECT_EQ(r.walls[1].firstOpening, 2);
  EXPECT_EQ(r.walls[2].firstOpening, 2);
  EXPECT_EQ(r.openings[2].wall, 2);
  EXPECT_EQ(r.openings[2].material, 4);
  EXPECT_EQ(r.walls[1].firstLayer, 0);
  EXPECT_EQ(r.walls[1].layerCount, 2);
  EXPECT_EQ(r.walls[2].firstLayer, 2);
  EXPECT_EQ(r.walls[2].screen, 1);
  EXPECT_FLOAT_EQ(r.layers[1].epsilon, 3.0f);
  EXPECT_EQ(r.walls[3].firstOpening, 0);  // records past the count stay zero
}

TEST(CoverageRecords, LocalRegionBitsFollowTheEmitterSlot) {
  Project p;
  p.walls = {test::wall("inside", {0, 0}, {1, 0}), test::wall("outside", {2, 0}, {3, 0})};
  FurnitureObject f;
  f.id = "chair";
  f.yaw = 90.0f;
  f.elevation = 0.5f;
  f.height = 0.4f;
  f.perfectConductor = true;
  p.furniture = {f};
  auto region = std::make_shared<HybridRegion>();
  region->walls = {"inside"};
  region->furniture = {"chair"};
  p.extraSources.push_back(p.primarySource);
  p.extraSources[0].localRegion = region;
  const CoverageRecords r = packCoverageRecords(p);
  // The primary source is slot 0 and the first extra source slot 1, so the region sets bit 1 in
  // the wall's mask. The furniture word holds other flags as well, and there the same slot is
  // expected at bit 9.
  EXPECT_EQ(r.walls[0].regionMask, 1 << 1);
  EXPECT_EQ(r.walls[1].regionMask, 0);
  EXPECT_EQ(r.furniture[0].flags, 1 | 2 | (1 << 9));
  // The top is elevation plus height, 0.5 + 0.4.
  EXPECT_FLOAT_EQ(r.furniture[0].top, 0.9f);
  EXPECT_NEAR(r.furniture[0].yawRadians, 1.5707964f, 1e-6f);
}

TEST(CoverageReadback, BlocksAverageInLinearPower) {
  // 4 x 4 field read as 2 x 2: each block holds -10, -20, -30, -40 dBm ... and one -300.
  std::vector<float> field(16, -300.0f);
  const float block[4] = {-10.0f, -20.0f, -30.0f, -40.0f};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 2; ++c) field[std::size_t(r * 4 + c)] = block[r * 2 + c];
  }
  const std::vector<float> out = averageCoverage(field, 4, 2);
  ASSERT_EQ(out.size(), 4u);
  // The mean power is 0.1111 / 4 = 0.027775, or about -15.56 dBm; averaging the dBm values
  // themselves would give -25.
  const double mean = (0.1 + 0.01 + 0.001 + 0.0001) / 4.0;
  EXPECT_NEAR(out[0], 10.0 * std::log10(mean), 1e-4);
  EXPECT_FLOAT_EQ(out[1], -300.0f);
  EXPECT_EQ(averageCoverage(field, 4, 4), field);
  // Refused sizes: zero, one that does not divide 4, one larger than the field, and a negative
  // one.
  for (int m : {0, 3, 5, -2}) {
    SCOPED_TRACE(m);
    EXPECT_THROW(averageCoverage(field, 4, m), std::runtime_error);
  }
}

}  // namespace
}  // namespace pelk
