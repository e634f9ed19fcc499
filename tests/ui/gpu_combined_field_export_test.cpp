// Combined-field exports: what the start refuses, and frames that show the frozen slice at each
// frame's harmonic phase, checked against the colours of the same samples.
#include <gtest/gtest.h>
#include <imgui.h>

#include <glm/common.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/app_export.hpp"
#include "app/app_fixtures.hpp"
#include "combined_field_fixture.hpp"
#include "message_of.hpp"
#include "temp_folder.hpp"
#include "ui/export_frame.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

// Red, green, blue of pixel (x, y) of a BGRA frame.
std::array<float, 3> rgbAt(const std::vector<std::uint8_t>& bgra, int w, glm::vec2 p) {
  const std::size_t i = (std::size_t(p.y) * std::size_t(w) + std::size_t(p.x)) * 4;
  return {float(bgra[i + 2]), float(bgra[i + 1]), float(bgra[i])};
}

float difference(const std::array<float, 3>& a, const glm::vec4& c) {
  return std::hypot(a[0] - float(int(c.r * 255.0f)), a[1] - float(int(c.g * 255.0f)),
                    a[2] - float(int(c.b * 255.0f)));
}

TEST(CombinedFieldExport, TheStartRefusesAFieldThatIsNotCurrentAndKeepsIt) {
  test::WorkingFolder working;
  InterfaceLanguage english{kEnglish};
  struct Case {
    const char* name;
    void (*prepare)(App&);
    const char* message;
  };
  const Case cases[] = {
      {"switch on without a slice",
       [](App& app) { app.localVolume.slice.reset(); },
       "Build a current combined field before exporting."},
      {"a historical slice, hidden",
       [](App& app) { app.localVolume.sliceSettings.visible = false; },
       "Build a current combined field before exporting."},
      {"the transmitter changed",
       [](App& app) { app.document.project.primarySource.frequency *= 2.0f; },
       "Transmitter settings changed. Solve the coupled regions again."},
      {"phase speed above 10", [](App& app) { app.video.exportPhaseSpeed = 10.5f; },
       "Phase speed must be between 0 and 10."},
      {"phase speed not a number", [](App& app) { app.video.exportPhaseSpeed = std::nanf(""); },
       "Phase speed must be between 0 and 10."},
      {"split view with the switch off",
       [](App& app) {
         app.localVolume.sliceSettings.active = false;
         app.video.exportView = ViewMode::split;
       },
       "Split export requires a combined field."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    installSlice(app, fixtureSlice());
    c.prepare(app);
    EXPECT_EQ(messageOf([&] { beginExport(app, "refused.mp4"); }), c.message);
    EXPECT_FALSE(app.video.exportRunning);
    EXPECT_FALSE(app.video.exportJob->slice);
  }
}

struct GpuCombinedFieldExport : GpuUiTest {
  test::WorkingFolder working;
  InterfaceLanguage english{kEnglish};
  test::TempFolder folder;
  App& app = ui.app();
  GpuCombinedFieldExport() {
    ui.frames(1);  // the font atlas
    installSlice(app, fixtureSlice());
    app.localVolume.sliceSettings.mode = SliceMode::waveOscillation;
    app.localVolume.sliceSettings.phase = 0.3;
    app.localVolume.sliceSettings.animate = true;
    app.video.exportPhaseSpeed = 1.5f;
    app.video.exportFitPlan = true;
  }
  void freezeJob() {
    beginExport(app, folder.path / "combined.mp4");
    app.video.videoExporter->cancel();
    app.video.videoExporter->join();
    app.video.exportRunning = false;
  }
};

TEST_F(GpuCombinedFieldExport, ASliceFrameShowsEachSampleAtTheFramesPhase) {
  freezeJob();
  const VideoExportJob& job = *app.video.exportJob;
  ASSERT_TRUE(job.slice);
  EXPECT_FALSE(job.coverage);
  EXPECT_DOUBLE_EQ(job.phaseRate, 3.0);
  const VideoExportSettings settings{640, 360, 30, 30, 1'000'000};
  const PlanScreen screen = exportPlanScreen(job, 640.0f, 360.0f);
  const ExchangeSlice& s = *job.slice;
  for (int32_t frameIndex : {0, 10}) {
    SCOPED_TRACE(::testing::Message() << "frame " << frameIndex);
    const std::vector<std::uint8_t> frame =
        renderCombinedFieldFrame(app.renderer, job, settings, frameIndex);
    ASSERT_EQ(frame.size(), std::size_t(640 * 360 * 4));
    ExchangeSliceSettings view;
    view.mode = SliceMode::waveOscillation;
    view.component = FieldComponent::ez;
    view.phase = 0.3 + frameIndex * 3.0 / 30.0;
    for (const auto& [column, row] : {std::pair{0, 7}, {6, 6}, {7, 1}, {2, 5}}) {
      SCOPED_TRACE(::testing::Message() << "column " << column << " row " << row);
      const glm::dvec2 p = s.planeComponents(s.planePoint(column + 0.3, row + 0.7));
      const glm::vec2 at = glm::floor(screen.planToScreen(glm::vec2(p)));
      const VolumePhasor& sample = s.fields[std::size_t(row * kFixtureSide + column)];
      EXPECT_LT(difference(rgbAt(frame, 640, at), exchangeSliceColor(s, sample.electric, view)),
                2.5f);
    }
  }
}

TEST_F(GpuCombinedFieldExport, APausedPhaseGivesTheSamePictureInEveryFrame) {
  app.localVolume.sliceSettings.animate = false;
  freezeJob();
  EXPECT_EQ(app.video.exportJob->phaseRate, 0.0);
  const VideoExportSettings settings{640, 360, 30, 30, 1'000'000};
  const std::vector<std::uint8_t> first =
      renderCombinedFieldFrame(app.renderer, *app.video.exportJob, settings, 0);
  const std::vector<std::uint8_t> later =
      renderCombinedFieldFrame(app.renderer, *app.video.exportJob, settings, 20);
  // Below the top band, whose time caption counts on.
  const std::size_t band = std::size_t(57 * 640 * 4);
  EXPECT_TRUE(std::equal(first.begin() + std::ptrdiff_t(band), first.end(),
                         later.begin() + std::ptrdiff_t(band)));
  EXPECT_FALSE(std::equal(first.begin(), first.begin() + std::ptrdiff_t(band), later.begin()));
}

TEST_F(GpuCombinedFieldExport, TheSplitFrameHasTheSliceLeftAndTheSceneRight) {
  app.video.exportView = ViewMode::split;
  freezeJob();
  ASSERT_TRUE(app.video.exportJob->split);
  app.renderer.camera = {1.5f, 0.4f, 33.0f, {1.0f, 0.0f, 2.0f}};
  const VideoExportSettings settings{640, 360, 30, 30, 1'000'000};
  const std::vector<std::uint8_t> frame =
      renderCombinedFieldFrame(app.renderer, *app.video.exportJob, settings, 3);
  ASSERT_EQ(frame.size(), std::size_t(640 * 360 * 4));
  EXPECT_EQ(app.renderer.camera.distance, 33.0f);  // given back
  // The 3D half was rendered at (640 / 2) x (360 - 129).
  EXPECT_EQ(app.renderer.sceneTexture.width, 320);
  EXPECT_EQ(app.renderer.sceneTexture.height, 231);
  EXPECT_GT(app.renderer.sceneStatistics.availableSliceSamples, 0);
  const std::array<float, 3> separator = rgbAt(frame, 640, {320.0f, 180.0f});
  EXPECT_NEAR(separator[0], 90.0f, 3.0f);
  EXPECT_NEAR(separator[1], 125.0f, 3.0f);
  EXPECT_NEAR(separator[2], 135.0f, 3.0f);
  // The slice's centre lies in the middle of the left half.
  const PlanScreen screen = exportPlanScreen(*app.video.exportJob, 320.0f, 360.0f);
  const glm::vec2 centre = screen.planToScreen({3.0f, 3.0f});
  EXPECT_NEAR(centre.x, 160.0f, 0.01f);
}

}  // namespace
}  // namespace pelk::testing
