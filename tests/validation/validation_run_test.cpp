/*
 * Checks the helpers a scripted validation run relies on: reading its settings from start options,
 * holding a frame, waiting for a background result, judging a time limit and finding a fixture
 * file. The helpers work from one process-wide settings object, so a hold limit set there changes
 * what holdFrame and waitForResult do. Tests that alter it use the fixture class, which puts the
 * old values back. Failures arrive as exceptions, and messageOf turns them into text so that their
 * wording is checked too.
 */
#include "validation/validation_run.hpp"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "app/command_line.hpp"
#include "message_of.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Relative option paths are joined to the start folder, so runs/a becomes /start/runs/a, while
// absolute paths pass unchanged. The default folder stays a plain relative name and is not joined.
TEST(ValidationSettings, FolderAndHoldLimitFromTheirOptions) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    fs::path folder;
    double holdLimit;
    int32_t lastFrame = -1;
    int32_t firstFrame = 0;
    fs::path campaign = "test-data/video-presentation-pelk";
    fs::path brochure = {};
  };
  const Case cases[] = {
      {"defaults", {"--smoke-test"}, "validation", kDefaultHoldLimitSeconds},
      {"relative folder from the start folder", {"--validation-dir=runs/a"}, "/start/runs/a", 300.0},
      {"absolute folder", {"--validation-dir=/tmp/out"}, "/tmp/out", 300.0},
      {"hold limit", {"--validation-hold-limit=2.5"}, "validation", 2.5},
      {"last frame", {"--validation-last-frame=106"}, "validation", 300.0, 106},
      {"first and last frame", {"--validation-first-frame=1026", "--validation-last-frame=1070"},
       "validation", 300.0, 1070, 1026},
      // A path that merely contains the option's text is no option.
      {"path containing the option", {"/x/--validation-dir=y"}, "validation", 300.0},
      {"campaign copy from the start folder", {"--campaign-dir=copy"}, "validation", 300.0, -1, 0,
       "/start/copy"},
      {"absolute campaign copy", {"--campaign-dir=/tmp/copy"}, "validation", 300.0, -1, 0,
       "/tmp/copy"},
      {"brochure copy", {"--brochure-dir=runs/brochure"}, "validation", 300.0, -1, 0,
       "test-data/video-presentation-pelk", "/start/runs/brochure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ValidationSettings s = validationSettingsFrom(parseStartupOptions(c.args), "/start");
    EXPECT_EQ(s.folder, c.folder);
    EXPECT_EQ(s.holdLimitSeconds, c.holdLimit);
    EXPECT_EQ(s.lastFrame, c.lastFrame);
    EXPECT_EQ(s.firstFrame, c.firstFrame);
    EXPECT_EQ(s.presentationCampaign, c.campaign);
    EXPECT_EQ(s.brochureFolder, c.brochure);
  }
  // A number must be valid to its last character, so 5s and 12a fail, and a hold limit must be
  // above zero, which nan is not. Parsing sits inside the checked expression, so either of the two
  // calls may throw.
  for (const char* bad : {"--validation-hold-limit=0", "--validation-hold-limit=-3",
                          "--validation-hold-limit=5s", "--validation-hold-limit=",
                          "--validation-hold-limit=nan", "--validation-dir=", "--campaign-dir=", "--brochure-dir=",
                          "--validation-last-frame=-1", "--validation-last-frame=12a",
                          "--validation-last-frame=", "--validation-first-frame=x"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(validationSettingsFrom(parseStartupOptions({bad}), "/start"),
                 std::invalid_argument);
  }
  // Each bound is valid alone; the pair is refused because the first frame would come after the
  // last.
  EXPECT_THROW(validationSettingsFrom(parseStartupOptions({"--validation-first-frame=200",
                                                           "--validation-last-frame=100"}),
                                      "/start"),
               std::invalid_argument);
}

// Saves the shared settings before each test and restores them afterwards, even when a fatal
// assertion ends the body early; otherwise a short hold limit would leak into later tests. Hold
// times are counted from a fixed t0 and passed in, so minutes of waiting need no sleep.
class ValidationRun : public ::testing::Test {
 protected:
  void SetUp() override { saved = validationSettings(); }
  void TearDown() override { validationSettings() = saved; }
  ValidationSettings saved;
  std::chrono::steady_clock::time_point t0{};
};

TEST_F(ValidationRun, HoldsTheSameFrameUntilReadyOrTheBound) {
  FrameHold hold;
  int32_t frame = 120;
  // Waiting: the counter goes back by one, so the loop's increment brings frame 120 again.
  EXPECT_TRUE(holdFrame(hold, frame, true, 120.0, "Live field failed", t0));
  EXPECT_EQ(frame, 119);
  frame = 120;
  EXPECT_TRUE(holdFrame(hold, frame, true, 120.0, "Live field failed", t0 + seconds(119)));
  frame = 120;
  // Ready: the frame runs its actions in the same call.
  EXPECT_FALSE(holdFrame(hold, frame, false, 120.0, "Live field failed", t0 + seconds(500)));
  EXPECT_EQ(frame, 120);
  // Still waiting at the bound: the run fails naming the frame; the clock started at the first
  // hold of this frame.
  EXPECT_EQ(messageOf([&] { holdFrame(hold, frame, true, 120.0, "Live field failed", t0 + seconds(120)); }),
            "Frame 120: Live field failed (held 120 s, limit 120 s)");
}

// The clock belongs to the frame number. Frame 820 starts at 9 s, so at 18 s it has waited only 9
// s and goes on, although frame 640 was first held 18 s ago. At 19 s it reaches the run's 10 s,
// which apply in place of the 30 s passed in.
TEST_F(ValidationRun, AnotherFrameRestartsTheClockAndTheRunLimitCapsEveryHold) {
  validationSettings().holdLimitSeconds = 10.0;
  FrameHold hold;
  int32_t frame = 640;
  holdFrame(hold, frame, true, 30.0, "Scattering failed", t0);
  frame = 820;
  EXPECT_TRUE(holdFrame(hold, frame, true, 30.0, "Scattering failed", t0 + seconds(9)));
  frame = 820;
  EXPECT_TRUE(holdFrame(hold, frame, true, 30.0, "Scattering failed", t0 + seconds(18)));
  frame = 820;
  EXPECT_EQ(messageOf([&] { holdFrame(hold, frame, true, 30.0, "Scattering failed", t0 + seconds(19)); }),
            "Frame 820: Scattering failed (held 10 s, limit 10 s)");
}

TEST_F(ValidationRun, AGivenHoldLimitReplacesEveryWaitsOwnLimit) {
  // A loaded machine given an hour: a wait written for 300 s goes on past it.
  validationSettings() = validationSettingsFrom(
      parseStartupOptions({"--ui-test", "--validation-hold-limit=3600"}), "/start");
  FrameHold hold;
  int32_t frame = 440;
  EXPECT_TRUE(holdFrame(hold, frame, true, 300.0, "Convergence comparison did not finish", t0));
  frame = 440;
  EXPECT_TRUE(holdFrame(hold, frame, true, 300.0, "Convergence comparison did not finish",
                        t0 + seconds(1621)));
  frame = 440;
  EXPECT_EQ(messageOf([&] {
              holdFrame(hold, frame, true, 300.0, "Convergence comparison did not finish",
                        t0 + seconds(3600));
            }),
            "Frame 440: Convergence comparison did not finish (held 3600 s, limit 3600 s)");
  // A short given limit shortens a long wait too.
  validationSettings() = validationSettingsFrom(
      parseStartupOptions({"--ui-test", "--validation-hold-limit=0.05"}), "/start");
  // The promise must outlive the wait: destroying it unset would make the future ready with a
  // broken-promise error instead of leaving it pending.
  std::promise<int> never;
  EXPECT_EQ(messageOf([&] { waitForResult(never.get_future(), 120.0, "The PDF page import"); }),
            "The PDF page import did not finish within 0.05 s");
  EXPECT_EQ(holdLimitFor(120.0), 0.05);
}

TEST_F(ValidationRun, TimeLimitsFailOnHardwareAndAreNotedOnSoftware) {
  validationSettings().softwareDevice = false;
  EXPECT_EQ(checkTimeLimit("Radio map", 42.0, 100.0), "Radio map 42 s (limit 100 s)");
  EXPECT_THROW(checkTimeLimit("Radio map", 130.0, 100.0), std::runtime_error);
  validationSettings().softwareDevice = true;
  // The list of misses outlives a single test and the fixture does not reset it, so only its
  // growth is checked.
  const size_t before = missedTimeLimits().size();
  EXPECT_EQ(checkTimeLimit("Construction", 75.0, 60.0), "Construction 75 s (limit 60 s)");
  ASSERT_EQ(missedTimeLimits().size(), before + 1);
  EXPECT_EQ(missedTimeLimits().back(), "Construction missed by 15 s (Construction 75 s (limit 60 s))");
}

TEST_F(ValidationRun, AWaitForABackgroundResultEndsAtTheRunsHoldLimit) {
  validationSettings().holdLimitSeconds = 0.05;
  std::promise<int> never;
  const std::future<int> stuck = never.get_future();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(messageOf([&] { waitForResult(stuck, 120.0, "The PDF page import"); }),
            "The PDF page import did not finish within 0.05 s");
  // Real time passes here. The 10 s ceiling leaves a slow machine ample room and still shows that
  // the 120 s passed in were not used.
  EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(10));
  std::promise<int> done;
  done.set_value(1);
  EXPECT_EQ(messageOf([&] { waitForResult(done.get_future(), 120.0, "Import"); }), "");
}

// The lookup goes through the shared testData folder, pointed here at a temporary one. A missing
// fixture throws with its full path, so a run cannot pass with that check left out.
TEST_F(ValidationRun, AMissingTestFixtureFailsInsteadOfSkipping) {
  const test::TempFolder data;
  data.write("plan.pdf", "%PDF-1.4");
  fs::create_directories(data.path / "empty.pelk");
  validationSettings().testData = data.path;
  EXPECT_EQ(testDataFile("plan.pdf"), data.path / "plan.pdf");
  EXPECT_EQ(messageOf([] { testDataFile("maison.pelk"); }),
            "The test fixture " + (data.path / "maison.pelk").string() + " is missing");
  // A folder of that name is no fixture either.
  EXPECT_NE(messageOf([] { testDataFile("empty.pelk"); }), "");
}

}  // namespace
}  // namespace pelk
