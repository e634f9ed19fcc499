// The tracing image under the plan with the mouse: moved while unlocked, in the way of the tools
// while unlocked, and its two-point scale.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/app_escape.hpp"
#include "app/app_plan_edit.hpp"
#include "app/app_workspace.hpp"
#include "model/elements.hpp"
#include "render/gpu_context.hpp"
#include "render/imgui_renderer.hpp"
#include "ui/plan_editing_fixture.hpp"

namespace pelk::testing {
namespace {

constexpr ImU32 kCalibrationLine = IM_COL32(255, 200, 70, 255);

// A plain 4 x 2 picture, 8 m wide from (1, 1): it covers (1, 1)-(9, 5).
class GpuPlanTracing : public GpuPlanEditing {
 public:
  GpuPlanTracing() {
    load(blankProject());
    app().tracing.tracingTexture = createGlTexture2d(4, 2, GlFormat::rgba8);
    const std::vector<std::uint8_t> grey(4 * 2 * 4, 128);
    uploadGlTexture(app().tracing.tracingTexture, grey.data());
    TracingLayer& layer = app().tracing.tracingLayer;
    layer.origin = {1.0f, 1.0f};
    layer.width = 8.0f;
    layer.pixelsX = 4;
    layer.pixelsY = 2;
    layer.locked = false;
    app().document.modified = false;
    ui.frame();
  }
};

TEST_F(GpuPlanTracing, AnUnlockedImageFollowsTheMouseAsWorkspaceState) {
  drag({3.0f, 3.0f}, {5.0f, 4.0f});
  EXPECT_EQ(app().tracing.tracingLayer.origin, glm::vec2(3.0f, 2.0f));
  EXPECT_FALSE(app().tracing.tracingDragging);
  EXPECT_TRUE(app().document.modified);
  EXPECT_TRUE(app().document.undoStack.empty());

  app().tracing.tracingLayer.locked = true;
  drag({5.0f, 4.0f}, {6.0f, 4.0f});
  EXPECT_EQ(app().tracing.tracingLayer.origin, glm::vec2(3.0f, 2.0f));
}

TEST_F(GpuPlanTracing, TheWallToolDrawsOverTheImageOnlyOnceItIsLocked) {
  struct Case {
    const char* name;
    bool locked;
    PlanPoint at;
    bool chain;
  };
  const Case cases[] = {
      {"unlocked, over the image", false, {3.0f, 3.0f}, false},
      {"unlocked, beside the image", false, {10.0f, 6.0f}, true},
      {"locked, over the image", true, {3.0f, 3.0f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cancelInteraction(app().plan, app().document, app().selection, app().selector, app().coverage);
    app().tracing.tracingLayer.locked = c.locked;
    app().plan.tool = kToolWalls;
    click(c.at);
    EXPECT_EQ(app().plan.wallChainActive, c.chain);
  }
}

TEST_F(GpuPlanTracing, TheScaleIsTakenFromTwoClicksInsideTheImage) {
  app().tracing.tracingCalibration = 1;
  app().plan.tool = kToolWalls;  // the capture keeps the mouse whatever the tool
  click({10.0f, 6.0f});     // beside the image: ignored
  EXPECT_EQ(app().tracing.tracingCalibration, 1);
  click({2.0f, 2.0f});
  EXPECT_EQ(app().tracing.tracingCalibration, 2);
  ui.moveMouse(at({5.0f, 2.0f}));
  EXPECT_FALSE(ui.verticesOfColour(kCalibrationLine).empty());
  click({6.0f, 2.0f});
  EXPECT_EQ(app().tracing.tracingCalibration, 3);
  EXPECT_FALSE(app().plan.wallChainActive);
  EXPECT_EQ(app().tracing.calibrationPoints[0], glm::vec2(2.0f, 2.0f));
  EXPECT_EQ(app().tracing.calibrationPoints[1], glm::vec2(6.0f, 2.0f));

  // 4 m on the plan are 8 m: twice the size about the first point.
  ASSERT_TRUE(applyTracingScale(app().tracing, app().document, app().mainWindow, 8.0f));
  EXPECT_FLOAT_EQ(app().tracing.tracingLayer.width, 16.0f);
  EXPECT_EQ(app().tracing.tracingLayer.origin, glm::vec2(0.0f, 0.0f));
  EXPECT_EQ(app().tracing.tracingCalibration, 0);
}

TEST_F(GpuPlanTracing, EscapeEndsTheScaleCapture) {
  app().tracing.tracingCalibration = 1;
  click({2.0f, 2.0f});
  escape();
  EXPECT_EQ(app().tracing.tracingCalibration, 0);
  EXPECT_TRUE(ui.verticesOfColour(kCalibrationLine).empty());
}

// The floor plan being traced is drawn over the coverage, which stays visible under it.
TEST_F(GpuPlanTracing, TheImageLiesOverTheCoverage) {
  app().plan.showCoverage = true;
  app().coverage.coveragePreview = createGlTexture2d(2, 2, GlFormat::rgba8);
  const std::vector<std::uint8_t> blue(2 * 2 * 4, 200);
  uploadGlTexture(app().coverage.coveragePreview, blue.data());
  app().coverage.coveragePreviewBounds = {0.0f, 0.0f, 10.0f, 6.0f};
  ui.frame();
  // The positions of the two pictures among the frame's draw commands.
  int coverage = -1, image = -1, index = 0;
  const ImDrawData& data = *ImGui::GetDrawData();
  for (int l = 0; l < data.CmdListsCount; ++l)
    for (const ImDrawCmd& cmd : data.CmdLists[l]->CmdBuffer) {
      if (cmd.TextureId == imguiTextureId(app().coverage.coveragePreview)) coverage = index;
      if (cmd.TextureId == imguiTextureId(app().tracing.tracingTexture)) image = index;
      ++index;
    }
  ASSERT_GE(coverage, 0);
  ASSERT_GE(image, 0);
  EXPECT_LT(coverage, image);
}

// The plan has queued the image for the frame when a window later in the same frame removes it,
// or replaces the project and with it the background: the frame must still render cleanly, and
// the texture goes once it has.
TEST_F(GpuPlanTracing, ABackgroundReleasedWhileTheFrameDrawsItLeavesNoGlError) {
  GlErrorWatch watch;
  struct Case {
    const char* name;
    std::function<void(GpuPlanTracing&)> release;
  };
  const Case cases[] = {
      {"Remove background", [](GpuPlanTracing& t) { t.ui.clickItem("Remove background"); }},
      {"a new project replaces it",
       [](GpuPlanTracing& t) {
         t.ui.draw = [](App& a) {
           a.frame();
           resetProject(a, blankProject(), false);
         };
         t.ui.frame();
         t.ui.draw = [](App& a) { a.frame(); };
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    watch.errors.clear();
    app().tracing.tracingTexture = createGlTexture2d(4, 2, GlFormat::rgba8);
    app().tracing.tracingLayer.encoded = "89504e47";
    app().tracing.tracingLayer.windowOpen = true;
    ui.frames(2);
    const unsigned shown = app().tracing.tracingTexture.handle.name;
    ASSERT_NE(glTextureContentVersion(shown), 0u);
    c.release(*this);
    ui.frame();
    EXPECT_FALSE(app().tracing.tracingTexture);
    EXPECT_EQ(glTextureContentVersion(shown), 0u);
    EXPECT_EQ(watch.errors, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace pelk::testing
