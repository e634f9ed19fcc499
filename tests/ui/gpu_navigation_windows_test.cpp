// The scene selector, the command search and the help window drawn on the GL device, and the
// text size change that builds and uploads a new font atlas between frames.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_fixtures.hpp"
#include "app/help_documents.hpp"
#include "ui/floating_windows.hpp"
#include "ui/help_window.hpp"
#include "ui/main_views.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

struct GpuNavigationWindows : GpuUiTest {
  InterfaceLanguage english{kEnglish};
  App& app = ui.app();
  GpuNavigationWindows() {
    app.help.helpDocumentsFolder->path = PELK_SOURCE_DIR;
    app.help.helpLinesLanguage = -1;
    ui.draw = [](App& a) {
      sceneSelector(sceneSelectorRecords(a));
      commandPalette(commandPaletteRecords(a));
      helpWindow(a.help);
    };
    loadTestPlan(app);
    app.document.project.walls.push_back(test::wall("w4", {0, 4}, {0, 0}));
    discardEdit(app.document);
  }
  ~GpuNavigationWindows() override {
    app.help.helpDocumentsFolder->path.clear();
    app.help.helpLinesLanguage = -1;
    app.help.helpWindowOpen = false;
  }
};

TEST_F(GpuNavigationWindows, TheWindowsDrawAndALargerTextGetsANewAtlas) {
  app.selector.sceneSelectorOpen = app.mainWindow.paletteOpen = app.mainWindow.historyWindowOpen =
      true;
  app.help.helpWindowOpen = true;
  ui.frames(3);
  EXPECT_NE(ui.findItem("Room 1", "Scene selector"), nullptr);
  EXPECT_NE(ui.findItem("Interface reference", "Pelk help"), nullptr);
  ui.writeScreenshot("navigation-windows");

  const float before = ui.item("Scene selector").max.y - ui.item("Scene selector").min.y;
  app.preferences.textScale = 1.25f;
  app.preferences.textScaleChanged = true;
  applyPendingLayout(app.preferences, app.mainWindow, layoutCommands(app));
  ui.frames(2);
  EXPECT_NE(ImGui::GetIO().Fonts->TexID, nullptr);  // uploaded before the frame began
  EXPECT_FLOAT_EQ(ImGui::GetFontSize(), 17.0f * 1.25f);
  const float after = ui.item("Scene selector").max.y - ui.item("Scene selector").min.y;
  EXPECT_GT(after, before);
  // The new atlas is what the frame drew with: text pixels are there.
  const std::vector<std::uint8_t> pixels = ui.pixels();
  const RecordedItem& row = ui.item("Room 1", "Scene selector");
  int bright = 0;
  for (int y = int(row.min.y); y < int(row.max.y); ++y)
    for (int x = int(row.min.x); x < int(row.max.x); ++x)
      bright += pixels[(std::size_t(y) * 1280 + std::size_t(x)) * 4] > 180;
  EXPECT_GT(bright, 20);
  ui.writeScreenshot("navigation-windows-large");
}

}  // namespace
}  // namespace pelk::testing
