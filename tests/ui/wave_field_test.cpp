#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/app_wave_field.hpp"
#include "app/scene_view.hpp"
#include "field2d/field_readout.hpp"
#include "files/builtin_projects.hpp"
#include "model/physical_constants.hpp"
#include "model/plan_analysis.hpp"
#include "render/field_fixture.hpp"
#include "render/gpu_context.hpp"
#include "ui/wave_probes_panel.hpp"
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
    ui.draw = [](App& app) { waveProbesPanel(app.waveField, app.viewSettings, app.plan.tool); };
    App& a = ui.app();
    a.viewSettings.field = true;
    a.viewSettings.probes = true;
    // 30 ns of A = sin, B = cos, with A outside the area for a while in the middle.
    for (int k = 100; k <= 400; ++k) {
      const double t = 0.1 * k;
      const float a0 = k >= 200 && k < 210 ? std::numeric_limits<float>::quiet_NaN()
                                           : 0.02f * float(std::sin(t));
      a.waveField.probeTrace.push_back({t, a0, 0.05f * float(std::cos(t))});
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
  EXPECT_EQ(ui.app().plan.tool, 7);
  ui.clickItem("Compare B");
  EXPECT_TRUE(ui.app().viewSettings.secondProbe);
  ui.frame();
  ui.clickItem("Place B");
  EXPECT_EQ(ui.app().plan.tool, 8);

  ui.app().waveField.activityThreshold = 5.0f;
  ui.frame();
  EXPECT_EQ(ui.app().waveField.activityThreshold, 1.0f);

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
    app.document.project = apartmentSample();
    discardEdit(app.document);
    app.mainWindow.viewMode = ViewMode::plan;
    app.viewSettings.probes = true;
    app.viewSettings.fieldSettings.resolution = 160;  // llvmpipe runs the kernels on the CPU
    app.waveField.playbackSpeed = 40.0f;              // ns per second: 0.67 ns a frame
    setContinuousField(app, true);
    ui.draw = [](App& a) { a.frame(); };
    // Until the carrier has turned on; the clock waits for the solver.
    for (int frame = 0; frame < 400 && app.waveField.fieldTime < 12.0f; ++frame) ui.frame();
    const FieldStepper& field = app.renderer.field;
    ASSERT_TRUE(field.configured) << app.mainWindow.status;
    EXPECT_TRUE(app.viewSettings.field);
    EXPECT_GT(field.stepCount, 0u);
    EXPECT_GT(app.waveField.fieldTime, 0.0f);
    EXPECT_FALSE(app.waveField.probeTrace.empty());
    const std::vector<std::uint8_t> before = ui.pixels();
    ui.frames(4);
    const std::vector<std::uint8_t> after = ui.pixels();
    // Pixels of the plan canvas that changed between the two pictures.
    const int x0 = int(app.plan.planCanvasPos.x), y0 = int(app.plan.planCanvasPos.y);
    const int x1 = x0 + int(app.plan.planCanvasSize.x), y1 = y0 + int(app.plan.planCanvasSize.y);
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
  setContinuousField(app, true);
  ui.frame();
  EXPECT_FALSE(app.viewSettings.field);
  EXPECT_FALSE(app.waveField.fieldPlaying);
  EXPECT_EQ(app.mainWindow.status.rfind("2D field stopped: ", 0), 0u) << app.mainWindow.status;
  EXPECT_NE(app.mainWindow.status.find(" Showing radio paths instead."), std::string::npos);
  EXPECT_FALSE(app.renderer.field.configured);
  EXPECT_EQ(app.renderer.field.device, app.renderer.context);
  ui.frame();
  EXPECT_TRUE(ui.findItem("Reflections / diffraction"));
  EXPECT_FALSE(app.document.modified);
  ui.clickItem("3D view");  // switching the views is no change either
  EXPECT_FALSE(app.document.modified);
  ui.clickItem("Reflections / diffraction");
  ui.frame();
  EXPECT_TRUE(app.document.modified);
}


// The texture's bilinear sample at a plan point of the study.
template <typename T>
T atPlanPoint(const std::vector<T>& texels, const FieldStudy& s, glm::vec2 p) {
  return sampleTexture(texels, s.cells, (p - s.regionMin) / (s.regionMax - s.regionMin));
}

// Seen from above, the scene shows the main field as a translucent surface at the receiver's
// height over air, with the field's colour and alpha, and none of it next to the wall.
TEST(GpuWaveField, TheSceneShowsTheFieldAsASurfaceOverAir) {
  for (ComputeEngine engine : {ComputeEngine::cpu, ComputeEngine::gpu}) {
    SCOPED_TRACE(computeEngineName(engine));
    makeGlContextCurrent(sharedHeadlessGlContext());
    App app;
    app.renderer.initialize(sharedHeadlessGlContext());
    app.renderer.setComputeEngine(engine);
    Renderer& r = app.renderer;
    // Only the base scene and the surface: no occlusion or edge filter over the colours.
    r.scenePasses[kAmbientShadingPass] = false;
    r.scenePasses[kAntialiasingPass] = false;
    r.camera.pitch = 1.5f;
    r.camera.distance = 6.0f;
    app.document.project = fieldProject(FieldWall::plain);
    app.viewSettings.field = true;
    app.viewSettings.fieldSettings.resolution = 64;
    r.coverageBounds = coverageBounds(app.document.project, std::nullopt);
    // Looking down on the emitter.
    const std::array<float, 4>& b = r.coverageBounds;
    r.camera.pan = {1.6f - (b[0] + b[2]) / 2.0f, 0.0f, 1.9f - (b[1] + b[3]) / 2.0f};
    FieldStepper& field = r.field;
    const FieldSettings& settings = app.viewSettings.fieldSettings;
    const glm::vec2 low{r.coverageBounds[0], r.coverageBounds[1]};
    const glm::vec2 high{r.coverageBounds[2], r.coverageBounds[3]};
    ASSERT_TRUE(field.configure(app.document.project, low, high, settings));
    field.advance(14.0, settings, 1000);

    SceneRenderInputs in;
    in.width = 320;
    in.height = 240;
    in.view = sceneRenderView(app.viewSettings);
    const PlanGeometry plan = analyzePlan(app.document.project);
    r.renderScene(app.document.project, plan, in);
    const std::vector<std::uint8_t> without = readGlTexture(r.sceneTexture);
    in.field = fieldSurfaceOf(app.renderer, app.viewSettings.fieldSettings);
    r.renderScene(app.document.project, plan, in);
    const std::vector<std::uint8_t> with = readGlTexture(r.sceneTexture);
    ASSERT_EQ(takeGlError(), 0u);

    field.uploadScalarField();
    const std::vector<glm::vec2> scalar = texelsOf<glm::vec2>(field.scalarField[0]);
    const std::vector<glm::vec4> colours = colourTexelsOf(field.colour);
    const float height = app.document.project.currentReceiver.position.z;
    auto pixelOf = [&](glm::vec2 p) {
      const glm::vec3 s =
          projectToScreen(r.viewProjection, {p.x, height, p.y}, r.sceneTargetWidth,
                          r.sceneTargetHeight);
      const bool onScreen = s.x >= 0.0f && s.y >= 0.0f && s.x < float(r.sceneTargetWidth) &&
                            s.y < float(r.sceneTargetHeight);
      EXPECT_TRUE(onScreen) << s.x << ", " << s.y;
      return onScreen ? (size_t(s.y) * size_t(r.sceneTargetWidth) + size_t(s.x)) * 4 : 0;
    };
    int checked = 0;
    for (glm::vec2 p : {glm::vec2(1.7f, 1.6f), glm::vec2(1.1f, 1.9f), glm::vec2(2.0f, 1.2f)}) {
      SCOPED_TRACE(::testing::Message() << p.x << ", " << p.y);
      const size_t k = pixelOf(p);
      const float v = atPlanPoint(scalar, field.study, p).x;
      const glm::vec4 c = atPlanPoint(colours, field.study, p);
      const float alpha = fieldSurfaceAlpha(1.0f, v, settings.contrast, settings.opacity);
      int change = 0;
      for (int ch = 0; ch < 3; ++ch) change += std::abs(with[k + ch] - without[k + ch]);
      EXPECT_GT(change, 20) << "alpha " << alpha;  // the surface is plainly there
      for (int ch = 0; ch < 3; ++ch) {
        const float expected = without[k + ch] / 255.0f * (1.0f - alpha) + c[ch] * alpha;
        EXPECT_NEAR(with[k + ch] / 255.0f, expected, 4.0f / 255.0f) << "channel " << ch;
      }
      ++checked;
    }
    EXPECT_EQ(checked, 3);
    // Beside the wall's face the surface is cut away.
    const size_t beside = pixelOf({2.0f, 2.6f - 0.15f - 0.5f * field.study.dy});
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(with[beside + ch], without[beside + ch]);
  }
}

// The frame's field step on an electromagnetic field with the energy window open: the history
// keeps a sample at most every sixteenth of a period (0.5 ns at most) over about two periods,
// and their average per tile; the probe trace holds what the probes read.
TEST(GpuWaveField, FieldStepKeepsTheDiagnosticsHistoryAndTheProbeTrace) {
  makeGlContextCurrent(sharedHeadlessGlContext());
  App app;
  app.renderer.initialize(sharedHeadlessGlContext());
  app.document.project = fieldProject(FieldWall::plain);
  // Fine enough that two periods of the study's wavelength (2.5 m here) span less than the run.
  app.renderer.coverageBounds = {kFieldPlanMin.x, kFieldPlanMin.y, kFieldPlanMax.x, kFieldPlanMax.y};
  app.viewSettings.fieldSettings.resolution = 96;
  app.viewSettings.fieldSettings.electromagnetic = true;
  app.viewSettings.field = true;
  app.viewSettings.probes = true;
  app.viewSettings.probePoints = {glm::vec2(2.0f, 1.6f), glm::vec2(30.0f, 30.0f)};
  app.waveField.energyDiagnosticsOpen = true;
  const FieldStepper& field = app.renderer.field;
  app.fieldStep();  // configures the field and restarts the clock
  ASSERT_TRUE(field.configured);
  app.waveField.fieldTime = 30.0f;
  for (int frame = 0; frame < 400 && double(field.stepCount + 1) * field.study.dt < 30.0; ++frame)
    app.fieldStep();
  const FieldStudy& s = field.study;
  const double t = double(field.stepCount) * double(s.dt);
  const double interval = std::min(double(s.wavelength / kSpeedOfLightMPerNsF) / 16.0, 0.5);
  const double periods = 2.0 * double(s.wavelength) / double(kSpeedOfLightMPerNsF);
  const std::vector<EnergyHistoryEntry>& h = app.waveField.energyHistory;
  ASSERT_LT(periods, 25.0);
  ASSERT_GE(h.size(), 3u);
  EXPECT_NEAR(h.back().timeNs, t, double(s.dt) * 20.0);
  EXPECT_GE(h.front().timeNs, t - periods);
  EXPECT_LT(h.front().timeNs, t - periods + interval + double(s.dt));
  for (size_t e = 1; e < h.size(); ++e) EXPECT_GE(h[e].timeNs - h[e - 1].timeNs, interval - 1e-9);
  ASSERT_EQ(app.waveField.energyTiles.size(), h.back().tiles.size());
  for (size_t k = 0; k < app.waveField.energyTiles.size(); ++k) {
    DiagnosticTile mean{};
    for (const EnergyHistoryEntry& entry : h) {
      for (int v = 0; v < 6; ++v) mean[v] += entry.tiles[k][v];
      mean[kTileLargest] = std::max(mean[kTileLargest], entry.tiles[k][kTileLargest]);
    }
    for (int v = 0; v < 6; ++v)
      EXPECT_FLOAT_EQ(app.waveField.energyTiles[k][v], mean[v] / float(h.size()));
    EXPECT_EQ(app.waveField.energyTiles[k][kTileLargest], mean[kTileLargest]);
    EXPECT_EQ(app.waveField.energyTiles[k][kTileCells], h.back().tiles[k][kTileCells]);
  }

  // The trace's newest sample is what the probes read now; B lies outside the study.
  ASSERT_FALSE(app.waveField.probeTrace.empty());
  const glm::vec2 now = app.renderer.field.readProbes(app.viewSettings.probePoints[0],
                                                      app.viewSettings.probePoints[1]);
  EXPECT_EQ(app.waveField.probeTrace.back().timeNs, t);
  EXPECT_EQ(app.waveField.probeTrace.back().a, now.x);
  EXPECT_NE(now.x, 0.0f);
  EXPECT_TRUE(std::isnan(app.waveField.probeTrace.back().b));

  // Closing the window empties the history; a scalar field keeps none.
  app.waveField.energyDiagnosticsOpen = false;
  app.fieldStep();
  EXPECT_TRUE(app.waveField.energyHistory.empty());
  EXPECT_TRUE(app.waveField.energyTiles.empty());
  app.waveField.energyDiagnosticsOpen = true;
  app.viewSettings.fieldSettings.electromagnetic = false;
  app.fieldStep();
  EXPECT_TRUE(app.waveField.energyHistory.empty());
}
}  // namespace
}  // namespace pelk::testing
