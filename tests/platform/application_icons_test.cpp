/*
 * Checks the application's two icons from embedded bytes to the window that carries them. The
 * embedded pair must decode to square RGBA images with clear corners, and damaged or wrongly sized
 * input must be refused with one fixed message. The last test sets the icons on a hidden window
 * and reads them back, and is skipped where no display is available.
 */
#include "platform/window/application_icons.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "message_of.hpp"
#include "platform/gl/gl_context.hpp"
#include "platform/image_codec.hpp"

namespace pelk {
namespace {

// Pixels are stored row by row, four bytes each with alpha last. In a 16 by 16 icon the pixel (15,
// 15) gives (15 * 16 + 15) * 4 + 3 = 1023, the last of 1024 bytes. The coordinates are not
// checked, so callers must stay inside the image.
std::uint8_t alphaAt(const IconImage& icon, std::uint32_t x, std::uint32_t y) {
  return icon.rgba[(std::size_t(y) * icon.width + x) * 4 + 3];
}

// Both embedded icons decode at their own size, a rounded tile: clear in the corners, opaque in
// the middle.
TEST(ApplicationIcons, EmbeddedPairDecodesAsRoundedTiles) {
  const ApplicationIcons icons = loadApplicationIcons();
  for (const IconImage* icon : {&icons.large, &icons.small}) {
    SCOPED_TRACE(icon->width);
    ASSERT_EQ(icon->width, icon->height);
    // ASSERT leaves the test here on a wrong size, before the lookups below could read past the
    // end of the pixels.
    ASSERT_EQ(icon->rgba.size(), std::size_t(icon->width) * icon->height * 4);
    EXPECT_EQ(alphaAt(*icon, 0, 0), 0);
    EXPECT_EQ(alphaAt(*icon, icon->width - 1, icon->height - 1), 0);
    EXPECT_EQ(alphaAt(*icon, icon->width / 2, icon->height / 2), 255);
  }
  EXPECT_EQ(icons.large.width, 64u);
  EXPECT_EQ(icons.small.width, 16u);
}

// A valid PNG with every byte, alpha included, set to 200. Only its dimensions matter to the
// cases, so a refusal cannot be put down to a broken file.
std::vector<std::uint8_t> pngOf(std::uint32_t width, std::uint32_t height) {
  return encodePng(std::vector<std::uint8_t>(std::size_t(width) * height * 4, 200), width, height);
}

// Each case pairs one bad input with a good one or breaks the relation between the two, as when
// they are swapped. The same sentence is expected throughout, so callers cannot tell the causes
// apart by the message.
TEST(ApplicationIcons, DamagedOrMisfitIconsAreRefusedWithTheSentence) {
  const std::vector<std::uint8_t> large(kEmbeddedLargeIcon.begin(), kEmbeddedLargeIcon.end());
  const std::vector<std::uint8_t> small(kEmbeddedSmallIcon.begin(), kEmbeddedSmallIcon.end());
  // Keeps the start of the file, so it still begins like a PNG and fails only further in.
  const std::vector<std::uint8_t> truncated(large.begin(), large.begin() + long(large.size() / 2));
  const std::vector<std::uint8_t> notAnImage = {'P', 'E', 'L', 'K', 0, 1, 2, 3};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> large, small;
  };
  const Case cases[] = {
      {"large cut in half", truncated, small},
      {"small not an image", large, notAnImage},
      {"nothing at all", {}, small},
      {"large not square", pngOf(64, 32), small},
      {"small as large as the large one", large, pngOf(64, 64)},
      {"the two swapped", small, large},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messageOf([&] { decodeApplicationIcons(c.large, c.small); }), kIconLoadMessage);
  }
  // The untouched pair must pass the same call, which shows that the refusals above come from the
  // changes.
  EXPECT_EQ(messageOf([&] { decodeApplicationIcons(large, small); }), "");
}

// Runs where a display exists; the window system hands back both icons, large first, pixel for
// pixel.
TEST(GpuWindow, WindowCarriesTheLargeAndTheSmallIcon) {
  if (!windowSystemAvailable()) GTEST_SKIP() << "no display";
  GlWindowOptions options;
  options.hidden = true;
  GlContext context = createWindowGlContext(options);
  // A new window has no icons, so what is read back below was put there by setMainWindowIcons.
  EXPECT_TRUE(mainWindowIcons(context).empty());
  const ApplicationIcons icons = loadApplicationIcons();
  setMainWindowIcons(context, icons);
  const std::vector<IconImage> carried = mainWindowIcons(context);
  // Stops before the indexing below if either icon is missing.
  ASSERT_EQ(carried.size(), 2u);
  EXPECT_TRUE(carried[0] == icons.large);
  EXPECT_TRUE(carried[1] == icons.small);
}

}  // namespace
}  // namespace pelk
