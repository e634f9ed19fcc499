#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "app/app_fixtures.hpp"
#include "app/app_scattering.hpp"
#include "app/app_selection.hpp"
#include "app/app_wave_field.hpp"
#include "files/builtin_projects.hpp"
#include "i18n/translation.hpp"
#include "model/elements.hpp"
#include "platform/safe_file.hpp"
#include "temp_folder.hpp"
#include "ui/logged_text.hpp"
#include "ui_harness.hpp"

namespace pelk::testing {
namespace {

const ImVec2 kDisplay(1600, 1000);
constexpr int kMaxFrames = 4000;

// The apartment with its electromagnetic field on the plan, the Waves tab and its field settings
// open, as a user has them before measuring.
void showApartmentField(GpuUiHarness& ui, int32_t cells) {
  App& app = ui.app();
  app.renderer.setComputeEngine(ComputeEngine::cpu);
  app.document.project = apartmentSample();
  discardEdit(app.document);
  app.mainWindow.viewMode = ViewMode::plan;
  app.viewSettings.fieldSettings.electromagnetic = true;
  app.viewSettings.fieldSettings.resolution = cells;
  setContinuousField(app, true);
  app.inspector.inspectorTab = 1;
  ui.draw = [](App& a) { a.frame(); };
  ui.frames(3);
  ui.clickItem("Field settings");
  ui.frames(2);
}

// Scrolls the sidebar until the button is in its visible part, then clicks it.
void clickSidebarButton(GpuUiHarness& ui, const char* label) {
  for (int turn = 0; turn < 60; ++turn) {
    const RecordedItem& item = ui.item(label);
    if (item.min.y > 300.0f && item.max.y < 720.0f) break;
    ui.wheel(ImVec2(200.0f, 500.0f), item.max.y >= 720.0f ? -2.0f : 2.0f);
    ui.frame();
  }
  ui.clickItem(label);
}

// The text of one whole frame.
std::string frameText(GpuUiHarness& ui) {
  const std::function<void(App&)> whole = ui.draw;
  std::string text;
  ui.draw = [&text](App& a) { text = loggedText([&a] { a.frame(); }); };
  ui.frame();
  ui.draw = whole;
  return text;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

template <typename Running>
int framesWhile(GpuUiHarness& ui, Running running) {
  int frames = 0;
  while (running() && frames < kMaxFrames) {
    ui.frame();
    ++frames;
  }
  return frames;
}

// The selected wall's measurement from its button: the reference and wall runs go by frame
// after frame, the ratios appear, the pattern is projected and exported from the window.
TEST(GpuFieldMeasurements, TheWallMeasurementRunsFromItsButtonToItsPattern) {
  GpuUiHarness ui(kDisplay);
  App& app = ui.app();
  showApartmentField(ui, 96);
  select(app, ElementKind::wall, 4,
         app.document.project.walls[4].id);  // the plasterboard wall with a door
  clickSidebarButton(ui, "Measure selected wall R / T / A");
  const FieldScatteringState& s = app.waveField.fieldScattering;
  ASSERT_TRUE(s.running) << s.status;
  EXPECT_FALSE(app.waveField.fieldPlaying);
  ui.frames(3);
  EXPECT_TRUE(ui.findItem("Cancel measurement", "Wall scattering measurement"));
  ui.writeScreenshot("wall-measurement-running");
  const int frames = framesWhile(ui, [&] { return s.running; });
  ASSERT_TRUE(s.complete) << s.status << " after " << frames << " frames";
  EXPECT_EQ(s.runIndex, 1);
  const WallFluxRatios& r = s.wallRatios[1];
  EXPECT_GT(r.transmitted, r.reflected);  // plasterboard and an open door let most through
  EXPECT_GT(r.reflected, 0.0);
  EXPECT_GT(r.absorbed, -0.02);
  ui.frame();
  EXPECT_TRUE(ui.findItem("Repeat measurement"));
  ASSERT_TRUE(s.settled) << s.fieldDrift << " " << s.unexplainedAc;
  ui.clickItem("Project outgoing pattern in air");
  ASSERT_EQ(s.pattern.size(), 180u) << s.patternStatus;
  ui.frames(3);
  ui.writeScreenshot("wall-measurement-pattern");

  test::TempFolder folder;
  const std::filesystem::path target = folder.path / "pattern.csv";
  app.dialogs.fileDialog = [&](const FileDialogRequest& request) {
    EXPECT_EQ(request.proposed, "scattered-pattern.csv");
    return std::optional<std::filesystem::path>(target);
  };
  ui.clickItem("Export complex 2D pattern / CSV");
  const std::string csv = readFileBytes(target, 1 << 20);
  EXPECT_EQ(csv.rfind("angle_deg,receiver_x_m,", 0), 0u);
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 181);
}

// A measurement that needs a selected wall cannot start without one: its button is disabled and
// the reason stands under it before any click; once a wall is selected it starts and its
// progress shows where it was started.
TEST(GpuFieldMeasurements, AMeasurementThatCannotStartSaysWhyBeforeItIsClicked) {
  InterfaceLanguage english{kEnglish};
  GpuUiHarness ui(kDisplay);
  App& app = ui.app();
  showApartmentField(ui, 96);
  const FieldScatteringState& s = app.waveField.fieldScattering;
  clickSidebarButton(ui, "Measure coherent emitters / closed flux");
  EXPECT_FALSE(s.windowOpen || s.running) << s.status;
  // Said once for the two buttons that share the reason.
  EXPECT_EQ(occurrences(frameText(ui), "Select a wall to measure."), 1u);

  select(app, ElementKind::wall, 4, app.document.project.walls[4].id);
  ui.frame();
  EXPECT_EQ(occurrences(frameText(ui), "Select a wall to measure."), 0u);
  clickSidebarButton(ui, "Measure coherent emitters / closed flux");
  ASSERT_TRUE(s.running) << s.status;
  EXPECT_TRUE(s.allEmitters && !s.wholeScene);
  ui.frames(3);
  EXPECT_GT(scatteringProgress(app.waveField, app.renderer), 0.0);
  const std::string running = frameText(ui);
  EXPECT_TRUE(has(running, "Reference run")) << running;
  // While it runs no other measurement can start, and each button says why.
  EXPECT_EQ(scatteringStartRefusal(app, true, true), "Another study is running.");
  ui.writeScreenshot("coherent-measurement-running");
}

// The grid comparison from its button: the coarse and the fine grid, then the comparison; on
// grids of 64 and 192 cells, since the full-size comparison takes seconds of work.
TEST(GpuFieldMeasurements, TheGridComparisonRunsFromItsButton) {
  GpuUiHarness ui(kDisplay);
  App& app = ui.app();
  app.waveField.comparisonCells = {64, 192};
  showApartmentField(ui, 96);
  clickSidebarButton(ui, "Compare sampled field: 256 / 768");
  const ConvergenceState& c = app.waveField.convergence;
  ASSERT_TRUE(c.running) << c.status;
  ui.frames(3);
  EXPECT_TRUE(ui.findItem("Cancel comparison", "Sampled field convergence"));
  ui.writeScreenshot("grid-comparison-running");
  // Another study waits for this one: the measurement buttons say so and start nothing.
  const std::string shown = frameText(ui);
  ASSERT_TRUE(c.running);
  EXPECT_TRUE(has(shown, translate("Another study is running."))) << shown;
  clickSidebarButton(ui, "Measure all structures / closed flux");
  EXPECT_FALSE(app.waveField.fieldScattering.windowOpen);
  const int frames = framesWhile(ui, [&] { return c.running; });
  ASSERT_TRUE(c.complete) << c.status << " after " << frames << " frames";
  EXPECT_EQ(c.settings.resolution, 192);
  EXPECT_TRUE(c.overallChange.valid);
  ui.frames(2);
  ui.writeScreenshot("grid-comparison-complete");
}

}  // namespace
}  // namespace pelk::testing
