/*
 * Checks two tables of project edits against the radio map key. Edits in the physical table must
 * each change the key, and edits in the presentation table must leave it alone. Both are applied
 * to copies of one enriched sample project, whose contents give the edits something to act on. A
 * separate test confirms those preconditions, so a change to the sample shows up there by name.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "files/builtin_projects.hpp"
#include "radio/radio_map_key.hpp"
#include "validation/cache_test.hpp"

namespace pelk {
namespace {

// The apartment with the additions the edit tables need: wall 0 in two layers, a second emitter
// and a second receiver.
Project cacheFixture() {
  Project p = apartmentSample();
  // A reference into the project, so the layers assigned below land in the returned wall.
  Wall& w = p.walls.at(0);
  WallLayer outer;
  outer.thickness = 0.05f;
  outer.epsilon = 5.0f;
  outer.sigma = 0.02f;
  WallLayer rest = outer;
  // The second layer takes what is left, so the two add up to the wall: 0.05 and 0.15 for a wall
  // of 0.2. The wall must be thicker than 0.05 for the rest to be positive.
  rest.thickness = w.thickness - 0.05f;
  w.layers = {outer, rest};
  if (p.furniture.empty()) {
    FurnitureObject f;
    f.id = "test-furniture";
    f.size = {1.0f, 1.0f};
    p.furniture.push_back(f);
  }
  if (p.openings.empty()) {
    Opening door;
    door.id = "test-door";
    // Attached to wall 0, because the preconditions require the first opening not to belong to
    // wall 1 already.
    door.wall = w.id;
    p.openings.push_back(door);
  }
  // A copy of the primary source that differs only in identifier and position.
  Source second = p.primarySource;
  second.id = "test-source";
  second.pos = {8.0f, 2.0f};
  p.extraSources.push_back(second);
  Receiver other = p.currentReceiver;
  other.id = "test-receiver";
  other.position.x = 8.0f;
  other.position.y = 4.0f;
  p.extraReceivers.push_back(other);
  return p;
}

TEST(CacheEditTables, FixtureMeetsThePreconditions) {
  const Project p = cacheFixture();
  ASSERT_GE(p.walls.size(), 2u);
  ASSERT_GE(p.walls[0].layers.size(), 2u);
  ASSERT_FALSE(p.openings.empty());
  ASSERT_NE(p.openings[0].wall, p.walls[1].id);
  ASSERT_FALSE(p.furniture.empty());
  ASSERT_GE(p.emitterCount(), 2);
  ASSERT_GE(p.receiverCount(), 2);
  ASSERT_FALSE(p.primarySource.port.enabled);
  ASSERT_FALSE(p.currentReceiver.port.enabled);
  ASSERT_NE(p.activeEmitter, 1);
}

TEST(CacheEditTables, NamesAndOrder) {
  const auto physical = cache_test::physical();
  const auto presentation = cache_test::presentation();
  // The sizes are asserted first because the checks below index into the tables.
  ASSERT_EQ(physical.size(), 74u);
  ASSERT_EQ(presentation.size(), 20u);
  EXPECT_STREQ(physical.front().name, "wall position");
  EXPECT_STREQ(physical[23].name, "opening parent");
  EXPECT_STREQ(physical.back().name, "local region");
  EXPECT_STREQ(presentation.front().name, "project title");
  EXPECT_STREQ(presentation.back().name, "other receiver");
  // One set serves both tables, so a name used in each of them is reported as a duplicate too.
  std::set<std::string> names;
  for (const auto* table : {&physical, &presentation}) {
    for (const cache_test::Entry& e : *table) EXPECT_TRUE(names.insert(e.name).second) << e.name;
  }
}

TEST(CacheEditTables, PhysicalEditsChangeTheKey) {
  const Project fixture = cacheFixture();
  const RadioMapSettings settings;
  const std::string before = projectRadioMapKey(fixture, settings);
  std::set<std::string> keys;
  for (const cache_test::Entry& e : cache_test::physical()) {
    SCOPED_TRACE(e.name);
    // Each edit starts from a fresh copy; otherwise changes would pile up and an edit without
    // effect could go unnoticed.
    Project p = fixture;
    e.edit(p);
    const std::string after = projectRadioMapKey(p, settings);
    EXPECT_NE(after, before);
    EXPECT_TRUE(keys.insert(after).second);  // no two edits collide
  }
}

TEST(CacheEditTables, PresentationEditsKeepTheKey) {
  const Project fixture = cacheFixture();
  const RadioMapSettings settings;
  const std::string before = projectRadioMapKey(fixture, settings);
  for (const cache_test::Entry& e : cache_test::presentation()) {
    SCOPED_TRACE(e.name);
    Project p = fixture;
    e.edit(p);
    EXPECT_EQ(projectRadioMapKey(p, settings), before);
  }
}

}  // namespace
}  // namespace pelk
