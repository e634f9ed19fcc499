/*
 * These tests check how visiblePowerRange chooses the power limits to display from a list of
 * samples. It drops values that are no signal, takes the 5 % and 95 % points of the rest and
 * widens them by 3 dB on both sides, subject to a floor and a minimum width.
 */
#include "app/coverage_contrast.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace pelk {
namespace {

// Both ends are included, so n must be at least 2: the step divides by n - 1.
std::vector<float> ramp(float from, float to, int n) {
  std::vector<float> values;
  for (int i = 0; i < n; ++i) values.push_back(from + (to - from) * float(i) / float(n - 1));
  return values;
}

TEST(VisiblePowerRange, ShowsTheMiddleOfTheSignalWithRoomToSpare) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  std::vector<float> withHoles = ramp(-90.0f, -40.0f, 101);
  // Places no emitter reaches, and values a failed sample left, are no power to show.
  withHoles.insert(withHoles.end(), 400, -300.0f);
  // Counted as signal, the 401 values of -300 among 505 would drag the 5 % point down to -300.
  withHoles.insert(withHoles.begin(), {kNan, -kInf, kInf, -300.0f});
  struct Case {
    const char* name;
    std::vector<float> powers;
    float low, high;
  };
  // In the -170 to -140 row the step is 1.5: index 1 gives -168.5 - 3 = -171.5, raised to -160,
  // and index 19 gives -141.5 + 3 = -138.5. With all values at -170 the upper limit would be -167,
  // below the floor, so it becomes -159.
  const Case cases[] = {
      // 101 values 0.5 dB apart: the 5 % point is index 5, the 95 % point index 95.
      {"a ramp", ramp(-90.0f, -40.0f, 101), -90.0f + 2.5f - 3.0f, -40.0f - 2.5f + 3.0f},
      {"the same ramp among places without signal", withHoles, -90.0f + 2.5f - 3.0f,
       -40.0f - 2.5f + 3.0f},
      {"one value", {-70.0f}, -73.0f, -67.0f},
      {"never below -160 dBm", ramp(-170.0f, -140.0f, 21), -160.0f, -138.5f},
      {"at least 1 dB wide", std::vector<float>(50, -170.0f), -160.0f, -159.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto range = visiblePowerRange(c.powers);
    ASSERT_TRUE(range);
    EXPECT_FLOAT_EQ(range->low, c.low);
    EXPECT_FLOAT_EQ(range->high, c.high);
  }
}

TEST(VisiblePowerRange, NothingToFitWithoutSignal) {
  EXPECT_FALSE(visiblePowerRange({}));
  const std::vector<float> none = {-300.0f, -300.0f, std::numeric_limits<float>::quiet_NaN()};
  EXPECT_FALSE(visiblePowerRange(none));
}

}  // namespace
}  // namespace pelk
