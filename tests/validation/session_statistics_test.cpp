/*
 * Checks two kinds of session figures: frame times sorted into one-millisecond bins, and process
 * footprints folded together into a floor and an envelope. Each frame enters through add with a
 * warm flag, and p95UpperMs then names the upper edge of the bin in which 95 % of the frames are
 * reached. Footprints combine member by member, so one result can mix values from several
 * measurements.
 */
#include <gtest/gtest.h>

#include <vector>

#include "validation/session_reliability.hpp"

namespace pelk {
namespace {

TEST(SessionFrameStatistics, NinetyFifthPercentileBin) {
  struct Case {
    const char* name;
    std::vector<double> frameMs;
    std::uint32_t p95;
  };
  const std::vector<double> nineteenFast(19, 1.0);
  std::vector<double> withSlowTail = nineteenFast;
  withSlowTail.push_back(50.0);
  std::vector<double> twoSlow = withSlowTail;
  twoSlow.push_back(60.0);
  // Of 20 frames, 95 % is 19, which the fast ones just fill, so the answer is 1. Of 21 it is
  // 19.95, so the 20th frame, at 50 ms, decides.
  const Case cases[] = {
      {"no frames", {}, 0},
      {"a part of a millisecond counts as a whole one", {0.2}, 1},
      {"exactly 95 % in the first bins", withSlowTail, 1},
      {"past the fast frames, the first slow one", twoSlow, 50},
      {"beyond ten seconds in the last bin", {25000.0}, kFrameHistogramTopMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameStatistics statistics;
    for (double ms : c.frameMs) statistics.add(ms, false);
    EXPECT_EQ(statistics.p95UpperMs(), c.p95);
    EXPECT_EQ(statistics.frames, c.frameMs.size());
  }
}

TEST(SessionFrameStatistics, WarmMaximumOnlyFromWarmFrames) {
  FrameStatistics statistics;
  statistics.add(40.0, false);
  statistics.add(12.0, true);
  EXPECT_EQ(statistics.maximumMs, 40.0);
  EXPECT_EQ(statistics.maximumWarmMs, 12.0);
}

// The round floor starts at the ceiling so that its first measurement becomes it; the warm
// envelope leaves the heap out.
TEST(SessionFootprint, FloorAndEnvelope) {
  const ProcessFootprint a{100, 7, 12, 500};
  const ProcessFootprint b{90, 9, 10, 700};
  // Each member takes its own minimum: 90 and 10 come from b, 7 and 500 from a.
  const ProcessFootprint floor = footprintMin(footprintMin(kFootprintCeiling, a), b);
  EXPECT_EQ(floor.privateBytes, 90u);
  EXPECT_EQ(floor.localGpuUsage, 7u);
  EXPECT_EQ(floor.handles, 10u);
  EXPECT_EQ(floor.liveHeapBytes, 500u);
  const ProcessFootprint envelope = footprintMax(footprintMax({}, a, false), b, false);
  EXPECT_EQ(envelope.privateBytes, 100u);
  EXPECT_EQ(envelope.localGpuUsage, 9u);
  EXPECT_EQ(envelope.handles, 12u);
  EXPECT_EQ(envelope.liveHeapBytes, 0u);
  EXPECT_FALSE(footprintJson(envelope, false).contains("live_heap_bytes"));
}

}  // namespace
}  // namespace pelk
