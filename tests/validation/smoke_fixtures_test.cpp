/*
 * Goes through the fixture families by case number and checks that they suit comparisons: each
 * case validates and differs from the rest of its family, and pairs that differ in wall order give
 * equal power. The complex patterns are built on an apartment project, which the tests make once
 * and pass in.
 */
#include "validation/smoke_fixtures.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "files/builtin_projects.hpp"
#include "files/project_json.hpp"
#include "radio/ray_paths.hpp"
#include "studies/project_validation.hpp"

namespace pelk {
namespace {

// A fixture the editor would refuse, or two cases that are the same project, would make the
// parity steps compare less than they claim.
TEST(SmokeFixtures, EveryCaseIsAnAcceptedProjectOfItsOwn) {
  const Project apartment = apartmentSample();
  struct Family {
    const char* name;
    int count;
    std::function<Project(int)> make;
  };
  const Family families[] = {
      {"ordered transmission", kOrderedTransmissionCases, orderedTransmissionCase},
      {"complex patterns", kComplexPatternCases,
       [&](int k) { return complexPatternCase(apartment, k); }},
      {"coherent paths", kCoherentPathCases, coherentPathCase},
      {"RF clutter", kRfClutterCases, rfClutterCase},
      {"screens", kScreenCases, screenCase},
  };
  for (const Family& family : families) {
    SCOPED_TRACE(family.name);
    std::set<std::string> texts;
    for (int k = 0; k < family.count; ++k) {
      SCOPED_TRACE(k);
      const Project p = family.make(k);
      EXPECT_NO_THROW(validateProject(p));
      // The JSON text serves as the project's identity. The set drops repeats, so one duplicate
      // leaves it one short of the family's count.
      texts.insert(projectToJson(p));
    }
    EXPECT_EQ(int(texts.size()), family.count);
  }
}

// The polarised field meets the two walls in the order of the path, whatever the order they are
// stored in.
TEST(SmokeFixtures, StorageOrderOfTheWallsLeavesThePowerUnchanged) {
  for (const bool reflections : {false, true}) {
    SCOPED_TRACE(reflections);
    // Cases 0 and 1 hold one wall order without and with reflections; cases 2 and 3 are their
    // counterparts with the walls reversed.
    const Project stored = orderedTransmissionCase(reflections ? 1 : 0);
    const Project reversed = orderedTransmissionCase(reflections ? 3 : 2);
    // If both projects stored the walls in the same order, the equal powers below would show
    // nothing.
    ASSERT_EQ(reversed.walls.front().id, stored.walls.back().id);
    const float height = stored.currentReceiver.position.z;
    // The grid has 9 by 9 positions, with x from 0.5 to 9.3 and y from 0.3 to 7.5.
    for (float x = 0.5f; x < 10.0f; x += 1.1f)
      for (float y = 0.3f; y < 8.0f; y += 0.9f)
        EXPECT_FLOAT_EQ(receivedPower(stored, {x, y}, height),
                        receivedPower(reversed, {x, y}, height))
            << x << ", " << y;
  }
}

TEST(SmokeFixtures, LocalRegionHoldsTheLocalWallAndObjectOnly) {
  const Project apartment = apartmentSample();
  for (int k = 0; k < kComplexPatternCases; ++k) {
    SCOPED_TRACE(k);
    const Project p = complexPatternCase(apartment, k);
    ASSERT_EQ(p.emitterCount(), k < 2 ? 1 : 2);
    ASSERT_EQ(bool(p.primarySource.localRegion), k >= 4);
    // Cases 0 to 3 have no region to dereference, which the assertion above has already confirmed
    // as expected.
    if (!p.primarySource.localRegion) continue;
    EXPECT_EQ(p.primarySource.localRegion->walls, std::vector<std::string>{"local-pattern-wall"});
    EXPECT_EQ(p.primarySource.localRegion->furniture,
              std::vector<std::string>{"local-pattern-object"});
  }
}

}  // namespace
}  // namespace pelk
