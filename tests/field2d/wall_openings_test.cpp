/*
 * Checks how a wall's openings are turned into a layout, which the other functions then query for
 * the kind of wall at a point or for overlap with a box. Most tests build a project with one 4 m
 * wall, take its layout and compare distances along and up the wall with values worked out by
 * hand. Boundaries get the closest attention: touching does not count as overlap, and an opening's
 * upper end is not part of it. The spacing test needs no layout, just a wall and two grid steps.
 */
#include "field2d/wall_openings.hpp"

#include <gtest/gtest.h>

#include "model/project.hpp"

namespace pelk {
namespace {

Project wallWith(std::vector<Opening> openings) {
  Project p;
  Wall wall;
  wall.id = "w";
  wall.a = {1.0f, 2.0f};
  wall.b = {5.0f, 2.0f};  // 4 m along +x
  wall.thickness = 0.25f;  // exact in binary, so faces lie at y = 1.875 and 2.125
  wall.height = 2.5f;
  p.walls = {wall};
  // The ids follow list order. An opening that already names a wall keeps it, which lets a test
  // pass in one that belongs elsewhere.
  for (std::size_t i = 0; i < openings.size(); ++i) {
    openings[i].id = "o" + std::to_string(i);
    if (openings[i].wall.empty()) openings[i].wall = "w";
  }
  p.openings = std::move(openings);
  return p;
}

Opening opening(float center, float width, float bottom, float height, bool window, bool open) {
  Opening o;
  o.center = center;
  o.width = width;
  o.bottom = bottom;
  o.height = height;
  o.window = window;
  o.open = open;
  return o;
}

TEST(WallOpenings, CutsAlongAndUp) {
  const Project plain = wallWith({});
  const WallOpeningLayout bare = wallOpeningLayout(plain, plain.walls[0]);
  EXPECT_EQ(bare.cutsAlong, (std::vector<double>{0.0, 4.0}));
  EXPECT_EQ(bare.cutsUp, (std::vector<double>{0.0, 2.5}));
  EXPECT_EQ(bare.direction, glm::dvec2(1.0, 0.0));

  // This one belongs to another wall, so it must add neither an opening nor cuts: three openings
  // are expected from the four passed in.
  Opening elsewhere = opening(0.5f, 1.0f, 0.0f, 2.0f, false, true);
  elsewhere.wall = "other";
  // The centre is a fraction of the wall length and the width is in metres: 0.5 x 4 = 2.0, less
  // and plus 0.45, gives cuts at 1.55 and 2.45. The window would span 3.4 to 4.2 and is cut off at
  // 4.0.
  const Project p = wallWith({opening(0.5f, 0.9f, 0.0f, 2.05f, false, true),
                              opening(0.95f, 0.8f, 1.0f, 2.0f, true, false),  // past both ends
                              opening(0.25f, 1.1f, 0.0f, 2.05f, false, false), elsewhere});
  const WallOpeningLayout layout = wallOpeningLayout(p, p.walls[0]);
  ASSERT_EQ(layout.openings.size(), 3u);
  ASSERT_EQ(layout.cutsAlong.size(), 6u);
  EXPECT_NEAR(layout.cutsAlong[1], 0.45, 1e-6);
  EXPECT_NEAR(layout.cutsAlong[2], 1.55, 1e-6);  // shared by the door and its neighbour
  EXPECT_NEAR(layout.cutsAlong[3], 2.45, 1e-6);
  EXPECT_NEAR(layout.cutsAlong[4], 3.4, 1e-6);
  EXPECT_EQ(layout.cutsAlong[5], 4.0);
  EXPECT_EQ(layout.cutsUp.back(), 2.5);  // the window top is clamped to the wall
  EXPECT_EQ(layout.cutsUp.size(), 4u);   // 0, 1.0, 2.05, 2.5
}

TEST(WallOpenings, KindAtAPoint) {
  // The door covers 1.5 to 2.5 m along and 0.5 to 1.5 m up. The low edge counts as door, while the
  // high edge is already solid wall.
  const Project p = wallWith({opening(0.5f, 1.0f, 0.5f, 1.0f, false, false),
                              opening(0.125f, 0.5f, 1.0f, 1.0f, true, true),
                              opening(0.875f, 0.5f, 1.0f, 1.0f, true, false)});
  const WallOpeningLayout layout = wallOpeningLayout(p, p.walls[0]);
  struct Case {
    const char* name;
    double along, height;
    int kind;
  };
  const Case cases[] = {
      {"door centre", 2.0, 1.0, kClosedDoor},
      {"at the sill", 2.0, 0.5, kClosedDoor},
      {"at sill plus height", 2.0, 1.5, kSolidWall},
      {"at half width", 2.5, 1.0, kSolidWall},
      {"below the door", 2.0, 0.25, kSolidWall},
      {"open window", 0.5, 1.5, kOpenPassage},
      {"closed window", 3.5, 1.5, kClosedWindow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(openingKindAt(layout, c.along, c.height), c.kind);
  }
}

TEST(WallOpenings, OverlapTests) {
  // Inside this diamond x + y stays below 3 on the upper right. A box starting at (1.6, 1.6) sums
  // to 3.2 and misses, although it overlaps the diamond's bounding box; one at (1.4, 1.4) sums to
  // 2.8 and hits.
  const std::array<glm::dvec2, 4> diamond{glm::dvec2(1, 0), glm::dvec2(2, 1), glm::dvec2(1, 2),
                                          glm::dvec2(0, 1)};
  struct Case {
    const char* name;
    double lowX, lowY, highX, highY;
    bool overlaps;
  };
  const Case cases[] = {
      {"inside", 0.8, 0.8, 1.2, 1.2, true},
      {"containing", -5, -5, 5, 5, true},
      {"touching an axis", 2.0, 0.0, 3.0, 2.0, false},
      {"near the corner, outside the slanted edge", 1.6, 1.6, 2.0, 2.0, false},
      {"across the slanted edge", 1.4, 1.4, 2.0, 2.0, true},
      {"touching the slanted edge", 1.5, 1.5, 2.0, 2.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quadOverlapsBox(diamond, c.lowX, c.lowY, c.highX, c.highY), c.overlaps);
  }

  const Project p = wallWith({});
  const WallOpeningLayout layout = wallOpeningLayout(p, p.walls[0]);
  // The span is measured from the wall's start at x = 1, so 1.0 to 2.0 along means x from 2 to 3,
  // and 0.0 to 1.0 ends at x = 2, short of the box.
  EXPECT_TRUE(wallSpanOverlapsBox(layout, 1.0, 2.0, 2.5, 1.95, 2.6, 2.05));
  EXPECT_FALSE(wallSpanOverlapsBox(layout, 0.0, 1.0, 2.5, 1.95, 2.6, 2.05));
  EXPECT_FALSE(wallSpanOverlapsBox(layout, 1.0, 2.0, 2.5, 2.125, 2.6, 3.0));  // touches the face
  EXPECT_TRUE(wallSpanOverlapsBox(layout, 1.0, 2.0, 2.5, 2.12, 2.6, 3.0));
}

TEST(WallOpenings, NormalSpacing) {
  Wall along;
  along.a = {0.0f, 0.0f};
  along.b = {4.0f, 0.0f};
  EXPECT_DOUBLE_EQ(normalSpacing(along, 0.05, 0.02), 0.02);
  Wall diagonal;
  diagonal.b = {3.0f, 4.0f};
  // The wall runs along (0.6, 0.8), so its normal is (0.8, 0.6) in absolute terms, and each weight
  // goes with its own grid step: 0.08 + 0.12 = 0.2.
  EXPECT_DOUBLE_EQ(normalSpacing(diagonal, 0.1, 0.2), 0.8 * 0.1 + 0.6 * 0.2);
}

}  // namespace
}  // namespace pelk
