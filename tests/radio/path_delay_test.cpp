/*
 * Checks that delay is length over the speed of light: 10 m / 0.299792458 m per ns = 33.3564 ns.
 */
#include "radio/path_delay.hpp"

#include <gtest/gtest.h>

namespace pelk {
namespace {

TEST(PathDelay, LightCrossesThirtyCentimetresPerNanosecond) {
  RadioPath path;
  path.length = 10.0f;
  EXPECT_NEAR(pathDelayNs(path), 33.3564f, 1e-3f);
  path.length = 0.0f;
  EXPECT_EQ(pathDelayNs(path), 0.0f);
}

}  // namespace
}  // namespace pelk
