#include "export/volume_movie.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "message_of.hpp"

namespace pelk {
namespace {

TEST(VolumeMovie, TimelineGivesAShortVideoOrIsRefused) {
  const VideoExportSettings defaults = volumeMovieSettings(4, 4.0f);
  EXPECT_EQ(defaults.width, 1280);
  EXPECT_EQ(defaults.height, 720);
  EXPECT_EQ(defaults.framesPerSecond, 30);
  EXPECT_EQ(defaults.frameCount, 120);
  EXPECT_EQ(defaults.bitrate, 8'000'000u);
  EXPECT_EQ(volumeMovieSettings(30, 100.0f).frameCount, 900);  // the longest movie
  EXPECT_EQ(messageOf([] { checkVideoExportSettings(volumeMovieSettings(30, 100.0f)); }), "");
  struct Case {
    int32_t seconds;
    float endNs;
  };
  const Case refused[] = {{0, 4.0f}, {31, 4.0f}, {4, 0.0f}, {4, -1.0f}, {4, 100.01f},
                          {4, std::nanf("")}};
  for (const Case& c : refused) {
    SCOPED_TRACE(testing::Message() << c.seconds << " s, " << c.endNs << " ns");
    EXPECT_EQ(messageOf([&] { volumeMovieSettings(c.seconds, c.endNs); }),
              kInvalidVolumeMovieTimeline);
  }
}

TEST(VolumeMovie, FramesAreSteppedToTheirTimeInWholeSteps) {
  // 4 ns over 120 frames at 0.001 ns: frame i at i x 4 / 119 ns, about 33.6 steps apart.
  EXPECT_EQ(volumeMovieFrameStep(0, 120, 4.0, 0.001), 0);
  EXPECT_EQ(volumeMovieFrameStep(1, 120, 4.0, 0.001), 34);    // 33.61
  EXPECT_EQ(volumeMovieFrameStep(2, 120, 4.0, 0.001), 67);    // 67.23
  EXPECT_EQ(volumeMovieFrameStep(119, 120, 4.0, 0.001), 4000);
  // Halves go to the even step.
  EXPECT_EQ(volumeMovieFrameStep(1, 2, 2.5, 1.0), 2);
  EXPECT_EQ(volumeMovieFrameStep(1, 2, 3.5, 1.0), 4);
}

TEST(VolumeMovie, StepBudgetKeepsEachInterfaceFrameShort) {
  struct Case {
    int64_t cells;
    int32_t budget;
  };
  const Case cases[] = {{0, 32}, {1000, 32}, {65536, 32}, {65537, 31}, {131072, 16},
                        {2097152, 1}, {100000000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cells);
    EXPECT_EQ(volumeMovieStepBudget(c.cells), c.budget);
  }
  // About 33.6 steps per movie frame with a budget of 32: two interface frames each.
  EXPECT_GT(volumeMovieFrameStep(1, 120, 4.0, 0.001), volumeMovieStepBudget(65536));
}

}  // namespace
}  // namespace pelk
