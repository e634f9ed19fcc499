#include <gtest/gtest.h>

#include "validation/topic_steps.hpp"

namespace pelk {
namespace {

// The resize test's two window sizes follow the work area, within the bounds that keep both
// usable on small displays and the large one from growing past 1500 x 940.
TEST(ResizeTestSizes, FollowTheWorkAreaWithinTheirBounds) {
  struct Case {
    int workWidth, workHeight;
    WindowSizes expected;
  };
  const Case cases[] = {
      {1920, 1040, {1500, 940, 1240, 760}},
      {1280, 720, {1200, 700, 940, 620}},
      {1280, 1024, {1200, 940, 940, 760}},
      {800, 600, {1000, 700, 900, 620}},
      {3840, 2160, {1500, 940, 1240, 760}},
  };
  for (const Case& c : cases) {
    const WindowSizes got = resizeTestSizes(c.workWidth, c.workHeight);
    SCOPED_TRACE(testing::Message() << c.workWidth << " x " << c.workHeight);
    EXPECT_EQ(got.largeWidth, c.expected.largeWidth);
    EXPECT_EQ(got.largeHeight, c.expected.largeHeight);
    EXPECT_EQ(got.smallWidth, c.expected.smallWidth);
    EXPECT_EQ(got.smallHeight, c.expected.smallHeight);
  }
}

}  // namespace
}  // namespace pelk
