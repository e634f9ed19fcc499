/*
 * Pins down four results behind the radio map display: the status line, the estimate of the
 * seconds left, the key of a probed point and the grid a probe works on. Status, key and grid are
 * checked as plain results of their arguments. The estimate differs: it measures through a
 * RadioMapProgressClock that the caller owns and hands in again, so the order of the calls in its
 * test matters.
 */
#include "app/app_radio_probe.hpp"
#include "app/radio_map_status.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "app/app_fixtures.hpp"
#include "app/radio_probe.hpp"

namespace pelk::testing {
namespace {

TEST(RadioMapStatusText, TheFirstRuleThatAppliesNamesTheState) {
  struct Case {
    const char* name;
    bool transmitting, cached, complete, previewReady, paused;
    std::string text;
  };
  // The order of the rules decides where several fit. The first row is cached and complete, yet
  // without a transmitting emitter neither counts; the third is paused, but a complete map is
  // still reported as ready.
  const Case cases[] = {
      {"nothing transmits, even when complete", false, true, true, true, false,
       "No transmitting emitter"},
      {"no map of this project", true, false, true, true, false,
       "Updating map - previous result hidden"},
      {"complete, even if paused", true, true, true, true, true, "Radio map ready"},
      {"refining", true, true, false, true, false, "Preview ready - refining the map..."},
      {"refinement paused", true, true, false, true, true, "Preview ready - refinement paused"},
      {"building", true, true, false, false, false, "Building the preview..."},
      {"paused before the preview", true, true, false, false, true, "Map calculation paused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(radioMapStatusText(c.transmitting, c.cached, c.complete, c.previewReady, c.paused),
              c.text);
  }
}

TEST(RadioMapSecondsLeft, EstimatesFromTheRateSinceTheBuildRanAndRestartsOnAChange) {
  RadioMapProgressClock clock;
  const auto left = [&](const char* key, uint64_t resets, bool paused, int32_t done,
                        double now) {
    // The total is fixed at 1000 cells. A call can move the shared clock, so one whose result is
    // dropped below still has its effect.
    return radioMapSecondsLeft(clock, key, resets, paused, done, 1000, now);
  };
  EXPECT_FALSE(left("a", 0, false, 100, 10.0));  // the clock starts
  EXPECT_FALSE(left("a", 0, false, 150, 10.3));  // under half a second of measure
  EXPECT_FALSE(left("a", 0, false, 100, 11.0));  // no cell gained
  // 200 cells in 2 s: 700 cells left take 7 s.
  ASSERT_TRUE(left("a", 0, false, 300, 12.0));
  EXPECT_NEAR(*left("a", 0, false, 300, 12.0), 7.0, 1e-9);

  struct Restart {
    const char* name;
    const char* key;
    uint64_t resets;
    bool paused;
    int32_t done;
  };
  const Restart restarts[] = {
      {"another build", "b", 0, false, 300},
      {"a rebuild", "a", 1, false, 300},
      {"a pause", "a", 0, true, 300},
      {"fewer cells than at the start", "a", 0, false, 50},
  };
  for (const Restart& r : restarts) {
    SCOPED_TRACE(r.name);
    clock = {};
    left("a", 0, false, 100, 10.0);
    // Against the old start, the first row would show 200 cells in 2 s and so 7 s left. No value
    // comes back because the changed key starts the measure again.
    EXPECT_FALSE(left(r.key, r.resets, r.paused, r.done, 12.0));
    // Measured again from that moment.
    EXPECT_FALSE(left(r.key, r.resets, r.paused, r.done + 10, 12.2));
  }
  // Paused or finished builds have no time left to give.
  clock = {};
  left("a", 0, true, 100, 10.0);
  EXPECT_FALSE(left("a", 0, true, 300, 12.0));
  clock = {};
  left("a", 0, false, 100, 10.0);
  EXPECT_FALSE(left("a", 0, false, 1000, 12.0));
}

TEST(RadioProbeKey, ChangesWithThePointTheMapContentAndTheBuildSettingsOnly) {
  const Project project = testPlan();
  const RadioMapSettings settings;
  const std::string key = radioProbeKey(project, settings, 1.000001f, 2.0f, 1.2f);
  EXPECT_NE(key, radioProbeKey(project, settings, 1.000003f, 2.0f, 1.2f));
  EXPECT_NE(key, radioProbeKey(project, settings, 1.000001f, 2.0f, 1.3f));
  // Three parts of one bar and eight characters make the 27. Six decimals are enough to keep
  // 1.000001 and 1.000003 apart.
  EXPECT_EQ(key.substr(key.size() - 27), "|1.000001|2.000000|1.200000");

  RadioMapSettings detail = settings;
  detail.quality = 2;
  EXPECT_NE(key, radioProbeKey(project, detail, 1.000001f, 2.0f, 1.2f));
  RadioMapSettings look = settings;
  // Opacity and display mode concern only the look of the map, so the key must stay equal, while
  // quality above must change it.
  look.opacity = 0.8f;
  look.display = RadioMapDisplay::weakAreas;
  EXPECT_EQ(key, radioProbeKey(project, look, 1.000001f, 2.0f, 1.2f));
  Project moved = project;
  moved.primarySource.pos.x += 0.5f;
  EXPECT_NE(key, radioProbeKey(moved, settings, 1.000001f, 2.0f, 1.2f));
}

TEST(RadioProbeGrid, RefusesSettingsTheMapCannotBeBuiltFrom) {
  const Project project = testPlan();
  RadioMapSettings settings;
  const RadioMapGrid grid = radioProbeGrid(project, settings);
  EXPECT_LE(grid.lowX, 0.0f);
  EXPECT_GE(grid.highX, 6.0f);
  EXPECT_GT(grid.highZ, kProbeFloorM);
  // Opacity has no part in the key, yet a value of 2 is still refused here.
  settings.opacity = 2.0f;
  try {
    radioProbeGrid(project, settings);
    ADD_FAILURE() << "no refusal";
  } catch (const std::invalid_argument& refusal) {
    EXPECT_STREQ(refusal.what(), "Invalid saved radio map settings");
  }
}

}  // namespace
}  // namespace pelk::testing
