/*
 * Feeds small square images with hand-computed means to meanMipLevels, as dBm floats and as packed
 * RGBA8, and ends with sizes it must refuse by throwing.
 */
#include "render/mip_chain.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace pelk {
namespace {

TEST(MipChain, EachTexelIsTheMeanOfTheFourAboveItDownToOne) {
  // 4 x 4 dBm values, rows from the top.
  const std::vector<float> level0 = {-40, -42, -60, -60,  //
                                     -44, -46, -60, -60,  //
                                     -80, -80, -30, -31,  //
                                     -80, -80, -32, -33};
  // Level 0 is not part of the result, so a side of 4 gives two levels. The means are of the dBm
  // numbers themselves, not of power.
  const std::vector<std::vector<float>> levels = meanMipLevels(level0, 4);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0], (std::vector<float>{-43.0f, -60.0f, -80.0f, -31.5f}));
  EXPECT_EQ(levels[1], (std::vector<float>{-53.625f}));

  // RGBA8: each channel on its own, rounded to the nearest.
  const std::vector<std::uint32_t> colours = {0xff0000ffu, 0xff000001u, 0x80ff0000u, 0x80ff0002u};
  const std::vector<std::vector<std::uint32_t>> colourLevels = meanMipLevels(colours, 2);
  ASSERT_EQ(colourLevels.size(), 1u);
  // red (255 + 1 + 0 + 2) / 4 = 64.5 -> 65, green 0, blue (0 + 0 + 255 + 255) / 4 = 127.5 -> 128,
  // alpha (255 + 255 + 128 + 128) / 4 = 191.5 -> 192.
  EXPECT_EQ(colourLevels[0][0], 0xc0800041u);

  EXPECT_TRUE(meanMipLevels(std::vector<float>{-50.0f}, 1).empty());
  struct Bad {
    int n;
    std::size_t texels;
  };
  // Nine texels do fill side 3, so the side itself is refused; 15 is one short of 4 x 4.
  for (const Bad& b : {Bad{3, 9}, Bad{4, 15}, Bad{0, 0}}) {
    SCOPED_TRACE(b.n);
    EXPECT_THROW(meanMipLevels(std::vector<float>(b.texels, 0.0f), b.n), std::runtime_error);
  }
}

}  // namespace
}  // namespace pelk
