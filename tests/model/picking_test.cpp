/*
 * Checks plan picking: which opening or wall lies near a point, where a point snaps, whether a
 * wall blocks a line of sight, and which 3D points enclose a selection. Several tests share a wall
 * along the x axis and a door that refers to it by id, so expected positions can be read off
 * directly. Opening and wall picks return an index into the project's list, or -1 when nothing is
 * close enough.
 */
#include "model/picking.hpp"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <cmath>

#include "builders.hpp"

namespace pelk {
namespace {

Wall horizontalWall(float length, float thickness = 0.2f) {
  return test::wall("w", {0.0f, 0.0f}, {length, 0.0f}, {.thickness = thickness});
}

// The centre is a fraction of the wall's length while the width is a plain length: on a 4 m wall
// 0.5 puts the door from 1.55 to 2.45.
Opening door(bool open = true) {
  Opening opening;
  opening.id = "d";
  opening.wall = "w";
  opening.center = 0.5f;
  opening.width = 0.9f;
  opening.open = open;
  return opening;
}

void expectNear(PlanPoint actual, PlanPoint expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
}

TEST(OpeningLeaf, HingeSwingAndInset) {
  const Wall wall = horizontalWall(4.0f);
  struct Case {
    const char* name;
    Opening opening;
    float inset;
    PlanPoint hinge, tip;
  };
  Opening flipped = door();
  flipped.flip = true;
  Opening reversed = door();
  reversed.reverseSwing = true;
  Opening window = door();
  window.window = true;
  // The inset comes off both ends: 0.05 moves the hinge to 1.6 and leaves a leaf of 0.9 - 0.1 =
  // 0.8. An inset of 0.6 exceeds half the width, 0.45, and collapses the leaf to the middle
  // instead of turning it inside out. The window has its open flag set and still lies along the
  // wall.
  const Case cases[] = {
      {"open door stands to the left", door(), 0.0f, {1.55f, 0.0f}, {1.55f, 0.9f}},
      {"inset shortens the leaf", door(), 0.05f, {1.6f, 0.0f}, {1.6f, 0.8f}},
      {"flip hinges at the other jamb", flipped, 0.0f, {2.45f, 0.0f}, {2.45f, 0.9f}},
      {"reverse swing opens to the right", reversed, 0.0f, {1.55f, 0.0f}, {1.55f, -0.9f}},
      {"closed door lies along the wall", door(false), 0.0f, {1.55f, 0.0f}, {2.45f, 0.0f}},
      {"window lies along the wall", window, 0.0f, {1.55f, 0.0f}, {2.45f, 0.0f}},
      {"inset beyond half the width", door(), 0.6f, {2.0f, 0.0f}, {2.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DoorLeaf leaf = openingLeaf(wall, c.opening, c.inset);
    expectNear(leaf.hinge, c.hinge);
    expectNear(leaf.tip, c.tip);
  }
  const DoorLeaf degenerate = openingLeaf(horizontalWall(0.0f), door(), 0.0f);
  expectNear(degenerate.hinge, {0.0f, 0.0f});
  expectNear(degenerate.tip, {0.0f, 0.0f});
}

TEST(PickOpening, SpanWallFaceToleranceAndLeaf) {
  Project project;
  project.walls = {horizontalWall(4.0f)};
  project.openings = {door()};
  struct Case {
    const char* name;
    PlanPoint p;
    float tolerance;
    int32_t expected;
  };
  // The wall's face is at y -0.1, so the point at -0.15 misses by 0.05; it lies on the side away
  // from the open leaf, which keeps the leaf out of the result.
  const Case cases[] = {
      {"within the wall's half thickness", {2.0f, 0.05f}, 0.0f, 0},
      {"beyond the face without tolerance", {2.0f, -0.15f}, 0.0f, -1},
      {"beyond the face with tolerance", {2.0f, -0.15f}, 0.2f, 0},
      {"at the tip of the open leaf", {1.55f, 0.9f}, 0.0f, 0},
      {"beside the span on the wall", {3.0f, 0.0f}, 0.0f, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pickOpening(project, c.p, c.tolerance), c.expected);
  }
  // An opening whose wall id isn't found is skipped, even with a tolerance of 1.
  project.openings[0].wall = "missing";
  EXPECT_EQ(pickOpening(project, {2.0f, 0.0f}, 1.0f), -1);
}

TEST(PickOpening, NearestOfTwoWins) {
  Project project;
  project.walls = {horizontalWall(6.0f)};
  Opening left = door(false);
  left.center = 0.25f;
  Opening right = door(false);
  right.id = "d2";
  right.center = 0.75f;
  project.openings = {left, right};
  EXPECT_EQ(pickOpening(project, {4.6f, 0.0f}, 1.0f), 1);
  EXPECT_EQ(pickOpening(project, {1.0f, 0.0f}, 1.0f), 0);
}

TEST(NearestWall, StrictlyInsideTheRadiusAndTiesKeepTheFirst) {
  Project project;
  Wall a = horizontalWall(4.0f);
  Wall b = a;
  b.id = "twin";  // the same centre line
  Wall c;
  c.id = "c";
  c.a = {0.0f, 1.0f};
  c.b = {4.0f, 1.0f};
  project.walls = {a, b, c};
  // Distances run to the centre line, not the face. Walls 0 and 1 coincide, and the first keeps
  // the tie because a later wall has to be strictly nearer.
  EXPECT_EQ(nearestWall(project, {2.0f, 0.1f}, 0.25f), 0);
  EXPECT_EQ(nearestWall(project, {2.0f, 0.9f}, 0.25f), 2);
  EXPECT_EQ(nearestWall(project, {2.0f, 0.5f}, 0.25f), -1);
  EXPECT_EQ(nearestWall(project, {2.0f, 0.25f}, 0.25f), -1);  // exactly at the radius
}

TEST(SnapPlanPoint, GridWallPointsAndWallMode) {
  Project project;
  project.grid = 0.5f;
  Wall wall;
  wall.id = "w";
  wall.a = {0.0f, 0.0f};
  wall.b = {3.3f, 0.0f};  // end b lies off the grid
  project.walls = {wall};
  struct Case {
    const char* name;
    PlanPoint p;
    bool wallMode;
    PlanPoint expected;
  };
  // Rounding is done in grid steps: 1.26 / 0.5 = 2.52 goes to 3, or 1.5, and -0.25 / 0.5 = -0.5
  // goes to -1, or -0.5. Wall ends and points along the wall come before the grid when within 0.2;
  // in wall mode the off-grid end is passed over and 3.35 becomes 7 steps, or 3.5.
  const Case cases[] = {
      {"grid point, halves away from zero", {1.26f, 0.74f}, false, {1.5f, 0.5f}},
      {"negative halves", {-0.25f, -1.25f}, false, {-0.5f, -1.5f}},
      {"wall end", {3.35f, 0.1f}, false, {3.3f, 0.0f}},
      {"off-grid end skipped in wall mode", {3.35f, 0.1f}, true, {3.5f, 0.0f}},
      {"nearest point of the wall", {2.2f, 0.1f}, false, {2.2f, 0.0f}},
      {"wall mode has no segment point", {2.2f, 0.1f}, true, {2.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(snapPlanPoint(project, c.p, c.wallMode, 0.2f, nullptr), c.expected);
  }
  // The end being dragged is no snap target of its own.
  project.walls[0].b = {3.0f, 0.0f};
  // This is a copy, so the end is recognised by its coordinates. When it isn't passed, the end at
  // (3, 0) attracts the point from 0.42 away; when it is, (3.3, 0.3) falls to the grid at (3.5,
  // 0.5).
  const PlanPoint dragged = project.walls[0].b;
  expectNear(snapPlanPoint(project, {3.3f, 0.3f}, true, 0.6f, nullptr), {3.0f, 0.0f});
  expectNear(snapPlanPoint(project, {3.3f, 0.3f}, true, 0.6f, &dragged), {3.5f, 0.5f});
}

TEST(BlocksSightLine, CrossingHeightAndEndsOfTheRay) {
  Wall wall;
  wall.a = {5.0f, -1.0f};
  wall.b = {5.0f, 1.0f};
  wall.height = 2.5f;
  struct Case {
    const char* name;
    PlanPoint p;
    float azimuth, elevation, base;
    bool expected;
  };
  // The height at the crossing is base + distance * tan(elevation): over 5 m, a slope of 0.3
  // reaches 1.2 + 1.5 = 2.7 and clears the 2.5 m wall, while 0.1 reaches 1.7 and is blocked. A ray
  // starting on the wall isn't blocked by it.
  const Case cases[] = {
      {"level line under the top", {0, 0}, 0.0f, 0.0f, 1.5f, true},
      {"level line over the top", {0, 0}, 0.0f, 0.0f, 2.6f, false},
      {"rising over the top", {0, 0}, 0.0f, std::atan(0.3f), 1.2f, false},
      {"rising under the top", {0, 0}, 0.0f, std::atan(0.1f), 1.2f, true},
      {"looking away", {0, 0}, 3.14159265f, 0.0f, 1.0f, false},
      {"ray starts on the wall", {5, 0}, 0.0f, 0.0f, 1.0f, false},
      {"passes beside the wall", {0, 3}, 0.0f, 0.0f, 1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(blocksSightLine(wall, c.p, c.azimuth, c.elevation, c.base), c.expected);
  }
  Wall along;
  along.a = {1.0f, 0.0f};
  along.b = {3.0f, 0.0f};
  EXPECT_FALSE(blocksSightLine(along, {0, 0}, 0.0f, 0.0f, 0.0f));  // parallel: never crosses
}

TEST(SelectionPoints, EachKindEnclosedInItsOrder) {
  Project project;
  project.walls = {horizontalWall(4.0f)};
  project.openings = {door()};
  FurnitureObject table;
  table.id = "t";
  table.pos = {1.0f, 2.0f};
  table.size = {1.0f, 0.5f};
  table.elevation = 0.2f;
  table.height = 0.7f;
  project.furniture = {table};
  project.currentReceiver.position = {7.0f, 5.0f, 1.2f};
  PlanDimension dimension;
  dimension.id = "dim";
  dimension.a = {0.0f, 0.0f};
  dimension.b = {2.0f, 0.0f};
  dimension.offset = 0.5f;
  project.dimensions = {dimension};

  // The project is captured by reference, so the id given to the source at the end is seen by the
  // last call.
  const auto only = [&](const std::string& wanted) {
    return selectionPoints(project, [&](const std::string& id) { return id == wanted; });
  };
  EXPECT_EQ(only("w").size(), 8u + 10u);  // the wall, and its door through it
  const auto doorPoints = only("d");
  ASSERT_EQ(doorPoints.size(), 10u);
  // Plan y becomes z and height becomes y. The first two points are a bottom and a top, as the
  // table below shows with 0.2 and 0.2 + 0.7 = 0.9.
  EXPECT_FLOAT_EQ(doorPoints[0].x, 1.55f);
  EXPECT_FLOAT_EQ(doorPoints[0].z, 0.1f);  // half depth is the half thickness
  EXPECT_FLOAT_EQ(doorPoints[1].y, 2.05f);
  EXPECT_NEAR(doorPoints[9].z, 0.9f, 1e-6f);  // leaf tip

  const auto tablePoints = only("t");
  ASSERT_EQ(tablePoints.size(), 8u);
  EXPECT_FLOAT_EQ(tablePoints[0].y, 0.2f);
  EXPECT_FLOAT_EQ(tablePoints[1].y, 0.9f);

  const auto receiverPoints = only("receiver");
  ASSERT_EQ(receiverPoints.size(), 4u);
  EXPECT_FLOAT_EQ(receiverPoints[0].x, 6.85f);
  EXPECT_FLOAT_EQ(receiverPoints[1].y, 1.4f);

  const auto dimensionPoints = only("dim");
  ASSERT_EQ(dimensionPoints.size(), 8u);
  EXPECT_FLOAT_EQ(dimensionPoints[4].z, 0.5f);  // a + n offset, n to the left of a-b

  // The same identifier in two sets selects both.
  project.primarySource.id = "t";
  EXPECT_EQ(only("t").size(), 12u);
}

TEST(SmallVectorHelpers, RotateAndAdd) {
  const glm::vec2 turned = rotateVector({1.0f, 0.0f}, 90.0f);
  EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
  EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
  const glm::vec2 sum = addVec2({1.0f, 2.0f}, {0.5f, -3.0f});
  EXPECT_FLOAT_EQ(sum.x, 1.5f);
  EXPECT_FLOAT_EQ(sum.y, -1.0f);
}

}  // namespace
}  // namespace pelk
