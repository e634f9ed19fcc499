/*
 * Checks the harness itself by drawing small windows and sending them gestures, keys and text.
 * Each test sets `draw`, runs one frame so that items are recorded, then acts on them and looks at
 * local variables the draw function changes. Further tests cover a frame left unbalanced and, on
 * the GL context, reading pixels and writing a screenshot.
 */
#include "ui/ui_harness.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>

#include "app/app_fixtures.hpp"
#include "platform/image_codec.hpp"
#include "platform/safe_file.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk::testing {
namespace {

constexpr int kScancodeA = 4;
constexpr int kScancodeBackspace = 42;

// The same button is found by its English label and by its translated text, with or without naming
// the window.
TEST(UiHarness, ClicksTheButtonLabelledInEitherLanguage) {
  UiHarness ui;
  InterfaceLanguage french(kFrench);
  int saves = 0;
  ui.draw = [&](App&) {
    ui::Window window("Project");
    if (ui::Button("Save")) ++saves;
  };
  ui.frame();
  EXPECT_EQ(ui.item("Save").shown, "Enregistrer");
  ui.clickItem("Enregistrer");
  EXPECT_EQ(saves, 1);
  ui.clickItem("Save", "Project");
  EXPECT_EQ(saves, 2);
  // A press that ends outside the button is no click.
  const RecordedItem save = ui.item("Save");
  // `save` is a copy because each mouse call draws a frame that replaces the recorded items.
  ui.moveMouse(UiHarness::centre(save));
  ui.press();
  ui.moveMouse(ImVec2(save.max.x + 200, save.max.y + 200));
  ui.release();
  EXPECT_EQ(saves, 2);
  EXPECT_THROW(ui.item("Open"), std::out_of_range);
}

TEST(UiHarness, MouseGesturesReachTheLibrary) {
  UiHarness ui;
  float value = 1.0f;
  int doubleClicks = 0;
  float scroll = 0.0f;
  ui.draw = [&](App&) {
    ui::Window window("Gestures");
    ui::DragFloat("Height", &value, 0.5f);
    ui::Button("Target", ImVec2(120, 40));
    // Both questions concern the item drawn just before, so this line must directly follow the
    // Target button.
    if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(0)) ++doubleClicks;
    ui::Child list("list", ImVec2(200, 80), true);
    for (int i = 0; i < 40; ++i) ImGui::Text("Row %d", i);
    // Read while the list is still the current window. Forty rows do not fit in 80 pixels, so
    // there is room to scroll.
    scroll = ImGui::GetScrollY();
  };
  ui.frame();
  const RecordedItem height = ui.item("Height");
  const ImVec2 start = UiHarness::centre(height);
  ui.drag(start, ImVec2(start.x + 40, start.y));
  // Expected is 1 + 40 * 0.5 = 21, and the tolerance of 1 equals two pixels of travel.
  EXPECT_NEAR(value, 1.0f + 40 * 0.5f, 1.0f);  // a drag moves the value by speed per pixel

  const ImVec2 target = UiHarness::centre(ui.item("Target"));
  ui.doubleClick(target);
  EXPECT_EQ(doubleClicks, 1);
  // This press follows the double click almost at once and on the same spot, yet must not count as
  // another one.
  ui.click(target);
  EXPECT_EQ(doubleClicks, 1);  // a single click is no double click

  ui.wheel(UiHarness::centre(ui.item("list")), -2.0f);
  EXPECT_GT(scroll, 0.0f);
}

class UiHarnessInput : public UiTest {};

TEST_F(UiHarnessInput, KeysWithModifiersAndTypedText) {
  char name[32] = "Room";
  ui.draw = [&](App&) {
    ui::Window window("Keys");
    ui::InputText("Name", name, sizeof(name));
  };
  ui.frame();
  ui.clickItem("Name");
  ui.pressKey(kScancodeA, {.ctrl = true});  // selects everything
  ui.typeText("Cuisine é");
  EXPECT_STREQ(name, "Cuisine é");
  // The last character takes two bytes in UTF-8; one backspace must remove both.
  ui.pressKey(kScancodeBackspace);
  EXPECT_STREQ(name, "Cuisine ");
}

TEST(UiHarness, AFrameThatLeavesSomethingBegunFailsAndRecovers) {
  static UiHarness* harness = nullptr;  // the failure check takes no local variables
  UiHarness ui;
  harness = &ui;
  ui.draw = [](App&) {
    ImGui::Begin("Unbalanced");
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32_WHITE);
  };
  // The macro catches the failure that frame() adds, so this test passes only if that failure
  // appears and its text contains both names.
  EXPECT_NONFATAL_FAILURE(harness->frame(), "left begun: window or child, style colour");
  ui.draw = [](App&) {
    ui::Window window("Balanced");
    ImGui::TextUnformatted("fine");
  };
  ui.frame();  // the library is usable again
}

class GpuHarness : public GpuUiTest {};

// The frame read back is the frame drawn, and the screenshot is that frame.
TEST_F(GpuHarness, PixelsAndScreenshotsShowTheLastFrame) {
  ui.draw = [](App&) {
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(100, 50), ImVec2(140, 70),
                                                  IM_COL32(255, 0, 0, 255));
  };
  ui.frame();
  const std::vector<std::uint8_t> rgba = ui.pixels();
  ASSERT_EQ(rgba.size(), std::size_t(1280 * 720 * 4));
  // Four bytes per pixel, row by row: pixel (120, 60), the middle of the rectangle, starts at (60
  // * 1280 + 120) * 4 = 307680. The second sample at (120, 100) lies below the rectangle, which
  // ends at y = 70.
  const std::size_t inside = (std::size_t(60) * 1280 + 120) * 4;
  EXPECT_EQ(rgba[inside], 255);
  EXPECT_EQ(rgba[inside + 1], 0);
  const std::size_t outside = (std::size_t(100) * 1280 + 120) * 4;
  EXPECT_LT(rgba[outside], 40);  // the back buffer's clear colour

  const char* asked = std::getenv("PELK_TEST_SCREENSHOTS");
  // Copied because changing the environment may invalidate the pointer. The old value is put back
  // before the assertions on the file, so a failure there cannot leave the variable changed.
  const std::string previous = asked ? asked : "";
  unsetenv("PELK_TEST_SCREENSHOTS");
  EXPECT_TRUE(ui.writeScreenshot("unused").empty());  // only when asked for
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("pelk-screens-" + newUuid());
  setenv("PELK_TEST_SCREENSHOTS", folder.c_str(), 1);
  const std::filesystem::path png = ui.writeScreenshot("frame");
  if (asked) {
    setenv("PELK_TEST_SCREENSHOTS", previous.c_str(), 1);
  } else {
    unsetenv("PELK_TEST_SCREENSHOTS");
  }
  ASSERT_EQ(png, folder / "frame.png");
  const std::string bytes = readFileBytes(png, 16 << 20);
  const ImageInfo size =
      readImageInfo(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_EQ(size.width, 1280u);
  EXPECT_EQ(size.height, 720u);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pelk::testing
