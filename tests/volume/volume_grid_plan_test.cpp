/*
 * Checks how study settings become a grid plan, and how a plan is varied to test a result. The
 * first half compares planned cells, spacing, absorber width and memory estimates with worked
 * figures, then makes a grid from the plan to check its time step. The second half enlarges,
 * thickens or expands a region and plans the new settings again, since the variations return
 * settings and not plans. Refusals are compared by their full text.
 */
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>

#include "message_of.hpp"
#include "volume/volume_grid.hpp"
#include "volume/volume_grid_budget.hpp"
#include "volume/volume_study_settings.hpp"
#include "volume_engine/cpu_engine.hpp"

namespace pelk {
namespace {

TEST(VolumeGridPlan, WorkedCasesGiveCellsSpacingTimeStepAndAbsorber) {
  struct Case {
    const char* name;
    int32_t resolution;
    float span;
    glm::vec3 proportions;
    bool extendedAbsorber;
    int32_t fixedAbsorberCells;
    // An axis gets its share of the long side's intervals, rounded, plus one: 95 x 0.25 = 23.75
    // gives 24 intervals and 25 cells. The automatic absorber is an eighth of the shortest axis,
    // rounded up.
    std::array<int32_t, 3> cells;
    double spacing;  // m
    double dt;       // ns: 0.95 spacing / (sqrt(3) c), 0.95 of the 3D Courant limit
    int32_t absorberCells;
  };
  const Case cases[] = {
      // 47.5 and 23.75 cell intervals round away from zero; ceil(25 / 8) absorber cells.
      {"halves and quarters", 96, 0.4f, {1.0f, 0.5f, 0.25f}, false, 0, {96, 49, 25}, 0.4 / 95,
       0.00770333, 4},
      {"smallest cube", 16, 0.4f, {1.0f, 1.0f, 1.0f}, false, 0, {16, 16, 16}, 0.4 / 15,
       0.0487878, 2},
      {"a tenth high", 200, 1.0f, {1.0f, 1.0f, 0.1f}, false, 0, {200, 200, 21}, 1.0 / 199,
       0.00919368, 3},
      {"extended absorber", 96, 0.4f, {1.0f, 1.0f, 1.0f}, true, 0, {96, 96, 96}, 0.4 / 95,
       0.00770333, 24},
      {"fixed absorber wins", 129, 3.0f, {1.0f, 1.0f, 1.0f}, true, 48, {129, 129, 129},
       3.0 / 128, 0.0428799, 48},
      {"long side along y", 64, 2.0f, {0.5f, 1.0f, 0.5f}, false, 0, {33, 64, 33}, 2.0 / 63,
       0.0580807, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VolumeStudySettings s;
    s.resolution = c.resolution;
    s.span = c.span;
    s.proportions = c.proportions;
    s.extendedAbsorber = c.extendedAbsorber;
    s.fixedAbsorberCells = c.fixedAbsorberCells;
    const VolumeGridPlan plan = planVolumeGrid(s);
    uint64_t points = 1;
    for (int a = 0; a < 3; ++a) {
      EXPECT_EQ(plan.cells[a], c.cells[a]);
      // The extent follows the rounded cell count, not the requested proportion: a quarter of 0.4
      // m becomes 24 intervals of 4.21 mm, about 0.101 m.
      EXPECT_FLOAT_EQ(plan.extents[a], float(c.cells[a] - 1) * plan.spacing);
      points *= uint64_t(c.cells[a]);
    }
    EXPECT_NEAR(plan.spacing, c.spacing, 1e-7 * c.spacing);
    EXPECT_EQ(plan.absorberCells, c.absorberCells);
    EXPECT_EQ(plan.points, points);
    EXPECT_EQ(plan.gpuBytes, 96 * points);
    VolumeGrid grid = makeVolumeGrid(
        {plan.cells[0], plan.cells[1], plan.cells[2]}, {plan.spacing, plan.spacing, plan.spacing},
        1.0f, false, plan.absorberCells);
    EXPECT_NEAR(grid.dt, c.dt, 1e-5 * c.dt);
    // The estimate holds one list of cell records beside the CPU engine's field with the
    // convolutional absorber: a study's set-up from the grid whole, more than the build holds.
    grid.cpml = true;
    EXPECT_EQ(plan.hostBytes, kWorkingBytesPerGridPoint * points);
    // A lower bound beside the exact figure above: if a cell record or the engine's field grows,
    // this fails until the bytes per point are raised too.
    EXPECT_GE(plan.hostBytes, sizeof(VolumeCellMaterial) * points + volumeCpuEngineBytes(grid));
  }
}

// A row starts from the default settings and changes only what it names, so the sentence can be
// traced to that change. For the sixteenth at 200 points, 199 / 16 rounds to 12 intervals, or 13
// cells. The advised 241 points have 240 intervals, a sixteenth of which is 15, or 16 cells.
TEST(VolumeGridPlan, RefusalsTellWhatToChange) {
  struct Case {
    const char* name;
    VolumeStudySettings settings;
    std::string message;
  };
  auto with = [](auto change) {
    VolumeStudySettings s;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"resolution 15", with([](auto& s) { s.resolution = 15; }),
       "Choose a region up to 100 m and a grid resolution between 16 and 512."},
      {"span 101 m", with([](auto& s) { s.span = 101.0f; }),
       "Choose a region up to 100 m and a grid resolution between 16 and 512."},
      {"all halves", with([](auto& s) { s.proportions = {0.5f, 0.5f, 0.5f}; }),
       "Keep one region dimension at its full size."},
      {"a thirty-second", with([](auto& s) { s.proportions = {1.0f, 1.0f, 1.0f / 32.0f}; }),
       "Each region dimension must be between one sixteenth and the full region size."},
      {"a sixteenth at 200",
       with([](auto& s) {
         s.resolution = 200;
         s.proportions = {1.0f, 1.0f, 0.0625f};
       }),
       "This region dimension needs Grid resolution of at least 241. Increase it or widen the "
       "region."},
      {"too many points", with([](auto& s) { s.resolution = 512; }),
       "This region contains too many grid points. Reduce Grid resolution or shorten one region "
       "dimension."},
      {"extended absorber on 16 cells",
       with([](auto& s) {
         s.resolution = 16;
         s.extendedAbsorber = true;
       }),
       "The absorbing border leaves too little usable space. Increase the shortest region "
       "dimension or reduce the border width."},
      {"fixed 7 cells on 16",
       with([](auto& s) {
         // Seven absorber cells at both ends of 16 would leave two cells between them.
         s.resolution = 16;
         s.fixedAbsorberCells = 7;
       }),
       "The absorbing border leaves too little usable space. Increase the shortest region "
       "dimension or reduce the border width."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      planVolumeGrid(c.settings);
      // Reached only when the plan was accepted; the failure is not fatal, so the remaining rows
      // still run.
      ADD_FAILURE() << "planned";
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

// The span stays at its default, so the resolution alone sets the spacing in the rows built with
// this.
VolumeStudySettings settingsOf(int32_t resolution, glm::vec3 proportions, int32_t fixedAbsorber) {
  VolumeStudySettings s;
  s.resolution = resolution;
  s.proportions = proportions;
  s.fixedAbsorberCells = fixedAbsorber;
  return s;
}

// Enlarging adds 16 clear cells on each side and holds the absorber at its planned width. The flat
// box goes from 25 to 57 cells on its short axis, where the automatic rule would give 8 absorber
// cells, yet 4 are expected. Thickening adds 8 absorber cells per side and the same 8 cells of
// box, so the interior stays: 96 - 2 x 12 = 72 before and 112 - 2 x 20 = 72 after.
TEST(VolumeGridVariations, GrowTheBoxAtTheSameSpacing) {
  struct Case {
    const char* name;
    VolumeStudySettings settings;
    int variation;  // 0 enlarge the boundary, 1 thicken the absorber, 2 expand by 1.25
    int32_t resolution;
    int32_t addedCells;     // on every axis
    int32_t absorberCells;  // of the new plan
  };
  const Case cases[] = {
      {"enlarge to the 512 limit", settingsOf(480, {1.0f, 0.25f, 0.25f}, 0), 0, 512, 32, 16},
      {"enlarge a flat box", settingsOf(96, {1.0f, 1.0f, 0.25f}, 0), 0, 128, 32, 4},
      {"thicken the automatic absorber", settingsOf(96, {1.0f, 1.0f, 1.0f}, 0), 1, 112, 16, 20},
      {"thicken 40 to 48", settingsOf(96, {1.0f, 1.0f, 1.0f}, 40), 1, 112, 16, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VolumeGridPlan before = planVolumeGrid(c.settings);
    const VolumeStudySettings out =
        c.variation == 0 ? enlargeVolumeBoundary(c.settings) : thickenVolumeAbsorber(c.settings);
    const VolumeGridPlan after = planVolumeGrid(out);
    EXPECT_EQ(out.resolution, c.resolution);
    EXPECT_EQ(after.absorberCells, c.absorberCells);
    EXPECT_NEAR(after.spacing, before.spacing, 1e-6 * before.spacing);
    // The count added is equal on every axis, also on a short one, so the proportions must change
    // with the resolution: 96 x 96 x 25 becomes 128 x 128 x 57.
    for (int a = 0; a < 3; ++a) EXPECT_EQ(after.cells[a], before.cells[a] + c.addedCells);
    EXPECT_EQ(out.radius, c.settings.radius);
    EXPECT_EQ(out.center, c.settings.center);
  }

  // Expansion keeps the spacing and the absorber, and the region grows by the factor.
  VolumeStudySettings s;
  const VolumeGridPlan before = planVolumeGrid(s);
  const VolumeStudySettings out = expandVolumeRegion(s, 1.25f);
  const VolumeGridPlan after = planVolumeGrid(out);
  EXPECT_EQ(out.resolution, 120);  // ceil(95 x 1.25) + 1
  EXPECT_NEAR(after.spacing, before.spacing, 1e-8);
  // The automatic width for 120 cells would be 15; the expected width is the 12 of the original
  // 96, so that only the region differs between the two runs.
  EXPECT_EQ(after.absorberCells, before.absorberCells);
  // Rounding up to whole cells makes the region slightly larger than asked: 119 intervals give
  // 0.501 m, against 0.4 x 1.25 = 0.5 m.
  EXPECT_NEAR(after.extents[0], 119 * 0.4 / 95, 1e-6);
  EXPECT_EQ(s.resolution, 96);  // the given settings stay
}

// The rows sit just past a limit where there is one: 481 + 32 and 497 + 16 both make 513 points,
// and 41 + 8 makes 49 absorber cells. The text before the colon is the kind of refusal and is
// compared along with the sentence.
TEST(VolumeGridVariations, RefusalsNameTheLimit) {
  struct Case {
    const char* name;
    VolumeStudySettings settings;
    int variation;  // 0 enlarge, 1 thicken, 2 expand
    float factor;
    std::string refusal;
  };
  auto extended = [](int32_t resolution, int32_t fixed) {
    VolumeStudySettings s = settingsOf(resolution, {1.0f, 1.0f, 1.0f}, fixed);
    s.extendedAbsorber = true;
    return s;
  };
  VolumeStudySettings noSpan;
  // NaN compares false with everything, so a range test must be written to refuse it; here it gets
  // the same sentence as a grid that is too large.
  noSpan.span = std::nanf("");
  const std::string boundary =
      "runtime: Boundary clearance needs 32 more cells per axis; the limit is 512. Reduce the "
      "initial grid or study a smaller region.";
  const std::string enlargeAbsorber =
      "runtime: Invalid absorber settings for boundary enlargement.";
  const std::string thickenAbsorber = "runtime: Invalid absorber settings for thickening.";
  const std::string factor = "invalid: Invalid region expansion factor";
  // The last two rows fix the order of checks in the expansion. A factor of 1 is refused on
  // plannable settings, yet with three half proportions the plan's own sentence comes first, so
  // the given settings are planned before the factor is looked at. A factor of 2 is itself
  // allowed: 300 points fail because 299 x 2 + 1 = 599 exceeds 512.
  const Case cases[] = {
      {"enlarge beyond 512", settingsOf(481, {1.0f, 0.25f, 0.25f}, 0), 0, 0, boundary},
      {"enlarge without span", noSpan, 0, 0, boundary},
      {"enlarge a 49-cell absorber", settingsOf(128, {1, 1, 1}, 49), 0, 0, enlargeAbsorber},
      {"enlarge an extended absorber at 95", extended(95, 0), 0, 0, enlargeAbsorber},
      {"enlarge an extended absorber of 23", extended(128, 23), 0, 0, enlargeAbsorber},
      {"thicken beyond 512", settingsOf(497, {1.0f, 0.25f, 0.25f}, 0), 1, 0,
       "runtime: Thickening needs 16 more cells per axis; the limit is 512."},
      {"thicken a negative absorber", settingsOf(96, {1, 1, 1}, -1), 1, 0, thickenAbsorber},
      {"thicken 41 cells", settingsOf(96, {1, 1, 1}, 41), 1, 0,
       "runtime: Thickening exceeds 48 absorber cells or leaves no interior."},
      {"expand by 1", VolumeStudySettings{}, 2, 1.0f, factor},
      {"expand by 2.01", VolumeStudySettings{}, 2, 2.01f, factor},
      {"expand by NaN", VolumeStudySettings{}, 2, std::nanf(""), factor},
      {"expand 300 twice", settingsOf(300, {1, 1, 1}, 0), 2, 2.0f,
       "invalid: Choose a region up to 100 m and a grid resolution between 16 and 512."},
      {"expand an unplannable box", settingsOf(96, {0.5f, 0.5f, 0.5f}, 0), 2, 1.0f,
       "invalid: Keep one region dimension at its full size."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The returned settings are dropped because only the refusal matters; the factor is read by
    // the expansion alone.
    EXPECT_EQ(refusalOf([&] {
                if (c.variation == 0) enlargeVolumeBoundary(c.settings);
                if (c.variation == 1) thickenVolumeAbsorber(c.settings);
                if (c.variation == 2) expandVolumeRegion(c.settings, c.factor);
              }),
              c.refusal);
  }
}

}  // namespace
}  // namespace pelk
