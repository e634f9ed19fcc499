/*
 * Checks which parts of a project fall inside a box cropped for a pulse study, and what happens
 * when the box cuts one. The same box is tried with clipping allowed, where cut parts are
 * reported, and forbidden, where they raise an error. Walls and objects share one message, while
 * floors and ceilings have their own.
 */
#include "studies/pulse_domain.hpp"

#include <gtest/gtest.h>

#include "builders.hpp"
#include "message_of.hpp"

namespace pelk {
namespace {

constexpr const char* kCrosses =
    "A structure crosses the pulse comparison domain; enlarge the initial study. Observation time "
    "can assess this fixed crop, but cannot validate its boundaries.";
constexpr const char* kSurface =
    "A floor or ceiling crosses the pulse domain; use an enclosed study or compare observation "
    "time on the unchanged crop.";

// A low wall along x, a diagonal wall and a cabinet beside the first wall.
Project plan() {
  // The cabinet fills x 1 to 1.5, y 1 to 1.4 and z 0.1 to 0.9, since its position is the lower
  // corner and its height starts at the elevation. The boxes in the tests are placed against these
  // numbers.
  Project p;
  p.walls = {test::wall("low", {0.0f, 0.0f}, {4.0f, 0.0f}, {.height = 1.0f}),
             test::wall("diagonal", {-1.0f, -1.0f}, {-5.0f, -5.0f}, {.height = 2.5f})};
  FurnitureObject cabinet;
  cabinet.id = "cabinet";
  cabinet.pos = {1.0f, 1.0f};
  cabinet.size = {0.5f, 0.4f};
  cabinet.height = 0.8f;
  cabinet.elevation = 0.1f;
  p.furniture = {cabinet};
  return p;
}

TEST(PulseDomain, StructuresAreListedInsideAndRefusedOrClippedAcrossTheBox) {
  struct Case {
    const char* name;
    glm::dvec3 low, high;
    const char* structures;
    std::vector<std::string> clipped;  // with clipping allowed
    bool crosses;
  };
  // A clipped part stays in the structure list, so that list alone does not show a cut. Walls come
  // before objects in both results. Contact counts differently by side: a box starting at z = 1.0,
  // the top of the low wall, does not meet it, while one starting at z = 0, level with its foot,
  // cuts it.
  const Case cases[] = {
      {"empty corner", {2.0, 2.0, 0.5}, {3.0, 3.0, 1.5}, "", {}, false},
      // The diagonal wall's bounding box reaches here, its strip does not.
      {"beside the diagonal", {-4.0, -1.0, 0.5}, {-3.0, -0.2, 1.5}, "", {}, false},
      {"cabinet inside", {0.5, 0.5, 0.0}, {2.0, 2.0, 1.5}, "object:cabinet;", {}, false},
      {"cabinet cut", {1.2, 0.5, 0.0}, {2.0, 2.0, 1.5}, "object:cabinet;", {"object:cabinet"},
       true},
      // A wall starts at height 0: it is inside only when the box reaches below it.
      {"low wall from below", {-0.5, -0.5, -0.1}, {4.5, 0.5, 1.1}, "wall:low;", {}, false},
      {"low wall on the floor", {-0.5, -0.5, 0.0}, {4.5, 0.5, 1.1}, "wall:low;", {"wall:low"},
       true},
      {"above the low wall", {0.5, -0.5, 1.0}, {3.0, 0.5, 2.0}, "", {}, false},
      {"both cut", {0.5, -0.5, 0.2}, {1.4, 1.2, 0.6}, "wall:low;object:cabinet;",
       {"wall:low", "object:cabinet"}, true},
  };
  const Project p = plan();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PulseDomainStructures clipped = pulseDomainStructures(p, c.low, c.high, true);
    EXPECT_EQ(clipped.structures, c.structures);
    EXPECT_EQ(clipped.clipped, c.clipped);
    // Forbidding clipping may change the outcome only where something is cut; otherwise both modes
    // have to list the same structures.
    if (c.crosses) {
      EXPECT_EQ(messageOf([&] { pulseDomainStructures(p, c.low, c.high, false); }), kCrosses);
    } else {
      const PulseDomainStructures whole = pulseDomainStructures(p, c.low, c.high, false);
      EXPECT_EQ(whole.structures, c.structures);
      EXPECT_TRUE(whole.clipped.empty());
    }
  }
}

TEST(PulseDomain, AnObjectOutsideTheFieldAndFloorsOutsideTheirRectangleAreIgnored) {
  Project p = plan();
  p.furniture[0].fieldEnabled = false;
  p.horizontalSurfaces = true;
  p.surfaceMin = {0.0f, 0.0f};
  p.surfaceMax = {5.0f, 5.0f};
  p.surfaceHeight = 2.5f;
  // The box would hold the whole cabinet, so the empty list comes from the disabled field. It
  // starts at z = 0.1 because the floor is now on, and a box from z = 0 would be refused for
  // touching it.
  EXPECT_EQ(pulseDomainStructures(p, {0.5, 0.5, 0.1}, {2.0, 2.0, 1.5}, false).structures, "");
  struct Case {
    const char* name;
    glm::dvec3 low, high;
    std::vector<std::string> clipped;
  };
  // x and y from 2 to 3 keep clear of the walls and the cabinet, so only the planes at 0 and 2.5
  // can be cut. Touching one is enough: the first box starts exactly on the floor and the second
  // ends exactly at the ceiling.
  const Case cases[] = {
      {"floor", {2.0, 2.0, 0.0}, {3.0, 3.0, 1.5}, {"floor"}},
      {"ceiling", {2.0, 2.0, 1.5}, {3.0, 3.0, 2.5}, {"ceiling"}},
      {"both", {2.0, 2.0, -0.5}, {3.0, 3.0, 3.0}, {"floor", "ceiling"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pulseDomainStructures(p, c.low, c.high, true).clipped, c.clipped);
    EXPECT_EQ(messageOf([&] { pulseDomainStructures(p, c.low, c.high, false); }), kSurface);
  }
  // Beside the surfaces' rectangle the floor plane is not there.
  EXPECT_TRUE(pulseDomainStructures(p, {5.0, 2.0, -0.5}, {6.0, 3.0, 3.0}, false).clipped.empty());
}

}  // namespace
}  // namespace pelk
