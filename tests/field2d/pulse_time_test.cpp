/*
 * Checks pulseTime, which maps a clock reading and a duration to a time within the pulse, against
 * a table of ordinary, boundary and unusable inputs.
 */
#include "field2d/pulse_time.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace pelk {
namespace {

TEST(PulseTime, LoopsOrHoldsAtTheEndAndRefusesWhatIsNoTime) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float t, d;
    bool loop;
    float expected;
  };
  // Past the end, 75 of 60 wraps to 75 - 60 = 15 or stays at 60. An infinite duration gives 0 even
  // for a finite clock.
  const Case cases[] = {
      {"inside the pulse", 12.5f, 60.0f, false, 12.5f},
      {"looped past the end", 75.0f, 60.0f, true, 15.0f},
      {"held at the end", 75.0f, 60.0f, false, 60.0f},
      {"exactly the end, looped", 60.0f, 60.0f, true, 0.0f},
      {"negative clock", -5.0f, 60.0f, true, 0.0f},
      {"clock not a number", kNan, 60.0f, false, 0.0f},
      {"infinite clock", kInf, 60.0f, true, 0.0f},
      {"no duration", 5.0f, 0.0f, true, 0.0f},
      {"negative duration", 5.0f, -1.0f, false, 0.0f},
      {"infinite duration", 5.0f, kInf, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // NaN compares equal to nothing, so one leaking through would fail here.
    EXPECT_FLOAT_EQ(pulseTime(c.t, c.d, c.loop), c.expected);
  }
}

}  // namespace
}  // namespace pelk
