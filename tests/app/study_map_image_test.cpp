/*
 * Checks how study results become picture pixels: the colour of a cell for each mode, the hatch
 * that marks cells without a value, and the size of the image for a given plan rectangle. The
 * colour tests call studyMapPixels with a value, a validity flag and a mode, and compare whole
 * packed pixels, so a difference of one in any channel fails. The size test is independent of them
 * and calls studyMapImageSize alone.
 */
#include "app/study_map_image.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "interface/skin.hpp"

namespace pelk {
namespace {

// Red sits in the lowest byte and alpha is full in the highest, so rgb(220, 160, 70) is
// 0xFF46A0DC.
constexpr std::uint32_t rgb(int r, int g, int b) {
  return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | 0xFF000000u;
}
constexpr std::uint32_t kAmber = rgb(220, 160, 70);
constexpr std::uint32_t kBrown = rgb(65, 48, 34);
constexpr std::uint32_t kDarkBase = rgb(30, 40, 56);  // (0.12, 0.16, 0.22) x 255, truncated

// One cell's colour in a 1 x 1 image.
std::uint32_t colourOf(float value, int32_t mode, bool valid = true) {
  // The single cell is column 0, row 0, where the hatch starts with amber; that is why hatched
  // cases expect kAmber and not kBrown.
  return studyMapPixels({value}, {std::uint8_t(valid)}, 1, mode)[0];
}

TEST(StudyMapImage, EachModeColoursAValidCellByItsScale) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float value;
    int32_t mode;
    std::uint32_t colour;
    bool valid = true;
  };
  // Values past an end of the scale keep the end's colour: -120 looks like -95, and a fraction of
  // 4 like 1. Half a gain shows that mixing comes before truncation: the finished red bytes would
  // average (30 + 63) / 2 = 46.5 and truncate to 46, but 47 is expected.
  const Case cases[] = {
      {"the weakest level", -95.0f, StudyMapMode::levels, colorRamp(-95.0f, 255, -95.0f, -30.0f)},
      {"below the weakest level", -120.0f, StudyMapMode::levels,
       colorRamp(-95.0f, 255, -95.0f, -30.0f)},
      {"the strongest level", -30.0f, StudyMapMode::levels, colorRamp(-30.0f, 255, -95.0f, -30.0f)},
      {"no change is the dark base", 0.0f, StudyMapMode::difference, kDarkBase},
      {"a 15 dB gain is full green", 15.0f, StudyMapMode::difference, rgb(63, 229, 183)},
      {"a 20 dB loss is full red", -20.0f, StudyMapMode::difference, rgb(242, 89, 89)},
      {"half a gain", 7.5f, StudyMapMode::difference, rgb(47, 135, 119)},
      {"no spread", 0.0f, StudyMapMode::spread, kDarkBase},
      {"a 30 dB spread is full amber", 30.0f, StudyMapMode::spread, rgb(242, 165, 51)},
      {"no fraction", 0.0f, StudyMapMode::fraction, rgb(229, 76, 76)},
      {"the whole fraction", 1.0f, StudyMapMode::fraction, rgb(63, 204, 140)},
      {"a fraction above one", 4.0f, StudyMapMode::fraction, rgb(63, 204, 140)},
      {"an invalid cell is hatched", -50.0f, StudyMapMode::levels, kAmber, false},
      {"a level that is not a number is hatched", nan, StudyMapMode::difference, kAmber},
      {"an invalid fraction is dark", 0.5f, StudyMapMode::fraction, rgb(24, 34, 45), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(colourOf(c.value, c.mode, c.valid), c.colour);
  }
}

TEST(StudyMapImage, UnavailableCellsAreHatchedDiagonallyFirstRowAtTheTop) {
  const int32_t side = 16;
  std::vector<float> values(side * side, -50.0f);
  std::vector<std::uint8_t> flags(side * side, 0);
  flags[0] = 1;  // the first value is the top-left pixel
  // A missing value counts as unavailable too.
  values.pop_back();
  const std::vector<std::uint32_t> pixels = studyMapPixels(values, flags, side, StudyMapMode::spread);
  ASSERT_EQ(pixels.size(), std::size_t(side * side));
  EXPECT_EQ(pixels[0], studyMapPixels({-50.0f}, {1}, 1, StudyMapMode::spread)[0]);
  for (int row = 0; row < side; ++row) {
    for (int column = 0; column < side; ++column) {
      if (row == 0 && column == 0) continue;
      // Amber bands are two pixels wide and move one column left with each row: in row 0 columns
      // 0, 1, 8 and 9 are amber, in row 1 columns 0, 7, 8 and 15.
      const std::uint32_t expected = (column + row) % 8 < 2 ? kAmber : kBrown;
      ASSERT_EQ(pixels[std::size_t(row * side + column)], expected) << column << ", " << row;
    }
  }
}

TEST(StudyMapImage, TheImageKeepsTheRectangleAspectAndAtLeast80Pixels) {
  struct Case {
    const char* name;
    glm::vec2 requested;
    PlanPoint high;  // from (0, 0)
    glm::vec2 size;
  };
  const Case cases[] = {
      {"twice as wide: the height follows", {600, 400}, {20, 10}, {600, 300}},
      {"twice as wide, narrow request: 80 high", {100, 400}, {20, 10}, {100, 80}},
      {"tall: the width follows", {600, 400}, {10, 20}, {200, 400}},
      {"tiny request", {10, 10}, {10, 10}, {80, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The minimum wins over the aspect: 100 wide at 2:1 would be 50 high, which is raised to 80
    // while the width stays 100.
    const glm::vec2 size = studyMapImageSize(c.requested, {0.0f, 0.0f}, c.high);
    EXPECT_FLOAT_EQ(size.x, c.size.x);
    EXPECT_FLOAT_EQ(size.y, c.size.y);
  }
}

}  // namespace
}  // namespace pelk
