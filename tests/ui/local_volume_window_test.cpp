#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "app/app_fixtures.hpp"
#include "files/builtin_projects.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

// Frames until the build task has delivered.
void framesUntilBuilt(UiHarness& ui) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (ui.app().localVolume.constructing && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ui.frame();
  }
  ui.frame();
}

// Distinct colours of a BGRA image.
std::size_t colours(const std::vector<uint8_t>& bgra) {
  std::set<uint32_t> seen;
  for (std::size_t i = 0; i + 3 < bgra.size(); i += 4)
    seen.insert(uint32_t(bgra[i]) | uint32_t(bgra[i + 1]) << 8 | uint32_t(bgra[i + 2]) << 16);
  return seen.size();
}

TEST(GpuLocalVolume, TheApartmentsLocalFieldBuildsPlaysAndShowsItsFigures) {
  InterfaceLanguage english{kEnglish};
  GpuUiHarness ui(ImVec2(1600, 1000));
  App& app = ui.app();
  app.document.project = apartmentSample();
  app.discardEdit();
  app.mainWindow.viewMode = 1;
  app.volumeSettings.resolution = 64;  // a small grid keeps the test quick
  ui.draw = [](App& a) { a.frame(); };
  ui.frames(2);

  ui.clickItem("Local field");
  ui.frames(2);
  ASSERT_TRUE(app.liveFieldDisplay.volumetric);
  EXPECT_TRUE(app.volumetricOpen);
  EXPECT_EQ(app.liveFieldDisplay.status, "Build the local field to begin.");
  ui.clickItem("Build field", "Volumetric field");
  EXPECT_TRUE(app.localVolume.constructing);
  framesUntilBuilt(ui);
  LocalVolumeState& v = app.localVolume;
  ASSERT_TRUE(v.ready) << v.status;
  ASSERT_TRUE(v.liveFieldActive) << app.liveFieldDisplay.status;
  EXPECT_EQ(app.liveFieldDisplay.status, "Live local field");
  EXPECT_FALSE(app.local3DOpen);
  ui.frames(30);
  const uint64_t stepsLive = v.liveGpu.stepCount;
  EXPECT_GT(stepsLive, 0u);  // the live view steps the field
  ui.writeScreenshot("local-field-3d-view");

  // A plan edit makes the live field out of date on the next frame.
  app.beginEdit();
  app.document.project.walls[0].b.x += 0.25f;
  app.changed();
  ui.frame();
  EXPECT_FALSE(v.liveFieldActive);
  EXPECT_EQ(app.liveFieldDisplay.status, "Plan or region changed. Rebuild the field.");
  app.undo();

  // The Local 3D window: one owner steps the field while both views are on.
  ui.clickItem("Advanced study");
  EXPECT_TRUE(app.local3DOpen);
  app.liveFieldDisplay.volumetric = true;
  v.liveFieldActive = true;
  v.playing = true;
  const uint64_t before = v.liveGpu.stepCount;
  ui.frames(4);
  const uint64_t perFrame = stepsPerFrame(v.scene.grid.cells.size(), 8);
  EXPECT_GT(v.liveGpu.stepCount, before);
  EXPECT_LE(v.liveGpu.stepCount - before, 4 * perFrame);
  app.liveFieldDisplay.volumetric = false;

  ui.frames(8);
  const char* window = "Local 3D electric field";
  for (const char* shown : {"Study setup", "Rebuild from current plan", "Pause", "Display",
                            "Contrast", "Absorber material audit", "local_field_image",
                            "Movie export"})
    EXPECT_TRUE(ui.findItem(shown, window)) << shown;
  EXPECT_EQ(v.status, "Local field ready.");
  const std::vector<uint8_t> image = v.liveGpu.imageBgra();
  ASSERT_FALSE(image.empty());
  EXPECT_GT(colours(image), 16u);  // a field, not a blank or uniform image
  ui.writeScreenshot("local-3d-window");

  // Closing the window pauses the field.
  app.local3DOpen = false;
  ui.frame();
  EXPECT_FALSE(v.playing);
}

}  // namespace
}  // namespace pelk::testing
