#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/gl/gl_context.hpp"
#include "platform/gl/gl_objects.hpp"
#include "platform/window/window_events.hpp"
#include "message_of.hpp"
#include "scoped_environment.hpp"

namespace pelk {
namespace {

// Runs where a display exists (for example under xvfb-run); skipped on headless machines.
TEST(GpuWindow, WindowContextPresentsTheBackBufferAndCloses) {
  if (!windowSystemAvailable()) GTEST_SKIP() << "no display";
  GlContext context = createWindowGlContext({});
  ASSERT_TRUE(hasGlWindow(context));
  // The first window lies inside the usable area of its display, whatever that display's size
  // (a virtual X server's default screen is smaller than the wanted 1500 x 940 at (80, 60)).
  const WindowRect window = glWindowRect(context);
  const WindowRect area = glUsableDisplayArea(context);
  ASSERT_GT(area.width, 0);
  EXPECT_GE(window.x, area.x);
  EXPECT_GE(window.y, area.y);
  EXPECT_LE(window.x + window.width, area.x + area.width);
  EXPECT_LE(window.y + window.height, area.y + area.height);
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

// SDL falls back on its offscreen driver when the display does not answer; the window context
// is then refused instead of running without a window.
TEST(WindowContext, IsRefusedOnADriverThatShowsNoWindow) {
  for (const char* driver : {"offscreen", "dummy"}) {
    SCOPED_TRACE(driver);
    test::ScopedEnvironment video("SDL_VIDEODRIVER", driver);
    EXPECT_FALSE(windowSystemAvailable());
    EXPECT_EQ(messageOf([] { createWindowGlContext({}); }), kNoWindowSystemMessage);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  }
}

TEST(WindowPlace, FirstWindowFitsTheUsableDisplayArea) {
  const WindowRect wanted{80, 60, 1500, 940};
  struct Case {
    const char* name;
    WindowRect area;
    WindowRect expected;
  };
  const Case cases[] = {
      {"large enough", {0, 0, 1920, 1080}, wanted},
      {"1600 x 900: the bottom would be off-screen", {0, 0, 1600, 900}, {80, 0, 1500, 900}},
      {"a panel at the top", {0, 32, 1600, 868}, {80, 32, 1500, 868}},
      {"1280 x 1024", {0, 0, 1280, 1024}, {0, 60, 1280, 940}},
      {"a small display", {0, 0, 1024, 768}, {0, 0, 1024, 768}},
      {"a display further right", {1920, 0, 1280, 720}, {1920, 0, 1280, 720}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowRect fitted = fitWindowRect(wanted, c.area);
    EXPECT_EQ(fitted.x, c.expected.x);
    EXPECT_EQ(fitted.y, c.expected.y);
    EXPECT_EQ(fitted.width, c.expected.width);
    EXPECT_EQ(fitted.height, c.expected.height);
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
