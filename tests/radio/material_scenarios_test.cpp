/*
 * Checks the scenarios that show how far a wall's uncertain material can move the coverage.
 * materialUncertaintyScenarios turns one project into a list of jobs, the unchanged project first,
 * by varying either the material and thickness of a plain wall or the layer properties of a
 * built-up one. Coverage maps made from such projects are then merged by coverageEnvelope into the
 * lowest and highest level of each cell. The order of the jobs matters, since the tests find a
 * scenario by its index.
 */
#include "radio/material_scenarios.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "builders.hpp"
#include "files/project_json.hpp"
#include "message_of.hpp"
#include "studies/project_validation.hpp"

namespace pelk {
namespace {

// One flag per material, in the order of the material numbers: the third flag chooses concrete,
// which is material 2.
constexpr std::array<bool, 5> kDefaultPresets = {true, true, true, false, false};

Project oneWall(float thickness) {
  Project p;
  Wall w;
  w.id = "w";
  w.a = {2.0f, 0.0f};
  w.b = {2.0f, 5.0f};
  w.thickness = thickness;
  w.material = 1;
  p.walls = {w};
  return p;
}

// Adding layers changes how the wall is varied: its layer properties are scaled, and the material
// flags are not used.
Project layered(std::vector<WallLayer> layers) {
  Project p = oneWall(0.2f);
  p.walls[0].layers = std::move(layers);
  return p;
}

std::vector<std::string> labelsOf(const std::vector<ExplorationJob>& jobs) {
  std::vector<std::string> labels;
  for (const ExplorationJob& job : jobs) labels.push_back(job.label);
  return labels;
}

TEST(MaterialScenarios, BadRequestsAreRefusedWithTheirSentence) {
  Project screen = oneWall(0.18f);
  screen.walls[0].rfOpaqueScreen = true;
  // Valid as it stands, but the raised scenario is not: the contrast over air is 18 - 1 = 17, and
  // 1 + 1.2 x 17 = 21.4. That is the value written into "broken", so the expected sentence is the
  // one validation gives for the scaled layer.
  Project tooHigh = layered({test::layer(0.2f, 18.0f, 0.01f, 0.0f)});
  Project broken = tooHigh;
  broken.walls[0].layers[0].epsilon = 21.4f;
  struct Case {
    const char* name;
    Project project;
    int32_t wall;
    float variation;
    std::array<bool, 5> presets;
    std::string message;
  };
  // A bad wall index and a bad variation share one sentence. NaN must be caught too, although it
  // is neither below 0 nor above 0.4.
  const std::string range = "Select a wall and a variation between 0 and 40 percent";
  const Case cases[] = {
      {"variation 0.41", oneWall(0.18f), 0, 0.41f, kDefaultPresets, range},
      {"negative variation", oneWall(0.18f), 0, -0.01f, kDefaultPresets, range},
      {"variation not a number", oneWall(0.18f), 0, std::numeric_limits<float>::quiet_NaN(),
       kDefaultPresets, range},
      {"wall past the end", oneWall(0.18f), 1, 0.2f, kDefaultPresets, range},
      {"negative wall", oneWall(0.18f), -1, 0.2f, kDefaultPresets, range},
      {"an ideal screen", screen, 0, 0.2f, kDefaultPresets,
       "An ideal opaque screen has no uncertain dielectric properties"},
      {"no material chosen", oneWall(0.18f), 0, 0.2f, {}, "Choose at least one plausible material"},
      {"a layer pushed past its limit", tooHigh, 0, 0.2f, kDefaultPresets,
       messageOf([&] { validateProject(broken); })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty expected message would mean that nothing is refused, so this catches the case where
    // validation of "broken" unexpectedly succeeds.
    EXPECT_FALSE(c.message.empty());
    EXPECT_EQ(messageOf([&] { materialUncertaintyScenarios(c.project, c.wall, c.variation, c.presets); }),
              c.message);
  }
  // The upper limit of 0.4 is itself allowed: the original plus three materials at three
  // thicknesses makes 10 jobs.
  EXPECT_EQ(materialUncertaintyScenarios(oneWall(0.18f), 0, 0.4f, kDefaultPresets).size(), 10u);
}

TEST(MaterialScenarios, AHomogeneousWallTakesThreeThicknessesOfEachChosenMaterial) {
  const Project p = oneWall(0.18f);
  const std::vector<ExplorationJob> jobs = materialUncertaintyScenarios(p, 0, 0.2f, kDefaultPresets);
  EXPECT_EQ(labelsOf(jobs), (std::vector<std::string>{
                                "Original assumptions", "Plasterboard (approx.) / 0.144 m",
                                "Plasterboard (approx.) / 0.18 m", "Plasterboard (approx.) / 0.216 m",
                                "Brick (approx.) / 0.144 m", "Brick (approx.) / 0.18 m",
                                "Brick (approx.) / 0.216 m", "Concrete (approx.) / 0.144 m",
                                "Concrete (approx.) / 0.18 m", "Concrete (approx.) / 0.216 m"}));
  // The first job keeps the original material. After it the thicknesses change fastest, so job 7 =
  // 1 + 2 x 3 + 0 is the third chosen material at its smallest thickness.
  EXPECT_EQ(jobs[0].project.walls[0].material, 1);
  EXPECT_EQ(jobs[7].project.walls[0].material, 2);
  EXPECT_FLOAT_EQ(jobs[7].project.walls[0].thickness, 0.8f * 0.18f);
  EXPECT_EQ(jobs[9].project.walls[0].id, "w");

  // Five materials at three thicknesses, plus the original.
  EXPECT_EQ(materialUncertaintyScenarios(p, 0, 0.2f, {true, true, true, true, true}).size(), 16u);
  // A thin wall never gets thinner than 3 cm; with no variation the three are one.
  const std::vector<ExplorationJob> thin =
      materialUncertaintyScenarios(oneWall(0.035f), 0, 0.4f, {false, false, false, true, false});
  // The lower value would be 0.6 x 0.035 = 0.021 m and is raised to 0.03 m, while the upper one,
  // 1.4 x 0.035 = 0.049 m, is not affected.
  EXPECT_EQ(labelsOf(thin), (std::vector<std::string>{"Original assumptions",
                                                      "Glass (approx.) / 0.03 m",
                                                      "Glass (approx.) / 0.035 m",
                                                      "Glass (approx.) / 0.049 m"}));
  const std::vector<ExplorationJob> same =
      materialUncertaintyScenarios(p, 0, 0.0f, {false, false, false, false, true});
  // Equal scenarios are not merged: with no variation the list still holds three jobs after the
  // original, so the indices stay the same for any variation.
  EXPECT_EQ(same[1].label, same[3].label);
}

TEST(MaterialScenarios, ALayeredWallVariesContrastAndConductivityOfEveryLayer) {
  WallLayer directional = test::layer(0.05f, 3.0f, 0.01f, 0.0f);
  directional.epsilonX = 5.0f;
  const Project p = layered(
      {test::layer(0.1f, 4.0f, 0.02f, 1.0f), test::layer(0.05f, 1.0f, 0.0f, 0.0f), directional});
  // No material is chosen here, which a plain wall would refuse; a layered wall does not need one.
  const std::vector<ExplorationJob> jobs = materialUncertaintyScenarios(p, 0, 0.2f, {});
  EXPECT_EQ(labelsOf(jobs),
            (std::vector<std::string>{
                "Original assumptions", "Dielectric contrast x0.8 / conductivity x0.8",
                "Dielectric contrast x0.8 / conductivity x1", "Dielectric contrast x0.8 / conductivity x1.2",
                "Dielectric contrast x1 / conductivity x0.8", "Dielectric contrast x1 / conductivity x1",
                "Dielectric contrast x1 / conductivity x1.2", "Dielectric contrast x1.2 / conductivity x0.8",
                "Dielectric contrast x1.2 / conductivity x1", "Dielectric contrast x1.2 / conductivity x1.2"}));
  // Contrast is the outer loop and conductivity the inner one, so job 7 has contrast x1.2 and
  // conductivity x0.8.
  const Wall& w = jobs[7].project.walls[0];
  // Only the part above air is scaled: 1 + 1.2 x (4 - 1) = 4.6. Scaling epsilon itself would give
  // 4.8 and would turn air gaps into material.
  EXPECT_FLOAT_EQ(w.layers[0].epsilon, 4.6f);
  EXPECT_FLOAT_EQ(w.layers[0].sigma, 0.016f);
  // The Debye step follows the contrast factor, not the conductivity factor: 1.0 x 1.2.
  EXPECT_FLOAT_EQ(w.layers[0].debyeDelta, 1.2f);
  EXPECT_FLOAT_EQ(w.layers[0].thickness, 0.1f);
  EXPECT_EQ(w.layers[0].epsilonX, 0.0f);  // not directional: stays so
  EXPECT_FLOAT_EQ(w.layers[1].epsilon, 1.0f);  // an air gap stays air
  // A directional value is scaled like epsilon: 1 + 1.2 x (5 - 1) = 5.8.
  EXPECT_FLOAT_EQ(w.layers[2].epsilonX, 5.8f);
  EXPECT_EQ(w.material, 1);
  EXPECT_FLOAT_EQ(w.thickness, 0.2f);
}

// Maps built here share bounds and resolution, so two of them can differ only in their levels and
// in what the project itself brings along.
CoverageSnapshot mapOf(const Project& p, std::vector<float> dbm) {
  return makeCoverageSnapshot(projectToJson(p), p, {0.0f, 0.0f}, {10.0f, 10.0f}, std::move(dbm), "scenario");
}

TEST(MaterialScenarios, TheEnvelopeHoldsEachCellsRangeWhereEveryScenarioIsValid) {
  const Project p = oneWall(0.18f);
  std::vector<float> a(kSnapshotCells, -60.0f), b(kSnapshotCells, -70.0f), c(kSnapshotCells, -50.0f);
  b[5] = std::numeric_limits<float>::quiet_NaN();  // b cannot be read here
  c[6] = -80.0f;
  const CoverageSnapshot one = mapOf(p, a);
  // With a single map the range collapses: minimum and maximum are both that map, and its validity
  // is passed on unchanged.
  const CoverageEnvelope single = coverageEnvelope({one});
  EXPECT_EQ(single.minimumDbm, one.dbm);
  EXPECT_EQ(single.maximumDbm, one.dbm);
  EXPECT_EQ(single.valid, one.valid);

  const CoverageEnvelope e = coverageEnvelope({one, mapOf(p, b), mapOf(p, c)});
  EXPECT_EQ(e.minimumDbm[0], -70.0f);
  EXPECT_EQ(e.maximumDbm[0], -50.0f);
  EXPECT_FALSE(e.valid[5]);  // invalid in one scenario: invalid in the envelope
  EXPECT_EQ(e.minimumDbm[5], -60.0f);  // the missing level leaves the others' range
  EXPECT_EQ(e.maximumDbm[5], -50.0f);
  // The levels in this cell are -60, -70 and -80, so the minimum comes from the last map and must
  // not depend on the order of the list.
  EXPECT_EQ(e.minimumDbm[6], -80.0f);
  EXPECT_EQ(e.valid[0], one.valid[0]);

  Project higher = p;
  // The levels are the same as in the first map, so the receiver height alone causes the refusal.
  higher.currentReceiver.position.z = 2.0f;
  EXPECT_EQ(messageOf([&] { coverageEnvelope({one, mapOf(higher, a)}); }),
            "Comparison requires matching bounds, resolution and receiver height");
  // With no maps there is no range to report, so an empty list is an error rather than an empty
  // envelope.
  EXPECT_EQ(messageOf([] { coverageEnvelope({}); }), "No material scenarios");
}

}  // namespace
}  // namespace pelk
