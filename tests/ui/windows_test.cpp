/*
 * Checks the size limits, the placement and the identity of windows opened through the ui wrapper.
 * A shared helper installs a draw callback that opens one window and records where it really ended
 * up. The tests then vary font scale, display size or language between frames and compare the
 * record with the expected result.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include "app/app_fixtures.hpp"
#include "ui/ui_harness.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk::testing {
namespace {

// Starts at -1, which no case expects, so a callback that never ran cannot pass for a measured
// window.
struct Placement {
  ImVec2 pos{-1, -1};
  ImVec2 size{-1, -1};
};

// Draws one window through ui::Begin, first placed at `pos` with `size`.
void drawWindow(UiHarness& ui, Placement& seen, ImVec2 pos, ImVec2 size, ImGuiWindowFlags flags) {
  // The callback runs after this function has returned. It holds `seen` by reference, so the
  // caller's object must outlive the frames, while the other arguments are copied.
  ui.draw = [&seen, pos, size, flags](App&) {
    // Applied only on first use; otherwise each frame would request the original place again and
    // hide the correction under test.
    ImGui::SetNextWindowPos(pos, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(size, ImGuiCond_FirstUseEver);
    ui::Window window("Display", nullptr, flags);
    seen.pos = ImGui::GetWindowPos();
    seen.size = ImGui::GetWindowSize();
  };
}

TEST(LayerWindow, MinimumSizeGrowsWithTheFontUpToTheDisplay) {
  struct Case {
    const char* name;
    float fontScale;
    ImVec2 display;
    ImGuiWindowFlags flags;
    ImVec2 size;
  };
  // The default font is 17 px: 420 px at 16 px, in proportion above.
  const Case cases[] = {
      {"default font", 1.0f, ImVec2(1280, 720), 0, ImVec2(420.0f * 17 / 16, 160)},
      {"larger text", 2.0f, ImVec2(1280, 720), 0, ImVec2(420.0f * 34 / 16, 160)},
      {"display narrower than the minimum", 2.0f, ImVec2(700, 720), 0, ImVec2(680, 160)},
      {"no resize keeps its size", 1.0f, ImVec2(1280, 720), ImGuiWindowFlags_NoResize,
       ImVec2(100, 50)},
  };
  // Each case asks for 100 by 50 px, below the minimum. At scale 2 the minimum width is 420 * 34 /
  // 16 = 892.5 px, but a 700 px display limits it to 680.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiHarness ui(c.display);
    ImGui::GetIO().FontGlobalScale = c.fontScale;
    Placement seen;
    drawWindow(ui, seen, ImVec2(10, 10), ImVec2(100, 50), c.flags);
    ui.frames(2);
    EXPECT_NEAR(seen.size.x, c.size.x, 1.0f);  // the library keeps whole pixels
    EXPECT_FLOAT_EQ(seen.size.y, c.size.y);
  }
}

TEST(LayerWindow, WindowsStayInsideTheDisplay) {
  struct Case {
    const char* name;
    ImVec2 pos, size;
    ImVec2 display;  // after the first frames
    ImGuiWindowFlags flags;
    ImVec2 expectedPos, expectedSize;
  };
  // The expected places follow from the display edge: a 500 px window on a 1280 px display can
  // start at 780 at most, and one of 580 px on 600 px starts at 20.
  const Case cases[] = {
      {"display became smaller", ImVec2(50, 50), ImVec2(900, 700), ImVec2(600, 400), 0,
       ImVec2(20, 20), ImVec2(580, 380)},
      // Cut to 100 px, but the minimum height of a resizable window holds.
      {"never below 100 px", ImVec2(50, 50), ImVec2(900, 700), ImVec2(90, 60), 0, ImVec2(0, 0),
       ImVec2(100, 160)},
      {"dragged past the right edge", ImVec2(1000, 100), ImVec2(500, 300), ImVec2(1280, 720), 0,
       ImVec2(780, 100), ImVec2(500, 300)},
      {"no move keeps place and size", ImVec2(50, 50), ImVec2(900, 700), ImVec2(600, 400),
       ImGuiWindowFlags_NoMove, ImVec2(50, 50), ImVec2(900, 700)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiHarness ui(ImVec2(1280, 720));
    Placement seen;
    drawWindow(ui, seen, c.pos, c.size, c.flags);
    // The window first settles on the large display, so the later frames test the correction of an
    // existing window rather than its first placement.
    ui.frames(2);
    ui.setDisplay(c.display);
    ui.frames(2);
    EXPECT_FLOAT_EQ(seen.pos.x, c.expectedPos.x);
    EXPECT_FLOAT_EQ(seen.pos.y, c.expectedPos.y);
    EXPECT_FLOAT_EQ(seen.size.x, c.expectedSize.x);
    EXPECT_FLOAT_EQ(seen.size.y, c.expectedSize.y);
  }
}

// GetID builds on the identifier of the current window, so equal values in both languages show
// that the window itself stayed the same. The lookup uses the English source name even while
// French is active.
TEST(LayerWindow, TitleIsTranslatedAndKeepsItsIdentity) {
  UiHarness ui;
  InterfaceLanguage french(kFrench);
  ImGuiID frenchId = 0, englishId = 0;
  ui.draw = [&](App&) {
    ui::Window window("Display");
    (interfaceLanguage == kFrench ? frenchId : englishId) = ImGui::GetID("");
  };
  ui.frame();
  ASSERT_NE(ui::FindWindowByName("Display"), nullptr);
  interfaceLanguage = kEnglish;
  ui.frame();
  EXPECT_EQ(frenchId, englishId);
  EXPECT_NE(ui::FindWindowByName("Display"), nullptr);
}

}  // namespace
}  // namespace pelk::testing
