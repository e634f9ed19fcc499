#include "field2d/convergence_study.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include "measurement_runs.hpp"
#include "message_of.hpp"

namespace pelk {
namespace {

const glm::vec2 kRegionMin{0.0f, 0.0f};
const glm::vec2 kRegionMax{2.8f, 2.8f};

// The comparison as the App runs it, at `coarse` and three times as many cells per side.
ConvergenceState compareGrids(const Project& project, FieldSettings settings, int32_t coarse) {
  ConvergenceState state;
  state.project = project;
  settings.resolution = coarse;
  const FieldStudy first = buildFieldStudy(project, kRegionMin, kRegionMax, settings);
  settings.wavelength = first.wavelength;
  state.settings = settings;
  state.longestPeriod = comparisonPeriod(first);
  state.carriers = comparisonCarriers(first);
  state.locations = comparisonLocations(first, {glm::vec2(1.2f, 1.0f), glm::vec2(0.9f, 1.5f)});
  for (std::optional<HarmonicFit>& fit : state.fits) fit.emplace(kComparisonLocations, state.carriers);
  for (int32_t run = 0; run < 2; ++run) {
    state.runIndex = run;
    state.settings.resolution = run == 0 ? coarse : 3 * coarse;
    const FieldStudy s = buildFieldStudy(project, kRegionMin, kRegionMax, state.settings);
    runSampled(s, kComparisonRunPeriods * state.longestPeriod, [&](double t, const ElectromagneticField& f) {
      if (comparisonWindow(state, t)) addComparisonSample(state, t, gatherOnCpu(s, f, state.locations));
    });
  }
  finishConvergence(state);
  return state;
}

// The least the field allows, twelve cells per wavelength in its densest material, keeps waves
// that cross a dense medium for several wavelengths only to some 10 %: the finer grid changes
// them, and the comparison fails. The same cells hold 40 per wavelength of a longer wave in air,
// and the grids agree within a few per cent.
TEST(ConvergenceStudy, AResolvedFieldPassesAndAnUnderResolvedOneFails) {
  Project air;
  air.primarySource.pos = {0.9f, 1.4f};
  FieldSettings airSettings;
  airSettings.electromagnetic = true;
  airSettings.wavelength = 2.0f;
  Project dense;
  dense.primarySource.pos = {0.35f, 0.35f};  // waves cross the whole region
  FurnitureObject block;
  block.id = "block";
  block.pos = {-1.0f, -1.0f};
  block.size = {4.8f, 4.8f};
  block.height = 3.0f;
  block.epsilon = 16.0f;
  block.sigma = 0.0f;
  dense.furniture = {block};
  FieldSettings denseSettings = airSettings;
  denseSettings.wavelength = 0.5f;  // the study raises it to twelve cells in the block
  struct Case {
    const char* name;
    const Project& project;
    const FieldSettings& settings;
    bool resolved;
  };
  for (const Case& c : {Case{"air", air, airSettings, true},
                        Case{"dense medium", dense, denseSettings, false}}) {
    SCOPED_TRACE(c.name);
    const ConvergenceState state = compareGrids(c.project, c.settings, 56);  // 5 cm cells
    ASSERT_TRUE(state.complete);
    ASSERT_TRUE(state.overallChange.valid);
    EXPECT_LT(state.fineDrift.relativeL2, 0.01);  // settled: what changes is the grid's doing
    EXPECT_LT(*std::max_element(state.residuals.begin(), state.residuals.end()), 0.01);
    if (c.resolved) {
      EXPECT_LT(state.overallChange.relativeL2, 0.03);
    } else {
      EXPECT_GT(state.overallChange.relativeL2, 0.06);
    }
  }
}

TEST(ConvergenceStudy, CarriersPeriodAndLocationsFollowTheSources) {
  FieldStudy s;
  s.cells = 256;
  s.pmlFraction = 0.12f;
  s.regionMin = {1.0f, 2.0f};
  s.regionMax = {11.0f, 7.0f};
  s.wavelength = 1.2f;
  s.sourceShapes = {{1, 1, 1.0f, 0}, {1, 1, 1.0000005f, 0}};
  EXPECT_EQ(comparisonCarriers(s).size(), 1u);
  s.sourceShapes = {{1, 1, 1.5f, 0}, {1, 1, 1.0f, 0}};
  const std::vector<double> two = comparisonCarriers(s);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NEAR(two[0], 0.299792458 / double(1.2f), 1e-12);
  EXPECT_NEAR(two[1], 1.5 * 0.299792458 / double(1.2f), 1e-12);
  EXPECT_NEAR(comparisonPeriod(s), 1.2 / 0.299792458, 1e-6);  // the slower carrier's
  s.sourceShapes = {{1, 1, 2.0f, 0}};
  EXPECT_NEAR(comparisonPeriod(s), 1.2 / 0.299792458, 1e-6);  // never shorter than the study's

  const std::vector<glm::vec2> points = comparisonLocations(s, {glm::vec2(4, 4), glm::vec2(7, 4)});
  ASSERT_EQ(points.size(), 258u);
  EXPECT_EQ(points[0], glm::vec2(4, 4));
  EXPECT_EQ(points[1], glm::vec2(7, 4));
  const float v = 3.0f / 256.0f + 0.12f, band = 1.0f - 2.0f * v;
  EXPECT_NEAR(points[2].x, 1.0f + (v + band / 32.0f) * 10.0f, 1e-5);  // the first column
  EXPECT_NEAR(points[2].y, 2.0f + (v + band / 32.0f) * 5.0f, 1e-5);
  EXPECT_NEAR(points[257].x, 11.0f - (v + band / 32.0f) * 10.0f, 1e-5);  // the last one
  EXPECT_NEAR(points[3].x - points[2].x, band / 16.0f * 10.0f, 1e-5);
}

TEST(ConvergenceStudy, SteadyStateNeedsContinuousSourcesAndSignal) {
  Project p;
  FieldSettings settings;
  EXPECT_TRUE(continuousSources(p, settings));
  settings.pulseCycles = 1.0f;
  EXPECT_FALSE(continuousSources(p, settings));
  settings.pulseCycles = 0.0f;
  Source pulsed = p.primarySource;
  pulsed.fieldPulseCycles = 2.0f;
  p.extraSources = {pulsed};
  EXPECT_FALSE(continuousSources(p, settings));
  p.extraSources[0].enabled = false;  // a silent emitter does not count
  EXPECT_TRUE(continuousSources(p, settings));

  // Windows of a field that stays zero everywhere: nothing to compare, relatively.
  ConvergenceState state;
  state.longestPeriod = 1.0;
  state.carriers = {1.0};
  for (std::optional<HarmonicFit>& fit : state.fits) fit.emplace(kComparisonLocations, state.carriers);
  const std::vector<glm::vec4> silent(258, glm::vec4(0.0f));
  for (int32_t run = 0; run < 2; ++run) {
    state.runIndex = run;
    addComparisonSample(state, 11.9, silent);  // before the early window: not taken
    EXPECT_EQ(state.sampleCounts[size_t(run)][0], 0);
    for (int k = 0; k < 80; ++k) addComparisonSample(state, 12.0 + 0.1 * k, silent);
    if (run == 0) {
      EXPECT_EQ(state.sampleCounts[0][0], 40);
      EXPECT_EQ(state.sampleCounts[0][1], 40);
    }
  }
  std::vector<glm::vec4> outside = silent;
  outside[1].x = std::nanf("");
  EXPECT_EQ(messageOf([&] { addComparisonSample(state, 13.0, outside); }),
            "A comparison probe is outside the simulated region.");
  finishConvergence(state);
  EXPECT_FALSE(state.overallChange.valid);

  ConvergenceState empty = state;
  empty.sampleCounts[1][0] = 0;
  EXPECT_EQ(messageOf([&] { finishConvergence(empty); }), "Convergence window has no samples");
}

}  // namespace
}  // namespace pelk
