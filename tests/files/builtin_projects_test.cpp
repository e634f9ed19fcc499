/*
 * Checks the projects that come with the program: the apartment sample and the experiments
 * numbered 0 to 7. Each is built afresh and passed through the project validation, then particular
 * values are compared with what the sample is meant to show. The apartment also goes through the
 * plan analysis and a JSON round trip, so a change to its walls can fail here in several ways.
 */
#include "files/builtin_projects.hpp"

#include <gtest/gtest.h>

#include <set>

#include "files/project_json.hpp"
#include "model/plan_analysis.hpp"
#include "studies/project_validation.hpp"

namespace pelk {
namespace {

TEST(BuiltinProjects, ApartmentHasItsPlanAndFreshIdentifiers) {
  const Project a = apartmentSample();
  const Project b = apartmentSample();
  EXPECT_NO_THROW(validateProject(a));
  EXPECT_EQ(a.name, "Apartment study");
  ASSERT_EQ(a.walls.size(), 6u);
  ASSERT_EQ(a.openings.size(), 3u);
  ASSERT_EQ(a.furniture.size(), 4u);
  EXPECT_EQ(a.walls[5].a, PlanPoint(6.0f, 4.0f));
  EXPECT_EQ(a.walls[4].material, 0);
  EXPECT_EQ(a.walls[2].material, 2);
  // Identifiers differ from one call to the next, so the opening's wall is compared with the id of
  // a wall in the same project, not with a fixed text.
  EXPECT_EQ(a.openings[2].wall, a.walls[0].id);
  EXPECT_TRUE(a.openings[2].window);
  EXPECT_FALSE(a.openings[2].open);
  EXPECT_EQ(a.furniture[2].name, "Bed");
  EXPECT_EQ(a.furniture[2].height, 0.55f);

  // The set drops duplicates. Each project has 6 + 3 + 4 = 13 elements, so 26 ids remain only if
  // none repeats within a project or between the two.
  std::set<std::string> ids;
  for (const Project* p : {&a, &b}) {
    for (const Wall& w : p->walls) ids.insert(w.id);
    for (const Opening& o : p->openings) ids.insert(o.id);
    for (const FurnitureObject& f : p->furniture) ids.insert(f.id);
  }
  EXPECT_EQ(ids.size(), 26u);
  for (std::size_t i = 0; i < a.walls.size(); ++i) {
    EXPECT_EQ(a.walls[i].a, b.walls[i].a);
    EXPECT_EQ(a.walls[i].b, b.walls[i].b);
  }
  EXPECT_NO_THROW(projectFromJson(projectToJson(a)));
}

TEST(BuiltinProjects, ApartmentPlanHasThreeRooms) {
  // The partition at x = 6 and the half wall at y = 4 close three rooms inside the outer walls.
  const PlanGeometry plan = analyzePlan(apartmentSample());
  ASSERT_EQ(plan.rooms.size(), 3u);
  double area = 0.0;
  for (const PlanRoom& room : plan.rooms) area += room.area;
  EXPECT_GT(area, 70.0);  // 80 m2 less the wall footprints
  EXPECT_LT(area, 80.0);
  // Points are compared with each other, not with fixed room numbers, so the order in which rooms
  // are found does not matter.
  EXPECT_NE(plan.roomAt({3.0f, 4.0f}), plan.roomAt({8.0f, 2.0f}));
  EXPECT_NE(plan.roomAt({8.0f, 2.0f}), plan.roomAt({8.0f, 6.0f}));
  // Two unequal results could still include a point in no room, so this point must also give a
  // real index.
  EXPECT_GE(plan.roomAt({8.0f, 6.0f}), 0);
}

TEST(BuiltinProjects, ExperimentsAreValidAndShowTheirEffect) {
  // The trace adds the index to a failure message, since the same two checks run for all eight
  // experiments.
  for (int32_t index = 0; index <= 7; ++index) {
    SCOPED_TRACE(index);
    const Project p = experimentProject(index);
    EXPECT_NO_THROW(validateProject(p));
    EXPECT_EQ(p.emitterView, EmitterView::allWaves);
  }
  const Project layered = experimentProject(3);
  // The sum is compared exactly, without a tolerance, so new layer thicknesses must add up to 0.75
  // in float arithmetic too, and the wall's own thickness must change with them.
  float sum = 0.0f;
  for (const WallLayer& layer : layered.walls.at(0).layers) sum += layer.thickness;
  EXPECT_EQ(sum, 0.75f);
  EXPECT_EQ(layered.walls[0].thickness, 0.75f);

  const Project two = experimentProject(7);
  EXPECT_EQ(two.name, "Two emitters experiment");
  ASSERT_EQ(two.emitterCount(), 2);
  EXPECT_EQ(two.extraSources[0].name, "Emitter 2");
  EXPECT_EQ(two.extraSources[0].color, 3);
  EXPECT_NE(two.extraSources[0].id, two.primarySource.id);
  EXPECT_TRUE(two.walls.empty());

  const Project screen = experimentProject(4);
  EXPECT_TRUE(screen.walls.at(0).rfOpaqueScreen);
  EXPECT_EQ(screen.currentReceiver.position.z, 1.0f);
  const Project coherent = experimentProject(5);
  // Its fringes need the paths summed as phasors.
  EXPECT_TRUE(coherent.horizontalSurfaces && coherent.coherentPolarizedPaths());
  const Project local = experimentProject(6);
  EXPECT_EQ(local.primarySource.name, "Local field emitter");
  EXPECT_EQ(local.primarySource.frequency, 1.0f);
  // The first layer alone takes up the whole thickness of this wall. Reading it with at() makes an
  // empty list throw instead of reading out of bounds.
  EXPECT_EQ(local.walls.at(0).layers.at(0).thickness, local.walls[0].thickness);
  EXPECT_EQ(experimentProject(1).openings.at(0).width, 1.5f);
}

}  // namespace
}  // namespace pelk
