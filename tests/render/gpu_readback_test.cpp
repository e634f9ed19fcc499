/*
 * Checks the path from RGBA pixels to BMP bytes on plain vectors first, then the same conversions
 * on pixels read back from a real GL context. The vector tests fix the byte order, the header and
 * the crop rules, which lets the GPU tests compare just a few bytes at the start and end of their
 * output. The GPU tests share a fixture that supplies an initialized renderer and a scratch
 * folder, and they also check when the renderer keeps or replaces its export objects.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gpu_context.hpp"
#include "platform/folders.hpp"
#include "platform/random_id.hpp"
#include "render/frame_pixels.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"

namespace pelk {
namespace {

// Assembles a little-endian value from the highest byte down, so 3E 00 00 00 gives 62. The cast to
// uint8_t stops a negative char from sign-extending over the bytes already gathered. The caller
// must make sure that four bytes exist at the offset.
std::int32_t readInt32(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | std::uint8_t(bytes[offset + std::size_t(i)]);
  return std::int32_t(value);
}

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ScreenshotBmp, HeaderFieldsAndPixelOrder) {
  const std::vector<std::uint8_t> rgba = {10, 20, 30, 40, 1, 2, 3, 4};
  const std::vector<std::uint8_t> bgra = bgraFromRgba(rgba);
  // Red and blue swap places and the source alpha, 40 and 4 here, is replaced by 255.
  EXPECT_EQ(bgra, (std::vector<std::uint8_t>{30, 20, 10, 255, 3, 2, 1, 255}));
  const std::string bmp = encodeScreenshotBmp(2, 1, bgra);
  ASSERT_EQ(bmp.size(), 54u + 8u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  struct Field {
    std::size_t offset;
    std::int32_t value;
  };
  // The size 62 is 54 header bytes plus two pixels of 4 bytes. A negative height marks rows stored
  // from the top down. Offset 26 covers two 16-bit fields in one read: 1 plane in the low half and
  // 32 bits per pixel in the high half.
  const Field fields[] = {{2, 62}, {6, 0}, {10, 54}, {14, 40}, {18, 2}, {22, -1}, {26, 0x00200001},
                          {30, 0}, {34, 0}, {38, 0}, {42, 0}, {46, 0}, {50, 0}};
  for (const Field& f : fields) {
    SCOPED_TRACE(f.offset);
    EXPECT_EQ(readInt32(bmp, f.offset), f.value);
  }
  EXPECT_EQ(std::memcmp(bmp.data() + 54, bgra.data(), 8), 0);
}

// A 3 x 2 image whose pixel (x, y) holds x + 10 y in every byte.
TEST(ScreenshotBmp, CropKeepsThePartInsideTheImage) {
  std::vector<std::uint8_t> image;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) image.insert(image.end(), 4, std::uint8_t(x + 10 * y));
  struct Case {
    PixelRect asked;
    PixelRect kept;
    std::vector<std::uint8_t> firstBytes;  // the first byte of each kept pixel
  };
  // In the second case x runs from -1 to 1 and loses its first column, leaving x 0 and width 2,
  // while only row 1 remains of the five asked for. The last case shows that a rectangle past the
  // right edge gets x 3 and width 0 but keeps its height of 2.
  const Case cases[] = {
      {{1, 0, 2, 2}, {1, 0, 2, 2}, {1, 2, 11, 12}},
      {{-1, 1, 3, 5}, {0, 1, 2, 1}, {10, 11}},   // clipped at the left and the bottom
      {{2, 1, 9, 9}, {2, 1, 1, 1}, {12}},
      {{4, 0, 2, 2}, {3, 0, 0, 2}, {}},          // outside: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.asked.x << "," << c.asked.y);
    // cropPixels writes the clipped rectangle back into its argument, so it works on a copy of the
    // constant case.
    PixelRect part = c.asked;
    const std::vector<std::uint8_t> kept = cropPixels(image, 3, 2, part);
    EXPECT_EQ(part.x, c.kept.x);
    EXPECT_EQ(part.y, c.kept.y);
    EXPECT_EQ(part.width, c.kept.width);
    EXPECT_EQ(part.height, c.kept.height);
    std::vector<std::uint8_t> first;
    for (std::size_t i = 0; i < kept.size(); i += 4) first.push_back(kept[i]);
    EXPECT_EQ(first, c.firstBytes);
  }
}

// GoogleTest builds a new fixture for each test, so no export object or file carries over from one
// test to the next.
class GpuReadback : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    renderer.initialize(sharedHeadlessGlContext());
    // The random part keeps test processes running at the same time out of each other's folder,
    // which TearDown deletes whole.
    folder = temporaryFolder() / ("pelk-readback-" + randomUuidText());
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  Renderer renderer;
  std::filesystem::path folder;
};

TEST_F(GpuReadback, ScreenshotOf1280By720BackBuffer) {
  bindGlFramebuffer(renderer.backBufferTarget);
  clearGlColour(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 40 / 255.0f);
  const std::filesystem::path path = folder / "shot.bmp";
  captureScreenshot(renderer, path);
  const std::string bmp = readAll(path);
  // 1280 * 720 * 4 bytes of pixels plus the 54-byte header.
  ASSERT_EQ(bmp.size(), 3686454u);
  EXPECT_EQ(readInt32(bmp, 18), 1280);
  EXPECT_EQ(readInt32(bmp, 22), -720);
  const std::string last = bmp.substr(bmp.size() - 4);
  // The clear colour in BGRA order: 30, 20, 10, then opaque alpha instead of 40.
  EXPECT_EQ(bmp.substr(54, 4), std::string("\x1e\x14\x0a\xff"));
  EXPECT_EQ(last, std::string("\x1e\x14\x0a\xff"));

  EXPECT_THROW(captureScreenshot(renderer, folder / "missing" / "shot.bmp"), std::runtime_error);
}

TEST_F(GpuReadback, ExportFrameIsTopDownBgraAndReusesItsReadback) {
  // A 3 x 2 texture whose top row is red and bottom row is (10, 20, 30, 40).
  GlTexture texture = createGlTexture2d(3, 2, GlFormat::rgba8);
  std::vector<std::uint8_t> texels;
  // The first row uploaded must also come first in the frame, so a vertical flip would put the
  // wrong colour at both ends checked below.
  for (int i = 0; i < 3; ++i) texels.insert(texels.end(), {255, 0, 0, 7});
  for (int i = 0; i < 3; ++i) texels.insert(texels.end(), {10, 20, 30, 40});
  uploadGlTexture(texture, texels.data());

  const std::vector<std::uint8_t> frame = renderer.readExportFrame(texture);
  ASSERT_EQ(frame.size(), 24u);
  EXPECT_EQ(std::vector<std::uint8_t>(frame.begin(), frame.begin() + 4),
            (std::vector<std::uint8_t>{0, 0, 255, 255}));
  EXPECT_EQ(std::vector<std::uint8_t>(frame.end() - 4, frame.end()),
            (std::vector<std::uint8_t>{30, 20, 10, 255}));

  // An equal size must keep the same GL object, while the 4 x 2 texture needs 32 bytes instead of
  // 24 and must get another. GL may hand out a deleted name again, so the inequality below counts
  // on the old object still existing when its replacement is created.
  const unsigned readback = renderer.exportReadback.handle.name;
  renderer.readExportFrame(texture);
  EXPECT_EQ(renderer.exportReadback.handle.name, readback);
  GlTexture other = createGlTexture2d(4, 2, GlFormat::rgba8);
  EXPECT_EQ(renderer.readExportFrame(other).size(), 32u);
  EXPECT_NE(renderer.exportReadback.handle.name, readback);

  // The size matches the first texture, which leaves the format as the reason for the refusal.
  GlTexture floats = createGlTexture2d(3, 2, GlFormat::rgba32f);
  // A try block is used because the message is compared as well as the exception type.
  try {
    renderer.readExportFrame(floats);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unsupported export pixel format.");
  }
}

TEST_F(GpuReadback, ExportTargetIsMadeOncePerSize) {
  renderer.ensureExportTarget(640, 360);
  const unsigned texture = renderer.exportTexture.handle.name;
  renderer.ensureExportTarget(640, 360);
  EXPECT_EQ(renderer.exportTexture.handle.name, texture);
  EXPECT_EQ(renderer.exportTarget.width, 640);
  // A new size must reach both the texture and the framebuffer target, or drawing and readback
  // would disagree about the extent.
  renderer.ensureExportTarget(320, 180);
  EXPECT_EQ(renderer.exportTexture.height, 180);
  EXPECT_EQ(renderer.exportTarget.height, 180);
}

}  // namespace
}  // namespace pelk
