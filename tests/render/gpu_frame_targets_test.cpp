/*
 * Checks how a view size is fitted into the scene target limit, and when Renderer reuses, rebuilds
 * or resizes the targets it holds. The fixture initialises a new Renderer for each of its tests on
 * one shared headless context, so any change to that context must be undone before the next test.
 * Reuse is judged by GL names staying the same, rebuilding by the recorded sizes.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "gpu_context.hpp"
#include "render/renderer.hpp"

namespace pelk {
namespace {

TEST(SceneTargetSize, FitsIn2560By1440KeepingTheAspect) {
  struct Case {
    int viewWidth, viewHeight, width, height;
  };
  // The tighter side sets one scale for both: 3000 x 1000 shrinks by 2560 / 3000, and 853.3
  // becomes 853. Sizes that fit are not enlarged, and a zero or negative side becomes 1.
  const Case cases[] = {
      {3840, 2160, 2560, 1440}, {3000, 1000, 2560, 853}, {0, 0, 1, 1},
      {800, 600, 800, 600},     {1000, 3000, 480, 1440}, {-5, 20, 1, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.viewWidth << " x " << c.viewHeight);
    int w = 0;
    int h = 0;
    sceneTargetSize(c.viewWidth, c.viewHeight, w, h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
  }
}

class GpuFrameTargets : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    renderer.initialize(sharedHeadlessGlContext());
  }
  Renderer renderer;
};

TEST_F(GpuFrameTargets, SceneTargetsAreMadeOncePerTargetSize) {
  renderer.createSceneTargets(3840, 2160);
  EXPECT_EQ(renderer.sceneTargetWidth, 2560);
  EXPECT_EQ(renderer.sceneDepth.width, 2560);
  EXPECT_EQ(renderer.antialiasTexture.height, 1440);
  const unsigned scene = renderer.sceneTexture.handle.name;
  const unsigned target = renderer.sceneTarget.handle.name;
  renderer.createSceneTargets(3840, 2160);
  renderer.createSceneTargets(5120, 2880);  // the same targets after scaling
  EXPECT_EQ(renderer.sceneTexture.handle.name, scene);
  EXPECT_EQ(renderer.sceneTarget.handle.name, target);
  renderer.createSceneTargets(640, 480);
  EXPECT_EQ(renderer.sceneTexture.width, 640);
  EXPECT_EQ(renderer.baseSceneTexture.height, 480);
}

TEST_F(GpuFrameTargets, FailurePartWayMakesTheNextCallRebuild) {
  renderer.createSceneTargets(800, 600);
  renderer.testFailureLabel = "Base target";
  try {
    renderer.createSceneTargets(1024, 768);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("GPU memory allocation failed. Base target (GL", 0), 0u);
  }
  // A width of 0 after the failure matches no real request, so repeating 1024 x 768 builds the set
  // instead of taking the half-made one for finished.
  EXPECT_EQ(renderer.sceneTargetWidth, 0);
  renderer.createSceneTargets(1024, 768);
  EXPECT_EQ(renderer.sceneTargetWidth, 1024);
  EXPECT_EQ(renderer.baseSceneTarget.width, 1024);
}

TEST_F(GpuFrameTargets, BackBufferFollowsTheDrawableAndClearsToTheFrameColour) {
  EXPECT_EQ(renderer.backBuffer.width, kTestBackBufferWidth);
  EXPECT_EQ(renderer.backBuffer.height, kTestBackBufferHeight);
  EXPECT_EQ(renderer.adapterName, sharedHeadlessGlContext().info.renderer);
  renderer.clearBackBuffer();
  renderer.present();
  const std::vector<std::uint8_t> texels = readGlTexture(renderer.backBuffer);
  // 0.06, 0.07, 0.09, 1.0 in 8-bit unorm.
  EXPECT_EQ(texels[0], 15);
  EXPECT_EQ(texels[1], 18);
  EXPECT_EQ(texels[2], 23);
  EXPECT_EQ(texels[3], 255);

  GlContext& context = sharedHeadlessGlContext();
  resizeHeadlessGlContext(context, 320, 200);
  renderer.resizeBackBuffer();
  // The shared context gets its size back at once; the renderer still holds 320 x 200 because
  // resizeBackBuffer is not called again.
  resizeHeadlessGlContext(context, kTestBackBufferWidth, kTestBackBufferHeight);
  EXPECT_EQ(renderer.backBuffer.width, 320);
  EXPECT_EQ(renderer.backBufferTarget.height, 200);

  // Without initialize, resizing must leave the back buffer empty.
  Renderer uninitialised;
  uninitialised.resizeBackBuffer();
  EXPECT_FALSE(uninitialised.backBuffer);
}

}  // namespace
}  // namespace pelk
