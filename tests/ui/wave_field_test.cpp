#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "files/builtin_projects.hpp"
#include "ui_harness.hpp"

namespace pelk::testing {
namespace {

const ImVec2 kDisplay(1600, 900);
constexpr ImU32 kProbeA = IM_COL32(100, 195, 255, 255);
constexpr ImU32 kProbeB = IM_COL32(255, 150, 100, 255);
constexpr ImU32 kPlotBackground = IM_COL32(12, 19, 26, 255);

struct Box {
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
};
Box boxOf(const std::vector<ImVec2>& points) {
  Box b;
  for (const ImVec2& p : points) {
    b.left = std::min(b.left, p.x);
    b.right = std::max(b.right, p.x);
    b.top = std::min(b.top, p.y);
    b.bottom = std::max(b.bottom, p.y);
  }
  return b;
}

class WaveProbesPanel : public UiTest {
 protected:
  WaveProbesPanel() {
    ui.setDisplay(kDisplay);
    ui.draw = [](App& app) { app.waveProbesPanel(); };
    App& a = ui.app();
    a.viewSettings.field = true;
    a.viewSettings.probes = true;
    // 30 ns of A = sin, B = cos, with A outside the area for a while in the middle.
    for (int k = 100; k <= 400; ++k) {
      const double t = 0.1 * k;
      const float a0 = k >= 200 && k < 210 ? std::numeric_limits<float>::quiet_NaN()
                                           : 0.02f * float(std::sin(t));
      a.probeTrace.push_back({t, a0, 0.05f * float(std::cos(t))});
    }
  }
};

// The plot spans the last 30 ns across the full width, each probe's values scaled by the
// largest shown value to 0.44 of the height about the middle line; B only while compared.
TEST_F(WaveProbesPanel, PlotsTheShownProbesOverTheLast30Ns) {
  ui.frames(2);
  const Box plot = boxOf(ui.verticesOfColour(kPlotBackground));
  const std::vector<ImVec2> a = ui.verticesOfColour(kProbeA);
  ASSERT_FALSE(a.empty());
  EXPECT_TRUE(ui.verticesOfColour(kProbeB).empty());
  const Box trace = boxOf(a);
  EXPECT_NEAR(plot.bottom - plot.top, 130.0f, 1.5f);
  EXPECT_NEAR(trace.left, plot.left, 2.0f);
  EXPECT_NEAR(trace.right, plot.right, 2.0f);
  // A alone sets the scale: its peaks reach 0.44 x 130 px from the middle.
  const float middle = plot.top + 65.0f;
  EXPECT_NEAR(middle - trace.top, 0.44f * 130.0f, 2.5f);
  EXPECT_NEAR(trace.bottom - middle, 0.44f * 130.0f, 2.5f);

  ui.app().viewSettings.secondProbe = true;
  ui.frames(2);
  const Box b = boxOf(ui.verticesOfColour(kProbeB));
  ASSERT_GT(b.right, b.left);
  EXPECT_NEAR(middle - b.top, 0.44f * 130.0f, 2.5f);  // B's larger values set the shared scale
  EXPECT_LT(middle - boxOf(ui.verticesOfColour(kProbeA)).top, 0.44f * 130.0f * 0.5f);
}

TEST_F(WaveProbesPanel, ButtonsChooseThePlanToolsOfTheProbes) {
  ui.frames(2);
  EXPECT_FALSE(ui.findItem("Place B"));
  ui.clickItem("Place A in plan");
  EXPECT_EQ(ui.app().tool, 7);
  ui.clickItem("Compare B");
  EXPECT_TRUE(ui.app().viewSettings.secondProbe);
  ui.frame();
  ui.clickItem("Place B");
  EXPECT_EQ(ui.app().tool, 8);

  ui.app().activityThreshold = 5.0f;
  ui.frame();
  EXPECT_EQ(ui.app().activityThreshold, 1.0f);

  // Without the field view the window only says what to switch on.
  ui.app().viewSettings.field = false;
  ui.frames(2);
  EXPECT_FALSE(ui.findItem("Place A in plan"));
  ui.app().viewSettings.probes = false;
  ui.frame();
  EXPECT_FALSE(ui.findItem("Activity threshold"));
}

// The real frame with the apartment on the plan: the field configures, steps with the clock,
// and the plan canvas shows it moving; on either engine.
TEST(GpuWaveField, TheMainWindowShowsTheMovingField) {
  for (ComputeEngine engine : {ComputeEngine::cpu, ComputeEngine::gpu}) {
    SCOPED_TRACE(computeEngineName(engine));
    GpuUiHarness ui(kDisplay);
    App& app = ui.app();
    app.renderer.setComputeEngine(engine);
    app.project = apartmentSample();
    app.discardEdit();
    app.viewMode = 0;
    app.viewSettings.probes = true;
    app.viewSettings.fieldSettings.resolution = 160;  // llvmpipe runs the kernels on the CPU
    app.playbackSpeed = 40.0f;  // ns per second: 0.67 ns a frame
    app.setContinuousField(true);
    ui.draw = [](App& a) { a.frame(); };
    // Until the carrier has turned on; the clock waits for the solver.
    for (int frame = 0; frame < 400 && app.fieldTime < 12.0f; ++frame) ui.frame();
    const FieldGpu& field = app.renderer.field;
    ASSERT_TRUE(field.configured) << app.status;
    EXPECT_TRUE(app.viewSettings.field);
    EXPECT_GT(field.stepCount, 0u);
    EXPECT_GT(app.fieldTime, 0.0f);
    EXPECT_FALSE(app.probeTrace.empty());
    const std::vector<std::uint8_t> before = ui.pixels();
    ui.frames(4);
    const std::vector<std::uint8_t> after = ui.pixels();
    // Pixels of the plan canvas that changed between the two pictures.
    const int x0 = int(app.planCanvasPos.x), y0 = int(app.planCanvasPos.y);
    const int x1 = x0 + int(app.planCanvasSize.x), y1 = y0 + int(app.planCanvasSize.y);
    int changed = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const size_t k = (size_t(y) * size_t(kDisplay.x) + size_t(x)) * 4;
        if (std::abs(before[k] - after[k]) + std::abs(before[k + 1] - after[k + 1]) +
                std::abs(before[k + 2] - after[k + 2]) > 6)
          ++changed;
      }
    }
    EXPECT_GT(changed, 500);
    ui.writeScreenshot(std::string("wave-field-") + computeEngineName(engine));
  }
}

// A field that cannot be built gives the views back to the radio paths, with a fresh field on
// the device; the frame's own change does not mark the project modified.
TEST(GpuWaveField, AFieldThatFailsGivesWayToTheRadioPaths) {
  GpuUiHarness ui(kDisplay);
  App& app = ui.app();
  ui.draw = [](App& a) { a.frame(); };
  ui.frames(2);
  app.viewSettings.fieldSettings.resolution = 2000;
  app.setContinuousField(true);
  ui.frame();
  EXPECT_FALSE(app.viewSettings.field);
  EXPECT_FALSE(app.fieldPlaying);
  EXPECT_EQ(app.status.rfind("2D field stopped: ", 0), 0u) << app.status;
  EXPECT_NE(app.status.find(" Showing radio paths instead."), std::string::npos);
  EXPECT_FALSE(app.renderer.field.configured);
  EXPECT_EQ(app.renderer.field.device, app.renderer.context);
  ui.frame();
  EXPECT_TRUE(ui.findItem("Reflections / diffraction"));
  EXPECT_FALSE(app.modified);
  ui.clickItem("3D view");
  EXPECT_TRUE(app.modified);
}

}  // namespace
}  // namespace pelk::testing
