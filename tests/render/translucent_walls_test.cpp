/*
 * Checks how walls that hide the interior are turned translucent and in which order their pieces
 * are drawn. Wall numbers tie the steps together: they start at 1, follow the order of the
 * project's walls and index the fade table, where a junction patch takes a number after the walls.
 * junctionWalls finds the walls a patch joins, wallFadeTable carries a tracker's levels over to
 * walls and patches, drawsFadingPiece reads that table, and sortWallPieces orders the pieces from
 * back to front. The trackers here are filled by hand, so no timing is involved.
 */
#include "render/translucent_walls.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "builders.hpp"

namespace pelk {
namespace {

TEST(JunctionWalls, WallsWithAnEndInsideThePatch) {
  Project p;
  p.walls = {test::wall("ends inside", {0.0f, 0.0f}, {4.0f, 0.0f}),
             test::wall("second end inside", {0.0f, 4.0f}, {0.05f, 0.05f}),
             test::wall("crosses without an end inside", {-1.0f, 0.0f}, {1.0f, 0.0f}),
             test::wall("end on an edge", {0.1f, 0.0f}, {3.0f, 0.0f}),
             // The tolerance bounds the cross product with an edge 0.2 m long: 0.5 mm.
             test::wall("end within the tolerance", {0.1004f, 0.0f}, {3.0f, 0.0f}),
             test::wall("end beyond the tolerance", {0.1006f, 0.0f}, {3.0f, 0.0f})};
  const std::vector<PlanPoint> square{{-0.1f, -0.1f}, {0.1f, -0.1f}, {0.1f, 0.1f}, {-0.1f, 0.1f}};
  // These are wall numbers, one above the index in p.walls. Against the edge at x = 0.1 the last
  // two walls give cross products of 0.2 × 0.0004 = 0.00008 and 0.2 × 0.0006 = 0.00012, on either
  // side of a limit of 0.0001.
  EXPECT_EQ(junctionWalls(p, square), (std::vector<int32_t>{1, 2, 4, 5}));
  EXPECT_TRUE(junctionWalls(p, {}).empty());
}

std::vector<WallPieceRange> cornerRanges() {
  // Walls 1 and 2 meet at patch 4; wall 3 stands alone.
  return {{0, 132, 1, {2.0f, 0.0f}, {}},
          {132, 132, 2, {0.0f, 2.0f}, {}},
          {264, 132, 3, {8.0f, 8.0f}, {}},
          {396, 30, 4, {0.0f, 0.0f}, {1, 2}}};
}

Project cornerProject() {
  Project p;
  p.walls = {test::wall("a", {0.0f, 0.0f}, {4.0f, 0.0f}),
             test::wall("b", {0.0f, 0.0f}, {0.0f, 4.0f}),
             test::wall("c", {9.0f, 8.0f}, {7.0f, 8.0f})};
  return p;
}

// Writes levels straight into the map, keyed by wall identifier; operator[] creates the missing
// entries. The identifiers must match those of the project's walls, or the levels reach no wall.
WallFadeTracker trackerWith(std::initializer_list<std::pair<const char*, float>> levels) {
  WallFadeTracker t;
  for (const auto& [id, level] : levels) t.walls[id].level = level;
  return t;
}

TEST(WallFadeTable, PatchesFollowTheMostFadedWallTheyJoin) {
  struct Case {
    const char* name;
    float a, b, c;
    bool levelsShown;
    // Entry 0 belongs to no wall, 1 to 3 are walls a, b and c, and 4 is the patch, which takes the
    // larger level of walls 1 and 2: 0.8 out of 0.3 and 0.8.
    std::array<float, 5> table;
    bool active;
  };
  const Case cases[] = {
      {"corner of two fading walls", 0.3f, 0.8f, 0.0f, true, {0, 0.3f, 0.8f, 0, 0.8f}, true},
      {"lowered walls never fade", 0.3f, 0.8f, 1.0f, false, {0, 0, 0, 0, 0}, false},
      {"solid at the threshold", 0.00001f, 0.0f, 0.0f, true, {0, 0.00001f, 0, 0, 0.00001f}, false},
      {"just above the threshold", 0.0f, 0.0f, 0.00002f, true, {0, 0, 0, 0.00002f, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WallFadeTracker tracker = trackerWith({{"a", c.a}, {"b", c.b}, {"c", c.c}});
    const std::vector<WallPieceRange> ranges = cornerRanges();
    const WallFadeTable table = wallFadeTable(cornerProject(), tracker, c.levelsShown, ranges);
    for (size_t i = 0; i < c.table.size(); ++i) EXPECT_FLOAT_EQ(table.levels[i], c.table[i]) << i;
    // A level of exactly 0.00001 stays in the table but counts as solid; one wall above that limit
    // is enough to make the table active.
    EXPECT_EQ(table.active, c.active);
    for (const WallPieceRange& r : ranges)
      EXPECT_EQ(drawsFadingPiece(table, r), table.levels[r.wallNumber] > 0.00001f);
  }
}

TEST(WallFadeTable, WallsUnknownToTheTrackerAndTheLastNumber) {
  Project p;
  // With entry 0 unused, 511 walls reach up to number 511, held by the wall at index 510. The
  // others have no entry in the tracker and read as solid.
  p.walls.resize(511);
  for (size_t i = 0; i < p.walls.size(); ++i) p.walls[i].id = "w" + std::to_string(i);
  WallFadeTracker tracker = trackerWith({{"w510", 0.5f}});
  std::vector<WallPieceRange> ranges = {{0, 0, 511, {0.0f, 0.0f}, {}}};
  const WallFadeTable table = wallFadeTable(p, tracker, true, ranges);
  EXPECT_EQ(table.levels[0], 0.0f);
  EXPECT_EQ(table.levels[1], 0.0f);
  EXPECT_EQ(table.levels[511], 0.5f);
  EXPECT_TRUE(table.active);
  // A range without vertices is not drawn, however faded.
  EXPECT_FALSE(drawsFadingPiece(table, ranges[0]));
}

TEST(WallFadeAllowed, OnlyTheAutomaticFadeMode) {
  struct Case {
    const char* name;
    bool reveal, lower, cutaway, showWalls, slice, live, allowed;
  };
  // Every row after the first flips one input of it, so each condition is shown to block fading on
  // its own.
  const Case cases[] = {
      {"automatic fade", true, false, false, true, false, false, true},
      {"full height", false, false, false, true, false, false, false},
      {"automatic cutaway", true, true, false, true, false, false, false},
      {"all walls lowered", true, false, true, true, false, false, false},
      {"walls hidden", true, false, false, false, false, false, false},
      {"slice", true, false, false, true, true, false, false},
      {"live volume view", true, false, false, true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneMeshView view;
    view.revealInterior = c.reveal;
    view.lowerFrontWalls = c.lower;
    view.cutaway = c.cutaway;
    EXPECT_EQ(wallFadeAllowed(view, c.showWalls, c.slice, c.live), c.allowed);
  }
}

// Takes the order by value, so callers can sort the same start again for another yaw.
std::vector<int32_t> sorted(std::vector<int32_t> order, const std::vector<WallPieceRange>& ranges,
                            float yaw) {
  sortWallPieces(order, ranges, yaw);
  return order;
}

TEST(WallPieceOrder, BackToFrontThenByWallNumber) {
  std::vector<WallPieceRange> ranges = {{0, 1, 3, {5.0f, 0.0f}, {}},
                                        {0, 1, 1, {5.0f, 0.0f}, {}},
                                        {0, 1, 2, {-2.0f, 0.0f}, {}},
                                        {0, 1, 4, {1.0f, 0.0f}, {}}};
  // Camera toward +x: larger x is nearer the eye and is drawn later; equal x by wall number.
  EXPECT_EQ(sorted({0, 1, 2, 3}, ranges, 0.0f), (std::vector<int32_t>{2, 3, 1, 0}));
  // Camera toward -x: the depth order turns round, equal depths stay by wall number.
  EXPECT_EQ(sorted({0, 1, 2, 3}, ranges, 3.1415927f), (std::vector<int32_t>{1, 0, 3, 2}));
}

TEST(WallPieceOrder, EqualPiecesKeepTheirOrderAndNaNCentresStillSortTotally) {
  // A NaN compares false with everything, which would break the strict weak ordering that sorting
  // relies on. Treated as -inf, the NaN centres tie with range 3, and the wall numbers 2, 3 and 5
  // decide. 0.0 and -0.0 are equal too, so walls 1 and 6 also go by number.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<WallPieceRange> ranges = {
      {0, 1, 7, {1.0f, 0.0f}, {}}, {0, 1, 7, {1.0f, 5.0f}, {}}, {0, 1, 2, {nan, 0.0f}, {}},
      {0, 1, 5, {-inf, 0.0f}, {}}, {0, 1, 1, {0.0f, 0.0f}, {}}, {0, 1, 6, {-0.0f, 0.0f}, {}},
      {0, 1, 3, {nan, 1.0f}, {}},  {0, 1, 4, {inf, 0.0f}, {}},
  };
  // Ranges 0 and 1 are equal at yaw 0; so are the NaN centres (as far back as -inf) with -inf.
  std::vector<int32_t> order(ranges.size());
  std::iota(order.begin(), order.end(), 0);
  const std::vector<int32_t> once = sorted(order, ranges, 0.0f);
  EXPECT_EQ(once, (std::vector<int32_t>{2, 6, 3, 4, 5, 0, 1, 7}));
  EXPECT_EQ(sorted(once, ranges, 0.0f), once);
  // Any starting order that keeps 0 before 1 gives the same result.
  std::vector<int32_t> start = {7, 6, 5, 4, 3, 2, 0, 1};
  do {
    const auto zero = std::find(start.begin(), start.end(), 0);
    const auto one = std::find(start.begin(), start.end(), 1);
    if (zero > one) continue;
    ASSERT_EQ(sorted(start, ranges, 0.0f), once);
  } while (std::next_permutation(start.begin(), start.end()));
}

}  // namespace
}  // namespace pelk
