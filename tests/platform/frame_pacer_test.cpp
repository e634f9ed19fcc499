#include "platform/gl/frame_pacer.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pelk {
namespace {

using Clock = FramePacer::Clock;
using std::chrono::milliseconds;

// Simulated frames of `work` each against a display whose swap returns at once (no vertical
// sync) or at the next vertical blank of `blank` (vertical sync); the swap times over `span`.
std::vector<Clock::time_point> simulate(FramePacer pacer, Clock::duration work,
                                        Clock::duration blank, Clock::duration span) {
  std::vector<Clock::time_point> swaps;
  const Clock::time_point origin = Clock::time_point{} + std::chrono::hours(1);
  Clock::time_point now = origin;
  while (now - origin < span) {
    now += work;
    if (blank.count() > 0) now = origin + ((now - origin) / blank + 1) * blank;
    swaps.push_back(now);
    const Clock::time_point start = nextFrameStart(pacer, now);
    EXPECT_GE(start, now);
    now = start;
  }
  return swaps;
}

TEST(FramePacer, OneFramePerRefreshWhateverTheDriverDoes) {
  const auto vsync = std::chrono::nanoseconds(16'666'667);
  const auto none = Clock::duration::zero();
  struct Case {
    const char* name;
    int refreshHz;
    bool intervalAccepted;
    Clock::duration work;
    Clock::duration blank;
    int framesLow;
    int framesHigh;
  };
  const Case cases[] = {
      {"interval refused, refresh unknown: 60 Hz", 0, false, milliseconds(2), none, 59, 61},
      {"interval refused, 75 Hz display", 75, false, milliseconds(2), none, 74, 76},
      // Taken but not honoured: a few quick swaps show it, then the pacer sleeps.
      {"interval taken but not honoured", 60, true, milliseconds(2), none, 60, 64},
      {"vertical sync honoured", 60, true, milliseconds(2), vsync, 59, 61},
      // Vertical sync alone paces, so a slow frame costs one blank more, never a sleep more.
      {"vertical sync with 20 ms frames", 60, true, milliseconds(20), vsync, 29, 31},
      {"slow frames without vertical sync", 60, false, milliseconds(40), none, 24, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto swaps =
        simulate(makeFramePacer(c.refreshHz, c.intervalAccepted), c.work, c.blank, std::chrono::seconds(1));
    EXPECT_GE(int(swaps.size()), c.framesLow);
    EXPECT_LE(int(swaps.size()), c.framesHigh);
  }
}

TEST(FramePacer, VerticalSyncIsNeverDoubledAndALateFrameBringsNoBurst) {
  // Under vertical sync the pacer returns at once, even after a stall drains two queued buffers.
  FramePacer synced = makeFramePacer(60, true);
  Clock::time_point now = Clock::time_point{} + std::chrono::hours(1);
  const milliseconds intervals[] = {milliseconds(17), milliseconds(17), milliseconds(50),
                                    milliseconds(1), milliseconds(1), milliseconds(17)};
  for (const auto interval : intervals) {
    now += interval;
    EXPECT_EQ(nextFrameStart(synced, now), now);
  }
  EXPECT_TRUE(synced.vsyncPaces);

  // Without it, a frame that ran late is followed at once and then at full periods again.
  FramePacer paced = makeFramePacer(60, false);
  now = Clock::time_point{} + std::chrono::hours(1);
  Clock::time_point start = nextFrameStart(paced, now);
  EXPECT_EQ(start - now, paced.period);
  now = start + milliseconds(100);  // a long frame
  start = nextFrameStart(paced, now);
  EXPECT_EQ(start, now);
  now = start + milliseconds(1);
  EXPECT_EQ(nextFrameStart(paced, now) - start, paced.period);
}

}  // namespace
}  // namespace pelk
