#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "builders.hpp"
#include "model/project.hpp"
#include "test_pattern.hpp"

namespace pelk {
namespace {

// A 10 x 10 m plan cut by a wall along y = 5 with an open door (0.9 m wide at x = 5) and a
// closed one (at x = 2), three pieces of furniture and an emitter with a 0.5 m near zone.
Project furnishedProject() {
  Project p;
  p.walls = {test::wall("w", {0.0f, 5.0f}, {10.0f, 5.0f}, {.thickness = 0.2f, .height = 2.5f})};
  Opening open;
  open.id = "open";
  open.wall = "w";
  open.center = 0.5f;
  open.width = 0.9f;
  open.height = 2.05f;
  Opening closed = open;
  closed.id = "closed";
  closed.center = 0.2f;
  closed.open = false;
  p.openings = {open, closed};

  const FurnitureObject table = test::box("table", {7.0f, 1.0f}, {1.0f, 0.6f}, {.height = 0.75f});
  // Turned a quarter: 0.5 m wide along x, 2 m deep along y.
  FurnitureObject wardrobe = test::box("wardrobe", {2.0f, 1.0f}, {2.0f, 0.5f}, {.height = 2.0f});
  wardrobe.yaw = 90.0f;
  const FurnitureObject shelf =
      test::box("shelf", {5.0f, 8.0f}, {1.0f, 0.3f}, {.height = 0.5f, .elevation = 1.5f});
  p.furniture = {table, wardrobe, shelf};

  p.primarySource.pos = {8.0f, 7.0f};
  p.primarySource.height = 1.2f;
  p.primarySource.radiationPattern = testPattern();  // minimum distance 0.5 m
  return p;
}

TEST(AccessiblePoint, WallsOpeningsFurnitureAndEmitters) {
  const Project p = furnishedProject();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    PlanPoint point;
    float z;
    bool free;
  };
  const Case cases[] = {
      {"open room", {5.0f, 2.5f}, 1.2f, true},
      {"middle of the open door", {5.0f, 5.0f}, 1.0f, true},
      {"0.43 m from the door centre", {5.43f, 5.0f}, 1.0f, true},
      {"0.44 m from the door centre", {5.44f, 5.0f}, 1.0f, false},
      {"above the door, inside the wall", {5.0f, 5.0f}, 2.2f, false},
      {"above the wall", {3.0f, 5.0f}, 2.6f, true},
      {"closed door", {2.0f, 5.0f}, 1.0f, false},
      {"within 0.015 m of the face", {3.0f, 5.11f}, 1.0f, false},
      {"beyond the clearance", {3.0f, 5.12f}, 1.0f, true},
      {"in the table", {7.5f, 1.3f}, 0.5f, false},
      {"on the table's top face", {7.5f, 1.3f}, 0.75f, false},
      {"above the table", {7.5f, 1.3f}, 0.8f, true},
      {"in the turned wardrobe", {3.0f, 2.0f}, 1.0f, false},
      {"where the unturned wardrobe would be", {2.2f, 1.25f}, 1.0f, true},
      {"under the shelf", {5.5f, 8.1f}, 1.0f, true},
      {"in the shelf", {5.5f, 8.1f}, 1.7f, false},
      {"0.3 m from the emitter", {8.3f, 7.0f}, 1.2f, false},
      {"0.6 m from the emitter", {8.6f, 7.0f}, 1.2f, true},
      {"not a number", {nan, 2.0f}, 1.0f, false},
      {"infinite height", {5.0f, 2.5f}, std::numeric_limits<float>::infinity(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(p.isAccessiblePoint(c.point, c.z), c.free);
  }
}

TEST(AccessiblePoint, OnlyTheHostWallsOpenOpeningsLetThrough) {
  Project p = furnishedProject();
  p.openings.clear();
  EXPECT_FALSE(p.isAccessiblePoint({5.0f, 5.0f}, 1.0f));

  p = furnishedProject();
  p.openings[0].wall = "elsewhere";
  EXPECT_FALSE(p.isAccessiblePoint({5.0f, 5.0f}, 1.0f));

  // A second wall over the open door blocks on its own.
  p = furnishedProject();
  Wall cross;
  cross.id = "cross";
  cross.a = {5.0f, 4.0f};
  cross.b = {5.0f, 6.0f};
  p.walls.push_back(cross);
  EXPECT_FALSE(p.isAccessiblePoint({5.0f, 5.0f}, 1.0f));
}

TEST(AccessiblePoint, OnlyTransmittingEmittersKeepReceiversAway) {
  Project p = furnishedProject();
  p.primarySource.enabled = false;
  EXPECT_TRUE(p.isAccessiblePoint({8.3f, 7.0f}, 1.2f));

  // An extra emitter counts only while it takes part in the radio computation.
  p = furnishedProject();
  Source extra = p.primarySource;
  extra.id = "extra";
  extra.pos = {1.0f, 8.0f};
  p.extraSources = {extra};
  EXPECT_TRUE(p.isAccessiblePoint({1.3f, 8.0f}, 1.2f));
  p.emitterView = EmitterView::all;
  EXPECT_FALSE(p.isAccessiblePoint({1.3f, 8.0f}, 1.2f));

  // Inside a local region's box (bounds included) the region's model holds.
  p = furnishedProject();
  auto region = std::make_shared<HybridRegion>();
  region->low = {7.0, 6.0, 0.0};
  region->high = {9.0, 9.0, 2.0};
  p.primarySource.localRegion = region;
  EXPECT_FALSE(p.isAccessiblePoint({9.0f, 8.5f}, 2.0f));
  EXPECT_TRUE(p.isAccessiblePoint({9.1f, 8.5f}, 2.0f));

  p.hasEmitter = false;
  EXPECT_TRUE(p.isAccessiblePoint({8.3f, 7.0f}, 1.2f));
}

}  // namespace
}  // namespace pelk
