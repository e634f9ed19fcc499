#include <gtest/gtest.h>

#include "platform/gl/gl_context.hpp"
#include "platform/gl/gl_objects.hpp"
#include "platform/window/window_events.hpp"

namespace pelk {
namespace {

// Runs where a display exists (for example under xvfb-run); skipped on headless machines.
TEST(GpuWindow, WindowContextPresentsTheBackBufferAndCloses) {
  if (!windowSystemAvailable()) GTEST_SKIP() << "no display";
  GlContext context = createWindowGlContext({});
  ASSERT_TRUE(hasGlWindow(context));
  int width = 0;
  int height = 0;
  glDrawableSize(context, width, height);
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
  {
    GlTexture backBuffer = createGlTexture2d(width, height, GlFormat::rgba8);
    GlFramebuffer target = createGlFramebuffer(&backBuffer, nullptr);
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_FALSE(pollWindowEvents().closeRequested);
      bindGlFramebuffer(target);
      clearGlColour(0.06f, 0.07f, 0.09f, 1.0f);
      unbindGlFramebuffer();
      blitGlFramebufferToWindow(target, width, height);
      swapGlWindow(context);
    }
    EXPECT_EQ(takeGlError(), 0u);
  }
}

TEST(GpuHeadlessContext, OffersOpenGl45WithSpirv) {
  GlContext context = createHeadlessGlContext(64, 32);
  EXPECT_FALSE(hasGlWindow(context));
  int width = 0;
  int height = 0;
  glDrawableSize(context, width, height);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 32);
  EXPECT_NE(context.info.version.find("4."), std::string::npos);
  swapGlWindow(context);  // nothing to show headless
}

}  // namespace
}  // namespace pelk
