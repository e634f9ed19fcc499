/*
 * Builds the projects for radio profiling and checks their shape. The dense variants append equal
 * numbers of walls and furniture to the validation fixture, while the stress project holds just
 * two walls. Each project built here must also pass validateProject, so the generated geometry has
 * to stay within the rules for projects.
 */
#include "validation/radio_profile.hpp"

#include <gtest/gtest.h>

#include "studies/project_validation.hpp"
#include "validation/fixture_project.hpp"

namespace pelk {
namespace {

TEST(RadioProfileProjects, DenseBenchmarkVariantsAddRowsOfThinWallsAndFurniture) {
  const Project fixture = validationFixtureProject();
  struct Case {
    int variant;
    std::size_t added;
    bool reflections, coherent, screen;
    EmitterView emitterView;
  };
  const Case cases[] = {{0, 88, false, false, false, EmitterView::activeOnly},
                        {1, 40, true, false, false, EmitterView::activeOnly},
                        {2, 40, true, true, true, EmitterView::all}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    const Project p = radioProfileDenseProject(c.variant);
    // These assertions guard the indexing below: the added elements follow the fixture's own, so
    // element 11 sits at the fixture's size + 11.
    ASSERT_EQ(p.walls.size(), fixture.walls.size() + c.added);
    ASSERT_EQ(p.furniture.size(), fixture.furniture.size() + c.added);
    EXPECT_EQ(p.reflections, c.reflections);
    // Reflections and horizontal surfaces switch together, so one expected flag serves both.
    EXPECT_EQ(p.horizontalSurfaces, c.reflections);
    EXPECT_EQ(p.coherentPaths && p.polarizedAntennas, c.coherent);
    EXPECT_EQ(p.walls[2].rfOpaqueScreen, c.screen);
    EXPECT_EQ(p.emitterView, c.emitterView);
    // Element 11 of the rows: column 3, row 1.
    const Wall& wall = p.walls[fixture.walls.size() + 11];
    EXPECT_EQ(wall.id, "benchmark-wall-11");
    // Eight elements make a row, as 11 = 1 * 8 + 3, so this wall starts at x = 3.75 and y = 0.92.
    EXPECT_FLOAT_EQ(wall.a.x, 3.0f * 1.15f + 0.3f);
    EXPECT_FLOAT_EQ(wall.a.y, 0.62f + 0.3f);
    EXPECT_FLOAT_EQ(wall.height, 3.0f * 0.3f + 1.5f);
    EXPECT_EQ(wall.material, 1);
    const FurnitureObject& object = p.furniture[fixture.furniture.size() + 11];
    EXPECT_EQ(object.id, "benchmark-furniture-11");
    EXPECT_FLOAT_EQ(object.pos.y, wall.a.y + 0.2f);
    // 19 * 11 is 209, which is below 360, so the remainder leaves it unchanged here.
    EXPECT_FLOAT_EQ(object.yaw, float(19 * 11 % 360));
    EXPECT_NO_THROW(validateProject(p));
  }
}

TEST(RadioProfileProjects, StressProjectHasOnlyTheTwoWallsAtTheOrigin) {
  const Project p = radioProfileStressProject();
  ASSERT_EQ(p.walls.size(), 2u);
  EXPECT_EQ(p.walls[0].id, "south");
  EXPECT_EQ(p.walls[0].b, PlanPoint(12.0f, 0.0f));
  EXPECT_EQ(p.walls[1].id, "west");
  EXPECT_EQ(p.walls[1].b, PlanPoint(0.0f, 8.0f));
  EXPECT_FALSE(p.reflections);
  EXPECT_FLOAT_EQ(p.primarySource.height, 1.1f);
  EXPECT_NO_THROW(validateProject(p));
}

}  // namespace
}  // namespace pelk
