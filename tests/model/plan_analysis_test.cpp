/*
 * Builds small wall plans and checks what analyzePlan derives from them: rooms with outline,
 * holes, area and label, and junction patches that fill the gaps where wall rectangles meet. Point
 * and wall queries on the result return room indices, with negative values for no single room. The
 * last tests cover wallGeometryHash and the cache built on it, which repeats the analysis when the
 * hash changes or nothing valid is stored.
 */
#include "model/plan_analysis.hpp"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "model/plan_math.hpp"
#include "model/polygon_compare.hpp"

namespace pelk {
namespace {

void addWall(Project& project, PlanPoint a, PlanPoint b, float thickness = 0.2f,
             float height = 2.7f) {
  Wall wall;
  // Ids follow the wall count, which keeps them distinct as long as walls are appended and not
  // removed; an empty id makes the analysis throw.
  wall.id = "w" + std::to_string(project.walls.size());
  wall.a = a;
  wall.b = b;
  wall.thickness = thickness;
  wall.height = height;
  project.walls.push_back(wall);
}

// Closed loop of walls through the corners, in order.
void addLoop(Project& project, std::vector<PlanPoint> corners, float thickness = 0.2f) {
  for (size_t i = 0; i < corners.size(); ++i)
    addWall(project, corners[i], corners[(i + 1) % corners.size()], thickness);
}

void addRectangle(Project& project, PlanPoint low, PlanPoint high, float thickness = 0.2f) {
  addLoop(project, {low, {high.x, low.y}, high, {low.x, high.y}}, thickness);
}

// Same closed polygon whatever its start vertex and direction.
bool samePolygon(std::vector<PlanPoint> actual, std::vector<PlanPoint> expected) {
  if (actual.size() != expected.size()) return false;
  // Different start vertices are evened out by canonicalCycle; direction isn't, so the reversed
  // polygon is tried too. Matching goes vertex by vertex, so an extra point on a straight edge
  // makes two polygons differ.
  actual = canonicalCycle(actual);
  const auto near = [&](const std::vector<PlanPoint>& candidate) {
    for (size_t i = 0; i < actual.size(); ++i)
      if (glm::distance(actual[i], candidate[i]) > 2e-5f) return false;
    return true;
  };
  return near(canonicalCycle(expected)) ||
         near(canonicalCycle(std::vector<PlanPoint>(expected.rbegin(), expected.rend())));
}

void expectSamePolygon(const std::vector<PlanPoint>& actual,
                       const std::vector<PlanPoint>& expected) {
  EXPECT_TRUE(samePolygon(actual, expected)) << "vertices: " << actual.size();
}

// Shoelace sum, positive for counter-clockwise order. For an empty polygon j wraps around but the
// loop body doesn't run, so the result is 0.
float polygonSignedArea(const std::vector<PlanPoint>& polygon) {
  float sum = 0.0f;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
    sum += polygon[j].x * polygon[i].y - polygon[i].x * polygon[j].y;
  return sum / 2.0f;
}

float distanceToOutline(const PlanRoom& room, PlanPoint p) {
  float nearest = 1e9f;
  for (size_t i = 0, j = room.outline.size() - 1; i < room.outline.size(); j = i++)
    nearest = std::min(nearest, distanceToSegment(p, room.outline[j], room.outline[i]));
  return nearest;
}

TEST(PlanAnalysis, ClosedRectangleGivesOneRoomAndFourCornerPatches) {
  Project project;
  addRectangle(project, {0.0f, 0.0f}, {4.0f, 3.0f});
  const PlanGeometry geometry = analyzePlan(project);

  ASSERT_EQ(geometry.rooms.size(), 1u);
  const PlanRoom& room = geometry.rooms[0];
  expectSamePolygon(room.outline, {{0.1f, 0.1f}, {3.9f, 0.1f}, {3.9f, 2.9f}, {0.1f, 2.9f}});
  EXPECT_TRUE(room.holes.empty());
  // Half a wall is lost on each side, leaving 3.8 * 2.8 = 10.64. The tolerance calls for more
  // precision than the float outline offers: computed from its rounded corners, the area would be
  // about 6e-7 off.
  EXPECT_NEAR(room.area, 10.64, 1e-9);
  EXPECT_TRUE(room.contains(room.label));
  // No point is farther than 1.4 from the walls of a room 2.8 deep, so the label must sit within
  // about 0.01 of the best clearance.
  EXPECT_GE(distanceToOutline(room, room.label), 1.39f);

  // Each patch fills the outer corner square that the two wall rectangles leave open.
  ASSERT_EQ(geometry.junctions.size(), 4u);
  const PlanPoint outerCorners[] = {{-0.1f, -0.1f}, {4.1f, -0.1f}, {4.1f, 3.1f}, {-0.1f, 3.1f}};
  for (const PlanPoint corner : outerCorners) {
    const auto patch = std::find_if(
        geometry.junctions.begin(), geometry.junctions.end(), [&](const PlanJunction& j) {
          return std::any_of(j.polygon.begin(), j.polygon.end(),
                             [&](PlanPoint v) { return glm::distance(v, corner) < 1e-6f; });
        });
    ASSERT_NE(patch, geometry.junctions.end()) << corner.x << ", " << corner.y;
    EXPECT_GT(polygonSignedArea(patch->polygon), 0.0f);
    EXPECT_FLOAT_EQ(patch->minHeight, 2.7f);
  }
  // At the origin the two wall ends give (0, ±0.1) and (±0.1, 0), and the outer faces meet at
  // (-0.1, -0.1). The inner square up to (0.1, 0.1) needs no patch, being covered by both walls.
  expectSamePolygon(geometry.junctions[0].polygon,
                    {{-0.1f, -0.1f}, {0.0f, -0.1f}, {0.1f, 0.0f}, {0.0f, 0.1f}, {-0.1f, 0.0f}});
}

TEST(PlanAnalysis, OpenedRectangleGivesNoRoom) {
  Project project;
  addWall(project, {0.0f, 0.0f}, {4.0f, 0.0f});
  addWall(project, {4.0f, 0.0f}, {4.0f, 3.0f});
  addWall(project, {4.0f, 3.0f}, {0.0f, 3.0f});
  addWall(project, {0.0f, 3.0f}, {0.0f, 0.5f});  // 0.4 m short of the first wall's face
  const PlanGeometry geometry = analyzePlan(project);
  // One gap joins inside and outside, and the two free ends get no patch, which leaves three
  // junctions.
  EXPECT_TRUE(geometry.rooms.empty());
  EXPECT_EQ(geometry.junctions.size(), 3u);
}

TEST(PlanAnalysis, TJunctionPatchCoversTheStemCorners) {
  Project project;
  addWall(project, {0.0f, 0.0f}, {2.0f, 0.0f});
  addWall(project, {2.0f, 0.0f}, {4.0f, 0.0f});
  addWall(project, {2.0f, 0.0f}, {2.0f, 2.0f}, 0.2f, 2.4f);
  const PlanGeometry geometry = analyzePlan(project);
  ASSERT_EQ(geometry.junctions.size(), 1u);
  const PlanJunction& patch = geometry.junctions[0];
  EXPECT_FLOAT_EQ(patch.minHeight, 2.4f);
  EXPECT_GT(polygonSignedArea(patch.polygon), 0.0f);
  // The through walls end in (2, ±0.1) and the stem in (1.9, 0) and (2.1, 0). The patch adds the
  // stem's corners at y -0.1; (2, -0.1) then lies on a straight edge and is no vertex.
  expectSamePolygon(patch.polygon,
                    {{1.9f, -0.1f}, {2.1f, -0.1f}, {2.1f, 0.0f}, {2.0f, 0.1f}, {1.9f, 0.0f}});
}

TEST(PlanAnalysis, WallEndsShareANodeOnlyWithinATenthOfAMillimetre) {
  struct Case {
    const char* name;
    float gap;
    size_t junctions;
  };
  const Case cases[] = {{"shared node", 0.00009f, 1}, {"two nodes", 0.0002f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project;
    addWall(project, {0.0f, 0.0f}, {2.0f, 0.0f});
    addWall(project, {2.0f + c.gap, 0.0f}, {2.0f, 2.0f});
    EXPECT_EQ(analyzePlan(project).junctions.size(), c.junctions);
  }
}

TEST(PlanAnalysis, IslandsAndNestedRoomsAreHoles) {
  Project project;
  addRectangle(project, {0.0f, 0.0f}, {8.0f, 8.0f});
  addRectangle(project, {3.0f, 3.0f}, {5.0f, 5.0f});  // a room within the room
  addWall(project, {6.0f, 1.0f}, {7.0f, 1.0f}, 1.0f);  // a free-standing 1 x 1 block
  const PlanGeometry geometry = analyzePlan(project);
  ASSERT_EQ(geometry.rooms.size(), 2u);

  // Rooms are looked up by a point inside them because their index depends on label order; the
  // asserts keep -1 from being used as an index.
  const int32_t inner = geometry.roomAt({4.0f, 4.0f});
  const int32_t outer = geometry.roomAt({1.0f, 1.0f});
  ASSERT_GE(inner, 0);
  ASSERT_GE(outer, 0);
  ASSERT_NE(inner, outer);
  const PlanRoom& big = geometry.rooms[outer];
  const PlanRoom& small = geometry.rooms[inner];

  ASSERT_EQ(big.holes.size(), 2u);
  // The inner ring counts up to its outer faces, 2.2 square, so the small room and its walls are
  // both taken out of the big one, along with the 1 x 1 block.
  EXPECT_NEAR(big.area, 7.8 * 7.8 - 2.2 * 2.2 - 1.0, 1e-6);
  expectSamePolygon(small.outline, {{3.1f, 3.1f}, {4.9f, 3.1f}, {4.9f, 4.9f}, {3.1f, 4.9f}});
  EXPECT_TRUE(small.holes.empty());
  EXPECT_NEAR(small.area, 1.8 * 1.8, 1e-6);

  const auto hasHole = [&](const std::vector<PlanPoint>& expected) {
    return std::any_of(big.holes.begin(), big.holes.end(),
                       [&](const auto& hole) { return samePolygon(hole, expected); });
  };
  EXPECT_TRUE(hasHole({{2.9f, 2.9f}, {5.1f, 2.9f}, {5.1f, 5.1f}, {2.9f, 5.1f}}));
  EXPECT_TRUE(hasHole({{6.0f, 0.5f}, {7.0f, 0.5f}, {7.0f, 1.5f}, {6.0f, 1.5f}}));

  // Inside the block, or in the wall ring, is in no room.
  EXPECT_EQ(geometry.roomAt({6.5f, 1.0f}), -1);
  EXPECT_EQ(geometry.roomAt({3.0f, 4.0f}), -1);
  EXPECT_TRUE(big.contains(big.label));
  EXPECT_TRUE(small.contains(small.label));
}

TEST(PlanAnalysis, TinyEnclosuresAreNotRooms) {
  struct Case {
    const char* name;
    float side;  // centre-line square, walls 0.05 m thick
    size_t rooms;
  };
  const Case cases[] = {{"0.07 m clear", 0.12f, 0}, {"0.25 m clear", 0.3f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project;
    addRectangle(project, {1.0f, 1.0f}, {1.0f + c.side, 1.0f + c.side}, 0.05f);
    EXPECT_EQ(analyzePlan(project).rooms.size(), c.rooms);
  }
}

TEST(PlanAnalysis, RoomsAreOrderedByLabelThenWallRoomProbesBothSides) {
  // Four rooms in a 2 x 2 block, walls added so that the union sees them in another order.
  Project project;
  addRectangle(project, {0.0f, 0.0f}, {8.0f, 6.0f});
  addWall(project, {0.0f, 3.0f}, {8.0f, 3.0f});
  addWall(project, {4.0f, 0.0f}, {4.0f, 6.0f});
  const PlanGeometry geometry = analyzePlan(project);
  ASSERT_EQ(geometry.rooms.size(), 4u);
  for (size_t i = 1; i < geometry.rooms.size(); ++i) {
    const PlanPoint a = geometry.rooms[i - 1].label;
    const PlanPoint b = geometry.rooms[i].label;
    EXPECT_TRUE(a.x < b.x || (a.x == b.x && a.y <= b.y));
  }
  EXPECT_LT(geometry.roomAt({1.0f, 1.0f}), 2);  // the left rooms come first
  EXPECT_LT(geometry.roomAt({1.0f, 5.0f}), 2);
  EXPECT_GE(geometry.roomAt({7.0f, 1.0f}), 2);

  Wall outer = project.walls[0];  // (0, 0) to (8, 0): probes at x 1.6 and 4 and 6.4
  // Cut to 3 m, the wall has its probes at 0.2, 0.5 and 0.8 of the length at x 0.6, 1.5 and 2.4,
  // all beside the lower left room; at full length it runs past two rooms.
  outer.b = {3.0f, 0.0f};
  EXPECT_EQ(geometry.wallRoom(outer), geometry.roomAt({1.0f, 1.0f}));
  // Here -2 says that the probes met more than one room, while -1 below says that they met none.
  EXPECT_EQ(geometry.wallRoom(project.walls[5]), -2);  // the middle wall (4, 0)-(4, 6)
  Wall far;
  far.a = {20.0f, 20.0f};
  far.b = {22.0f, 20.0f};
  EXPECT_EQ(geometry.wallRoom(far), -1);
  far.b = far.a;
  EXPECT_EQ(geometry.wallRoom(far), -1);
}

TEST(PlanAnalysis, NoWallsGiveAnEmptyGeometryAndInvalidProjectsThrow) {
  Project project;
  const PlanGeometry empty = analyzePlan(project);
  EXPECT_TRUE(empty.rooms.empty());
  EXPECT_TRUE(empty.junctions.empty());
  EXPECT_EQ(empty.roomAt({0.0f, 0.0f}), -1);

  addWall(project, {0.0f, 0.0f}, {4.0f, 0.0f});
  project.walls[0].id.clear();
  EXPECT_THROW(analyzePlan(project), std::runtime_error);
}

TEST(PlanAnalysis, RoomContainsFollowsTheEvenOddRule) {
  PlanRoom room;
  room.outline = {{0.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 4.0f}, {0.0f, 4.0f}};
  // The empty ring must be skipped without effect. For (1.5, 1.5) the outline and the hole each
  // count one crossing, and an even total means outside.
  room.holes = {{}, {{1.0f, 1.0f}, {2.0f, 1.0f}, {2.0f, 2.0f}, {1.0f, 2.0f}}};
  EXPECT_TRUE(room.contains({3.0f, 3.0f}));
  EXPECT_FALSE(room.contains({1.5f, 1.5f}));
  EXPECT_FALSE(room.contains({5.0f, 1.0f}));
  room.outline.resize(2);
  EXPECT_FALSE(room.contains({0.5f, 0.1f}));
}

TEST(WallGeometryHash, OnlyWallGeometryEntersTheHash) {
  Project project;
  addRectangle(project, {0.0f, 0.0f}, {4.0f, 3.0f});
  const uint64_t base = wallGeometryHash(project);

  Project other = project;
  // Material, id, layers and furniture don't shape the wall plan, so none of them may change the
  // hash. The layer's own thickness is not the wall's thickness.
  other.walls[1].material = 3;
  other.walls[1].id = "renamed";
  WallLayer layer;
  layer.thickness = 0.2f;
  layer.epsilon = 4.0f;
  other.walls[1].layers.push_back(layer);
  other.furniture.push_back({});
  EXPECT_EQ(wallGeometryHash(other), base);

  other = project;
  other.walls[2].height = 2.8f;
  EXPECT_NE(wallGeometryHash(other), base);
  other = project;
  other.walls[0].thickness = 0.25f;
  EXPECT_NE(wallGeometryHash(other), base);
  EXPECT_EQ(wallGeometryHash(Project{}), 0xcbf29ce484222325ull);
}

TEST(WallGeometryHash, CacheAnalysesOnlyWhenTheWallsChange) {
  Project project;
  addRectangle(project, {0.0f, 0.0f}, {4.0f, 3.0f});

  // Never computed, even though the stored hash already equals the project's.
  PlanGeometryCache cache;
  cache.wallHash = wallGeometryHash(project);
  EXPECT_EQ(refreshPlanGeometry(cache, project).rooms.size(), 1u);
  EXPECT_TRUE(cache.valid);

  // A marker in the cached result shows whether the analysis ran again.
  cache.geometry.rooms.clear();
  // Material isn't in the hash, so the emptied result comes back; the height change below alters
  // the hash and brings the room back.
  project.walls[0].material = 2;
  EXPECT_TRUE(refreshPlanGeometry(cache, project).rooms.empty());
  project.walls[0].height = 3.0f;
  EXPECT_EQ(refreshPlanGeometry(cache, project).rooms.size(), 1u);

  // A failed analysis leaves the cache as it was.
  const uint64_t before = cache.wallHash;
  // This thickness makes the analysis throw. The cache may take the new hash only after success:
  // were it kept here, the next refresh would accept the old rooms as valid for the changed walls.
  project.walls[0].thickness = 5.0f;
  EXPECT_THROW(refreshPlanGeometry(cache, project), std::runtime_error);
  EXPECT_EQ(cache.wallHash, before);
  EXPECT_EQ(cache.geometry.rooms.size(), 1u);
}

}  // namespace
}  // namespace pelk
