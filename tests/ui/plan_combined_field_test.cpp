// The combined field on the plan canvas: its cells, masks, arrows and boxes where the transform
// puts them, the "Combined field" switch with "Field controls", and the zoom it allows.
#include <glm/common.hpp>

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "app/combined_field_state.hpp"
#include "app/view_commands.hpp"
#include "combined_field_fixture.hpp"
#include "files/builtin_projects.hpp"
#include "model/fnv_hash.hpp"
#include "platform/gl/gl_objects.hpp"
#include "render/renderer.hpp"
#include "ui/combined_field_drawing.hpp"
#include "ui/plan_host.hpp"
#include "ui/plan_pixels.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

Rgb rgbOf(const glm::vec4& c) {
  return {float(int(c.r * 255.0f)), float(int(c.g * 255.0f)), float(int(c.b * 255.0f))};
}

// The screen pixel of section point (u, v) of the held slice.
glm::vec2 sectionPixel(const App& app, double u, double v) {
  const ExchangeSlice& s = *app.localVolume.slice;
  const glm::dvec2 p = s.planeComponents(s.planePoint(u, v));
  return glm::floor(PlanTransform{app.plan.planCanvasPos, app.plan}.planToScreen(glm::vec2(p)));
}

TEST(GpuPlanCombinedField, TheCanvasDrawsTheHeldSliceWhereItsSamplesLie) {
  GpuUiHarness ui(ImVec2(900, 760));
  App& app = ui.app();
  installSlice(app, fixtureSlice());
  struct Case {
    const char* name;
    SliceMode mode;
    double phase;
  };
  const Case cases[] = {{"signal strength", SliceMode::signalStrength, 0.0},
                        {"wave oscillation", SliceMode::waveOscillation, 1.1}};
  hostPlan(ui, {840.0f, 700.0f});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.localVolume.sliceSettings.mode = c.mode;
    app.localVolume.sliceSettings.phase = c.phase;
    ui.frames(2);
    ASSERT_TRUE(app.localVolume.slice) << app.localVolume.sliceSettings.status;
    ui.writeScreenshot(std::string("plan-combined-field-") + (c.mode == SliceMode::waveOscillation ? "wave" : "strength"));
    const Frame frame{ui.pixels(), 900};
    const ExchangeSlice& s = *app.localVolume.slice;
    // The fit frames the slice: its 2 m span fills most of the canvas.
    EXPECT_GT(app.plan.planZoom, 250.0f);
    // Cells away from the region box, the arrows and the title: the colour of their own sample.
    for (const auto& [column, row] : {std::pair{0, 7}, {6, 6}, {7, 3}, {3, 5}}) {
      SCOPED_TRACE(::testing::Message() << "column " << column << " row " << row);
      const VolumePhasor& p = s.fields[std::size_t(row * kFixtureSide + column)];
      const Rgb expected = rgbOf(exchangeSliceColor(s, p.electric, app.localVolume.sliceSettings));
      EXPECT_LT(distance(frame.at(sectionPixel(app, column + 0.3, row + 0.7)), expected), 2.5f);
    }
    // The unavailable sample: dark amber off its diagonal, the hatch on it.
    EXPECT_LT(distance(frame.at(sectionPixel(app, 5.2, 2.8)), Rgb{77, 58, 37}), 2.5f);
    EXPECT_LT(frame.nearest(sectionPixel(app, 5.5, 2.5), mix(Rgb{77, 58, 37}, Rgb{215, 165, 87},
                                                               160.0f / 255.0f)),
              25.0f);
    // The coupled region's box and the section's outline.
    EXPECT_LT(frame.nearest(sectionPixel(app, 4.0, 3.0), Rgb{225, 187, 105}), 40.0f);
    EXPECT_LT(frame.nearest(sectionPixel(app, 8.0, 4.3), Rgb{92, 207, 217}), 40.0f);
  }
}

TEST(GpuPlanCombinedField, AVerticalSectionStandsAloneWithHeightUpward) {
  GpuUiHarness ui(ImVec2(900, 760));
  App& app = ui.app();
  app.document.project = apartmentSample();
  ExchangeSlice slice = fixtureSlice(4);
  slice.plane = SlicePlane::xz;  // through row 3
  slice.selectedColumn = 3;
  installSlice(app, std::move(slice));
  hostPlan(ui, {840.0f, 700.0f});
  ui.frames(2);
  ui.writeScreenshot("plan-combined-field-vertical");
  ASSERT_TRUE(app.localVolume.slice);
  const Frame frame{ui.pixels(), 900};
  const ExchangeSlice& s = *app.localVolume.slice;
  // Layer 0 at the bottom, layer 3 at the top, each the colour of its sample in row 3.
  EXPECT_GT(sectionPixel(app, 1.5, 0.5).y, sectionPixel(app, 1.5, 3.5).y);
  for (int32_t layer : {0, 3}) {
    const VolumePhasor& p = s.fields[std::size_t((layer * kFixtureSide + 3) * kFixtureSide + 1)];
    const Rgb expected = rgbOf(exchangeSliceColor(s, p.electric, app.localVolume.sliceSettings));
    EXPECT_LT(distance(frame.at(sectionPixel(app, 1.3, layer + 0.3)), expected), 2.5f);
  }
  // No plan layers over a vertical section: the apartment's walls are not drawn, the caption is.
  EXPECT_TRUE(ui.verticesOfColour(IM_COL32(218, 227, 237, 255)).empty());
  EXPECT_FALSE(ui.verticesOfColour(IM_COL32(220, 235, 245, 255)).empty());
}

// One frame that draws the slice's cells alone into `list`, 100 px per metre.
void drawCellsAlone(UiHarness& ui, ImDrawList& list, const ExchangeSlice& slice,
                    const ExchangeSliceSettings& view) {
  ui.draw = [&](App&) {
    list._ResetForNewFrame();
    list.Flags |= ImDrawListFlags_AllowVtxOffset;
    list.PushTextureID(ImGui::GetIO().Fonts->TexID);
    list.PushClipRect(ImVec2(0, 0), ImVec2(2000, 2000));
    drawPlanCombinedFieldCells(&list, slice, view, PlanScreen({0.0f, 0.0f}, 100.0f));
  };
  ui.frame();
}

TEST(PlanCombinedField, SmoothedCornersNeverReachAcrossAnUnavailableSample) {
  UiHarness ui;
  ExchangeSlice s = fixtureSlice();
  s.smooth = true;
  const ExchangeSliceSettings view;
  ImDrawList list(ImGui::GetDrawListSharedData());
  drawCellsAlone(ui, list, s, view);
  // Four parts per available cell, four vertices each; none for the unavailable sample.
  ASSERT_EQ(list.VtxBuffer.Size, (kFixtureSide * kFixtureSide - 1) * 4 * 4);
  // The cell left of the unavailable one: the corners of its right half that touch the hole
  // take the cell's own colour, the inner ones the bilinear sample.
  const ImU32 own = [&] {
    const glm::vec4 c = exchangeSliceColor(s, s.fields[kUnavailableSample - 1].electric, view);
    return IM_COL32(int(c.r * 255.0f), int(c.g * 255.0f), int(c.b * 255.0f), 255);
  }();
  const ImVec2 edge(200.0f + 4.0f * 25.0f + 25.0f, 200.0f + 2.0f * 25.0f);  // x = 5.0 cells
  int ownAtEdge = 0;
  for (const ImDrawVert& vertex : list.VtxBuffer) {
    if (std::fabs(vertex.pos.x - edge.x) < 0.01f && vertex.pos.y >= edge.y - 0.01f &&
        vertex.pos.y <= edge.y + 25.01f)
      ownAtEdge += vertex.col == own ? 1 : 0;
  }
  EXPECT_EQ(ownAtEdge, 4);
}

// A travelling wave of one amplitude sampled 1.6 times a wavelength, too coarsely for the wave
// display: its plane shows the one amplitude its samples give. Summed as phasors, samples that far
// apart cancel between them and draw the sampling grid as stripes.
ExchangeSlice coarseTravellingWave() {
  ExchangeSlice s = fixtureSlice();
  s.smooth = true;
  s.wavelength = 0.4;  // samples 0.25 m apart
  for (int32_t r = 0; r < kFixtureSide; ++r)
    for (int32_t c = 0; c < kFixtureSide; ++c) {
      VolumePhasor& p = s.fields[std::size_t(r * kFixtureSide + c)];
      p = {};
      p.electric[2] = std::polar(0.5, 2.0 * std::numbers::pi * 0.25 * c / s.wavelength);
    }
  std::fill(s.valid.begin(), s.valid.end(), 1);
  std::fill(s.unavailableReasons.begin(), s.unavailableReasons.end(), std::string());
  recountExchangeSlice(s);
  return s;
}

TEST(PlanCombinedField, ACoarseSliceShowsTheAmplitudeOfItsSamplesNotTheirGrid) {
  UiHarness ui;
  const ExchangeSlice s = coarseTravellingWave();
  ASSERT_FALSE(s.phaseResolved());
  for (const SliceMode mode : {SliceMode::signalStrength, SliceMode::waveOscillation}) {
    SCOPED_TRACE(int(mode));
    ExchangeSliceSettings view;
    view.mode = mode;  // the wave display falls back to the amplitude
    ImDrawList list(ImGui::GetDrawListSharedData());
    drawCellsAlone(ui, list, s, view);
    const glm::vec4 c = exchangeSliceColor(s, s.fields[0].electric, view);
    const ImU32 uniform = IM_COL32(int(c.r * 255.0f), int(c.g * 255.0f), int(c.b * 255.0f), 255);
    ASSERT_GT(list.VtxBuffer.Size, 0);
    int other = 0;
    for (const ImDrawVert& vertex : list.VtxBuffer) other += vertex.col != uniform ? 1 : 0;
    EXPECT_EQ(other, 0) << "of " << list.VtxBuffer.Size << " vertices";
  }
}

TEST(PlanCombinedField, ArrowsStayBetweenTwoAndTwelvePixels) {
  struct Case {
    float cellPx;
    float length;
  };
  for (const Case& c : {Case{20.0f, 12.0f}, {1.0f, 2.0f}, {5.0f, 5.5f}, {0.0f, 2.0f}})
    EXPECT_FLOAT_EQ(energyArrowLength(c.cellPx), c.length) << c.cellPx;
}

class PlanCombinedFieldSwitch : public UiTest {
 protected:
  void SetUp() override { hostPlan(ui); }
  App& app() { return ui.app(); }
};

TEST_F(PlanCombinedFieldSwitch, TheSwitchShowsOrHidesTheHeldSliceAndFieldControlsOpensItsWindow) {
  ui.frame();
  EXPECT_FALSE(ui.findItem("Combined field"));  // nothing to switch
  installSlice(app(), fixtureSlice());
  ui.frames(2);
  ASSERT_TRUE(ui.findItem("Combined field"));
  ui.clickItem("Combined field");
  EXPECT_FALSE(app().localVolume.sliceSettings.active);
  EXPECT_FALSE(combinedFieldState(app().localVolume).shown);
  ui.frame();
  ui.clickItem("Combined field");
  EXPECT_TRUE(app().localVolume.sliceSettings.visible);
  EXPECT_TRUE(combinedFieldState(app().localVolume).shown);
  ui.clickItem("Field controls");
  EXPECT_TRUE(app().waveField.combinedFieldOpen);

  // On without a slice: the plan with its notice, and the switch stays to turn it off.
  app().localVolume.slice.reset();
  setCombinedFieldActive(app().localVolume, true);
  EXPECT_FALSE(app().localVolume.sliceSettings.visible);
  ui.frames(2);
  EXPECT_FALSE(ui.verticesOfColour(IM_COL32(255, 199, 104, 255)).empty());  // its notice
  ui.clickItem("Combined field");
  EXPECT_FALSE(app().localVolume.sliceSettings.active);
}

TEST_F(PlanCombinedFieldSwitch, TheZoomReachesFurtherOnlyWhileTheSliceIsShown) {
  installSlice(app(), fixtureSlice());
  ui.frames(2);
  const glm::vec2 cursor = glm::floor(app().plan.planCanvasPos + glm::vec2(300.0f, 250.0f));
  ui.wheel(ImVec2(cursor.x, cursor.y), 150.0f);
  EXPECT_FLOAT_EQ(app().plan.planZoom, 100000.0f);
  // Switched off, the next zoom step falls back to the floor plan's limit.
  setCombinedFieldActive(app().localVolume, false);
  ui.frame();
  ui.wheel(ImVec2(cursor.x, cursor.y), 1.0f);
  EXPECT_FLOAT_EQ(app().plan.planZoom, 240.0f);
}

}  // namespace
}  // namespace pelk::testing

namespace pelk::testing {
namespace {

TEST(GpuCombinedFieldViews, TheSplitViewShowsTheSliceOnThePlanAndInTheScene) {
  GpuUiHarness ui(ImVec2(1600, 1000));
  App& app = ui.app();
  installSlice(app, fixtureSlice());
  app.mainWindow.viewMode = ViewMode::split;
  focusCombinedField(app);
  EXPECT_FLOAT_EQ(app.renderer.camera.distance, 1.65f * 2.0f);  // framed on the 2 m box
  ui.draw = [](App& a) { a.frame(); };
  ui.frames(3);
  ui.writeScreenshot("combined-field-split-view");
  ASSERT_TRUE(app.localVolume.slice) << app.localVolume.sliceSettings.status;
  // The scene drew every sample of the section, the missing one as a mark.
  EXPECT_EQ(app.renderer.sceneStatistics.availableSliceSamples, kFixtureSide * kFixtureSide - 1);
  EXPECT_EQ(app.renderer.sceneStatistics.missingSliceSamples, 1);
  // The controls strip reads the slice: its display choice instead of "no current result".
  EXPECT_TRUE(ui.findItem("Combined field display"));
}

// What the window shows of a picture that does not change is not worked out or drawn again: with
// the phase animated over a slice that shows its amplitude only, the plan keeps its colours, the
// scene its image and the window the same draw data, frame after frame. A phase-resolved slice's
// wave display changes with the phase and is worked out anew.
TEST(GpuCombinedFieldViews, AStillPictureIsNeitherWorkedOutNorDrawnAgain) {
  GpuUiHarness ui(ImVec2(1600, 1000));
  App& app = ui.app();
  installSlice(app, coarseTravellingWave());
  ExchangeSliceSettings& view = app.localVolume.sliceSettings;
  view.mode = SliceMode::waveOscillation;
  view.animate = true;
  app.mainWindow.viewMode = ViewMode::split;
  ui.draw = [](App& a) { a.frame(); };
  ui.frames(4);
  const auto drawData = [] {
    uint64_t hash = kFnvOffsetBasis;
    const ImDrawData& d = *ImGui::GetDrawData();
    for (int n = 0; n < d.CmdListsCount; ++n) {
      const ImDrawList& list = *d.CmdLists[n];
      const auto* bytes = reinterpret_cast<const unsigned char*>(list.VtxBuffer.Data);
      for (std::size_t i = 0; i < std::size_t(list.VtxBuffer.Size) * sizeof(ImDrawVert); ++i)
        hash = fnv1aStep(hash, bytes[i]);
    }
    return hash;
  };
  const SliceColourCache& colours = app.localVolume.planSliceColours;
  const auto sceneImage = [&app] {
    return glTextureContentVersion(app.renderer.sceneTexture.handle.name);
  };
  const uint64_t computed = colours.computed, image = sceneImage(), frame = drawData();
  const double phase = view.phase;
  ASSERT_GT(computed, 0u);
  for (int i = 0; i < 8; ++i) {
    ui.frame();
    EXPECT_EQ(colours.computed, computed);
    EXPECT_EQ(sceneImage(), image);
    EXPECT_EQ(drawData(), frame);
  }
  EXPECT_NE(view.phase, phase) << "the phase clock stood still";

  // Resolved, the waves move with the phase: each frame works them out and draws them.
  app.localVolume.slice->wavelength = 4.0;
  ++app.localVolume.sliceRevision;
  ui.frame();
  const uint64_t moving = colours.computed, movingImage = sceneImage();
  ui.frames(3);
  EXPECT_EQ(colours.computed, moving + 3);
  EXPECT_NE(sceneImage(), movingImage);
}

}  // namespace
}  // namespace pelk::testing
