#include "platform/gl/gl_objects.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/gpu_context.hpp"

namespace pelk {
namespace {

class GpuGlObjects : public GpuTest {};

TEST_F(GpuGlObjects, TexturesAndBuffersRoundTrip) {
  // 3D texture: texel (x, y, z) = x + 10 y + 100 z, read back in the same order.
  GlTexture volume = createGlTexture3d(3, 2, 2, GlFormat::r32f);
  std::vector<float> texels;
  for (int z = 0; z < 2; ++z)
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) texels.push_back(float(x + 10 * y + 100 * z));
  uploadGlTexture(volume, texels.data());
  const std::vector<std::uint8_t> bytes = readGlTexture(volume);
  ASSERT_EQ(bytes.size(), texels.size() * sizeof(float));
  std::vector<float> back(texels.size());
  std::memcpy(back.data(), bytes.data(), bytes.size());
  EXPECT_EQ(back, texels);

  // New buffers read as zero; updates land at their offset; an odd byte size is fine.
  GlBuffer buffer = createGlBuffer(7);
  const std::uint8_t two[] = {5, 6};
  updateGlBuffer(buffer, 3, 2, two);
  std::vector<std::uint8_t> contents(7, 9);
  readGlBuffer(buffer, 0, 7, contents.data());
  EXPECT_EQ(contents, (std::vector<std::uint8_t>{0, 0, 0, 5, 6, 0, 0}));
  EXPECT_EQ(takeGlError(), 0u);
}

// A picture kept while the textures it was drawn from are unchanged relies on every write
// counting, and on a draw that cannot write the depth leaving it as it was.
TEST_F(GpuGlObjects, DrawsCountAsDepthWritesOnlyWhereTheyWriteDepth) {
  GlTexture colour = createGlTexture2d(8, 8, GlFormat::rgba8);
  GlTexture depth = createGlTexture2d(8, 8, GlFormat::depth32f);
  GlFramebuffer target = createGlFramebuffer(&colour, &depth);
  GlVertexArray noVertices = createGlVertexArray({});
  bindGlFramebuffer(target);
  bindGlVertexArray(noVertices);
  const auto version = [](const GlTexture& t) { return glTextureContentVersion(t.handle.name); };
  struct Case {
    const char* name;
    GlDepthState depth;
    bool depthWritten;
  };
  const Case cases[] = {
      {"tested, written", {true, true, GlCompare::lessEqual}, true},
      {"tested, not written", {true, false, GlCompare::lessEqual}, false},
      {"not tested", {false, true, GlCompare::always}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    applyGlDepth(c.depth);
    const std::uint64_t colourBefore = version(colour), depthBefore = version(depth);
    drawGlTriangles(0, 0);
    EXPECT_NE(version(colour), colourBefore);
    EXPECT_EQ(version(depth) != depthBefore, c.depthWritten);
  }
  applyGlDepth({false, false, GlCompare::always});
  const std::uint64_t depthBefore = version(depth);
  clearGlDepth(1.0f);
  EXPECT_NE(version(depth), depthBefore);
  applyGlDepth({});
  unbindGlFramebuffer();
  EXPECT_EQ(takeGlError(), 0u);
}

TEST_F(GpuGlObjects, FencesAndTimestampsComplete) {
  GlQuery before = createGlTimestampQuery();
  GlQuery after = createGlTimestampQuery();
  recordGlTimestamp(before);
  GlTexture texture = createGlTexture2d(64, 64, GlFormat::rgba8);
  GlFramebuffer target = createGlFramebuffer(&texture, nullptr);
  bindGlFramebuffer(target);
  clearGlColour(1, 0, 0, 1);
  recordGlTimestamp(after);
  GlFence fence = insertGlFence();
  finishGl();
  EXPECT_TRUE(glFenceSignaled(fence));
  ASSERT_TRUE(glQueryAvailable(before));
  ASSERT_TRUE(glQueryAvailable(after));
  EXPECT_LE(glQueryValue(before), glQueryValue(after));
  EXPECT_FALSE(glFenceSignaled(GlFence{}));
  EXPECT_EQ(takeGlError(), 0u);
}

}  // namespace
}  // namespace pelk
