/*
 * Exercises the clipper from scaling a coordinate to integer clip units, through signed areas and
 * the three boolean operations, up to the nested union tree. Most results are checked by area,
 * which does not depend on the vertex a path starts from; where vertices matter, canonicalCycle
 * rotates the result first. The sign of an area carries the direction of a path, so the same check
 * tells an outline from a hole.
 */
#include "model/polygon_clipper.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "model/polygon_compare.hpp"

namespace pelk {
namespace {

// Corners run counter-clockwise with y up for a positive side, so signedArea is positive;
// reversed() gives the clockwise twin with the same corners.
ClipPath square(int64_t x0, int64_t y0, int64_t side) {
  return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
}

ClipPath reversed(ClipPath path) {
  std::reverse(path.begin(), path.end());
  return path;
}

// The sum keeps signs, so a clockwise hole subtracts itself from its outline and the total is the
// filled area.
double totalArea(const ClipPaths& paths) {
  double sum = 0.0;
  for (const ClipPath& p : paths) sum += signedArea(p);
  return sum;
}

TEST(PolygonClipper, ScalingRoundsHalvesAwayFromZero) {
  // 2.5 is exact in binary, so this is a true tie: rounding to even would give 2, and rounding up
  // would give -2 for the negative case below.
  EXPECT_EQ(toClipUnit(2.5, 1.0), 3);
  EXPECT_EQ(toClipUnit(-2.5, 1.0), -3);
  EXPECT_EQ(toClipUnit(1.234564, kPlanClipScale), 123456);
  EXPECT_EQ(toClipUnit(-0.1234567, kMaterialClipScale), -1234567);
  EXPECT_THROW(toClipUnit(std::numeric_limits<double>::quiet_NaN(), 1.0), std::invalid_argument);
  EXPECT_THROW(toClipUnit(std::numeric_limits<double>::infinity(), 1.0), std::invalid_argument);
  // Finite, but the scaled value is far outside int64_t, where a cast from double is undefined; it
  // has to be refused before the conversion.
  EXPECT_THROW(toClipUnit(1e300, kMaterialClipScale), std::invalid_argument);
}

TEST(PolygonClipper, SignedAreaIsPositiveCounterClockwise) {
  EXPECT_DOUBLE_EQ(signedArea(square(0, 0, 10)), 100.0);
  EXPECT_DOUBLE_EQ(signedArea(reversed(square(0, 0, 10))), -100.0);
}

TEST(PolygonClipper, BooleansOfTwoOverlappingSquares) {
  // 10 x 10 squares overlapping in a 5 x 10 band.
  const ClipPaths a = {square(0, 0, 10)};
  const ClipPaths b = {square(5, 0, 10)};

  // 100 + 100 less the shared 50 gives 150. The places where one square's edge runs into the
  // other's lie on straight lines, and the expected cycle below has no vertex there.
  const ClipPaths united = polygonUnion({a[0], b[0]});
  ASSERT_EQ(united.size(), 1u);
  EXPECT_DOUBLE_EQ(signedArea(united[0]), 150.0);
  const ClipPath expected = {{0, 0}, {15, 0}, {15, 10}, {0, 10}};
  EXPECT_EQ(canonicalCycle(united[0]), expected);

  EXPECT_DOUBLE_EQ(totalArea(polygonIntersection(a, b)), 50.0);
  // What is left of a is the strip from x = 0 to 5, a single 5 x 10 path.
  const ClipPaths left = polygonDifference(a, b);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_DOUBLE_EQ(signedArea(left[0]), 50.0);
}

TEST(PolygonClipper, NonZeroFillCancelsOppositeWindings) {
  // A clockwise path alone is filled, but over a counter-clockwise one the windings cancel:
  // callers make their subjects counter-clockwise first.
  const ClipPaths clockwise = polygonUnion({reversed(square(0, 0, 10))});
  ASSERT_EQ(clockwise.size(), 1u);
  EXPECT_DOUBLE_EQ(signedArea(clockwise[0]), 100.0);
  // The shared band has winding 1 - 1 = 0 and drops out, leaving a 5 x 10 strip on each side: 50 +
  // 50 = 100 instead of 150.
  EXPECT_DOUBLE_EQ(totalArea(polygonUnion({square(0, 0, 10), reversed(square(5, 0, 10))})),
                   100.0);
}

TEST(PolygonClipper, DifferenceLeavesAClockwiseHole) {
  const ClipPaths ring = polygonDifference({square(0, 0, 10)}, {square(3, 3, 4)});
  ASSERT_EQ(ring.size(), 2u);
  EXPECT_DOUBLE_EQ(totalArea(ring), 84.0);
  // The order of the two paths is not relied on; the sign picks the outline (100) and the 4 x 4
  // hole (-16).
  const bool firstOuter = signedArea(ring[0]) > 0.0;
  EXPECT_DOUBLE_EQ(signedArea(ring[firstOuter ? 0 : 1]), 100.0);
  EXPECT_DOUBLE_EQ(signedArea(ring[firstOuter ? 1 : 0]), -16.0);
}

TEST(PolygonClipper, RealPathsRoundTripAtSevenDecimals) {
  // Values such as 0.1 and 0.3 have no exact binary form, so corners are compared with a tolerance
  // after the trip through integer units.
  const RealPaths a = {{{0.0, 0.0}, {0.3, 0.0}, {0.3, 0.2}, {0.0, 0.2}}};
  const RealPaths b = {{{0.1, 0.1}, {0.5, 0.1}, {0.5, 0.5}, {0.1, 0.5}}};
  const RealPaths overlap = polygonIntersection(a, b, kMaterialClipScale);
  ASSERT_EQ(overlap.size(), 1u);
  ASSERT_EQ(overlap[0].size(), 4u);
  const RealPath cycle = canonicalCycle(overlap[0]);
  const glm::dvec2 expected[] = {{0.1, 0.1}, {0.3, 0.1}, {0.3, 0.2}, {0.1, 0.2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(cycle[i].x, expected[i].x, 1e-12);
    EXPECT_NEAR(cycle[i].y, expected[i].y, 1e-12);
  }
  EXPECT_EQ(polygonUnion(a, kMaterialClipScale).size(), 1u);
  // Both operands round to the same integers, so subtracting a path from itself leaves no slivers.
  EXPECT_TRUE(polygonDifference(a, a, kMaterialClipScale).empty());
}

TEST(PolygonClipper, UnionTreeNestsOutlinesHolesAndIslands) {
  // A ring (0..100 around a 20..80 hole) with an island 40..60 in the hole, and a separate
  // square.
  // The ring is four bars, so that its hole comes out of the union itself.
  ClipPaths subjects;
  subjects.push_back({{0, 0}, {100, 0}, {100, 20}, {0, 20}});
  subjects.push_back({{80, 0}, {100, 0}, {100, 100}, {80, 100}});
  subjects.push_back({{0, 80}, {100, 80}, {100, 100}, {0, 100}});
  subjects.push_back({{0, 0}, {20, 0}, {20, 100}, {0, 100}});
  subjects.push_back(square(40, 40, 20));
  subjects.push_back(square(200, 0, 10));

  const std::vector<ClipTreeNode> nodes = polygonUnionTree(subjects);
  // Ring outline, hole, island and separate square: there is no extra root node, and depth starts
  // at 1. The children are indices into this same vector.
  ASSERT_EQ(nodes.size(), 4u);
  int outers = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const ClipTreeNode& n = nodes[i];
    for (int32_t c : n.children) {
      ASSERT_GT(c, static_cast<int32_t>(i));  // pre-order: children after their parent
      EXPECT_EQ(nodes[c].depth, n.depth + 1);
    }
    if (n.depth == 1) {
      ++outers;
      EXPECT_GT(signedArea(n.contour), 0.0);
    }
  }
  EXPECT_EQ(outers, 2);
  // The ring's node holds the hole, which holds the island.
  const auto ringIt = std::find_if(nodes.begin(), nodes.end(), [](const ClipTreeNode& n) {
    // The separate square is also at depth 1 but has no children, so this condition can only match
    // the ring.
    return n.depth == 1 && !n.children.empty();
  });
  ASSERT_NE(ringIt, nodes.end());
  // A contour is the bare outline, 100 x 100; the hole is a node of its own and is not subtracted
  // here.
  EXPECT_DOUBLE_EQ(signedArea(ringIt->contour), 10000.0);
  ASSERT_EQ(ringIt->children.size(), 1u);
  const ClipTreeNode& hole = nodes[ringIt->children[0]];
  EXPECT_EQ(hole.depth, 2);
  // The hole is 60 x 60. The absolute value leaves the direction of nested contours open; only
  // depth 1 is checked for sign.
  EXPECT_DOUBLE_EQ(std::fabs(signedArea(hole.contour)), 3600.0);
  ASSERT_EQ(hole.children.size(), 1u);
  const ClipTreeNode& island = nodes[hole.children[0]];
  EXPECT_EQ(island.depth, 3);
  EXPECT_DOUBLE_EQ(std::fabs(signedArea(island.contour)), 400.0);
}

TEST(PolygonClipper, EmptyInputGivesEmptyResults) {
  EXPECT_TRUE(polygonUnion(ClipPaths{}).empty());
  EXPECT_TRUE(polygonUnionTree({}).empty());
  EXPECT_TRUE(polygonIntersection({square(0, 0, 1)}, {}).empty());
  EXPECT_TRUE(polygonUnion({{{0, 0}, {5, 5}}}).empty());  // a path of two points encloses nothing
}

}  // namespace
}  // namespace pelk
