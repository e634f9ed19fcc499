/*
 * Checks the time exportFrameTime gives each frame of an export, and the single message with which
 * it refuses unusable timelines.
 */
#include "export/export_timeline.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "message_of.hpp"

namespace pelk {
namespace {

TEST(ExportTimeline, FramesSpanTheIntervalEndToEnd) {
  struct Case {
    int index, count;
    float start, end, expected;
  };
  const Case cases[] = {
      {0, 2, 0.0f, 60.0f, 0.0f},   {1, 2, 0.0f, 60.0f, 60.0f}, {1, 3, 0.0f, 60.0f, 30.0f},
      {2, 3, 10.0f, 70.0f, 70.0f}, {0, 120, 12.5f, 13.0f, 12.5f},
      {119, 120, 12.5f, 13.0f, 13.0f},
  };
  // The first frame falls on the start and the last on the end, so count frames make count - 1
  // steps: frame 1 of 3 over 0 to 60 is at 30. The comparison is exact, so frame 119 of 120 must
  // give 13.0 without rounding error.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " of " << c.count);
    EXPECT_EQ(exportFrameTime(c.index, c.count, c.start, c.end), c.expected);
  }
}

TEST(ExportTimeline, RefusesTimelinesThatCannotBePlayed) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    int index, count;
    float start, end;
  };
  // Two frames are the least, since one would leave zero steps to divide by. NaN needs its own
  // case because every ordering comparison with it is false, so a plain start >= end test lets it
  // through.
  const Case cases[] = {
      {"one frame", 0, 1, 0.0f, 60.0f},     {"index equal to the count", 2, 2, 0.0f, 60.0f},
      {"negative index", -1, 2, 0.0f, 60.0f}, {"start equal to the end", 0, 2, 5.0f, 5.0f},
      {"negative start", 0, 2, -1.0f, 60.0f}, {"start after the end", 0, 2, 60.0f, 0.0f},
      {"no start", 0, 2, nan, 60.0f},        {"endless", 0, 2, 0.0f, inf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] { exportFrameTime(c.index, c.count, c.start, c.end); }),
              "Invalid export timeline.");
  }
}

}  // namespace
}  // namespace pelk
