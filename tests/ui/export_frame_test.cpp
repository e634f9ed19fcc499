// The plan band of an export frame: how the plan is framed and where it may draw.
#include <gtest/gtest.h>
#include <imgui.h>

#include "app/app_fixtures.hpp"
#include "files/builtin_projects.hpp"
#include "ui/export_frame.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

TEST(ExportPlanFraming, TheBandShowsTheWholePlanOrTheLiveView) {
  struct Case {
    const char* name;
    bool fit;
    glm::vec2 planMin, planMax, centre;
    float viewHeight, width, height;
    float scale;  // 0: no plan can be drawn
  };
  const Case cases[] = {
      {"whole plan, height decides", true, {0, 0}, {10, 8}, {0, 0}, 10, 1280, 720, 565.0f / 8.0f},
      {"whole plan, width decides", true, {0, 0}, {40, 4}, {0, 0}, 10, 1280, 720, 1200.0f / 40.0f},
      {"live view", false, {0, 0}, {10, 8}, {3, 2}, 10, 1280, 720, 56.5f},
      {"live view of no height", false, {0, 0}, {10, 8}, {3, 2}, 0, 1280, 720, 5650.0f},
      {"a plan of no extent", true, {2, 2}, {2, 2}, {0, 0}, 10, 1280, 720, 0.0f},
      {"no room for the band", false, {0, 0}, {10, 8}, {3, 2}, 10, 1280, 150, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoExportJob job;
    job.fitPlan = c.fit;
    job.planMin = c.planMin;
    job.planMax = c.planMax;
    job.planCenter = c.centre;
    job.planViewHeight = c.viewHeight;
    const PlanScreen screen = exportPlanScreen(job, c.width, c.height);
    EXPECT_FLOAT_EQ(screen.scale, c.scale);
    if (c.scale == 0.0f) continue;
    // The framed centre lands in the middle of the band, between y = 70 and height - 85.
    const glm::vec2 centre = c.fit ? (c.planMin + c.planMax) * 0.5f : c.centre;
    const glm::vec2 at = screen.planToScreen(centre);
    EXPECT_FLOAT_EQ(at.x, c.width / 2.0f);
    EXPECT_FLOAT_EQ(at.y, (70.0f + c.height - 85.0f) / 2.0f);
  }
}

TEST(ExportPlanLayer, AZoomedInPlanStaysInsideTheBand) {
  InterfaceLanguage english{kEnglish};
  UiHarness ui;
  VideoExportJob job;
  job.project = apartmentSample();
  job.plan = analyzePlan(job.project);
  job.planMin = {-1, -1};
  job.planMax = {11, 9};
  job.fitPlan = false;
  job.planCenter = {5, 4};
  job.planViewHeight = 2.0f;  // far closer than the plan: it overflows the frame on every side
  ImDrawList list(ImGui::GetDrawListSharedData());
  ui.draw = [&](App&) {
    list._ResetForNewFrame();
    list.Flags |= ImDrawListFlags_AllowVtxOffset;
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    list.PushClipRect(ImVec2(0, 0), ImVec2(1280, 720));
    drawExportPlanLayer(&list, job, nullptr, 1280, 720, 12.0f, job.planMin, job.planMax, {});
    EXPECT_EQ(list._ClipRectStack.Size, 1);  // as it was
  };
  ui.frame();
  int drawn = 0;
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    if (cmd.ElemCount == 0) continue;
    ++drawn;
    EXPECT_GE(cmd.ClipRect.x, 0.0f);
    EXPECT_GE(cmd.ClipRect.y, 70.0f);
    EXPECT_LE(cmd.ClipRect.z, 1280.0f);
    EXPECT_LE(cmd.ClipRect.w, 720.0f - 85.0f);
  }
  EXPECT_GT(drawn, 0);
}

}  // namespace
}  // namespace pelk::testing
