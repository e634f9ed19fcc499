/*
 * Drives ui::Combo through a headless UI and checks what it draws, how it picks and how large it
 * becomes. Each test installs a draw callback, runs frames, then reads the recorded items and
 * vertices of the last frame. Whether a preview is shown is judged by counting text-coloured
 * vertices in the box, so those checks depend on the style's text colour.
 */
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "app/app_fixtures.hpp"
#include "ui/ui_harness.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk::testing {
namespace {

// Text drawn in the style's text colour inside a combo box, left of its arrow: the preview.
std::size_t textVerticesInside(const UiHarness& ui, const RecordedItem& item) {
  // The arrow takes a square of one frame height at the right end; its vertices must not count as
  // preview text.
  const float arrow = item.max.x - ImGui::GetFrameHeight();
  std::size_t n = 0;
  for (const ImVec2& v : ui.verticesOfColour(ImGui::GetColorU32(ImGuiCol_Text))) {
    if (v.x >= item.min.x && v.x < arrow && v.y >= item.min.y && v.y <= item.max.y) ++n;
  }
  return n;
}

TEST(LayerCombo, AnIndexOutsideTheItemsShowsNothingUntilAPick) {
  // Three items have indices 0 to 2, so these are one below, the first one past and one far past
  // the range.
  for (const int start : {-1, 3, 99}) {
    SCOPED_TRACE(start);
    UiHarness ui;
    InterfaceLanguage french(kFrench);
    int current = start;
    int changes = 0;
    ui.draw = [&](App&) {
      TestWindow window("Combo");
      if (ui::Combo("##palette", &current, "Standard\0Blue / gold\0Grayscale\0\0")) ++changes;
    };
    ui.frames(2);
    const RecordedItem box = ui.item("##palette");
    EXPECT_EQ(textVerticesInside(ui, box), 0u);
    EXPECT_EQ(current, start);
    ui.clickItem("##palette");
    ui.clickItem("Niveaux de gris");  // the items are translated
    EXPECT_EQ(current, 2);
    EXPECT_EQ(changes, 1);
    ui.frame();
    EXPECT_GT(textVerticesInside(ui, ui.item("##palette")), 0u);
  }
}

TEST(LayerCombo, PopupHeightIsLimitedToTheRequestedItems) {
  UiHarness ui;
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) names.push_back("Layer " + std::to_string(i));
  std::vector<const char*> items;
  // Pointers are taken only once names is complete: a growing vector moves its strings, which can
  // leave earlier c_str() pointers dangling.
  for (const std::string& n : names) items.push_back(n.c_str());
  int current = 0;
  ui.draw = [&](App&) {
    TestWindow window("Combo");
    ui::Combo("##layers", &current, items.data(), int(items.size()), 6);
  };
  ui.frame();
  ui.clickItem("##layers");
  ui.frame();
  // ImGui names the popup of a combo that is not nested in another one "##Combo_00".
  const ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
  ASSERT_NE(popup, nullptr);
  const ImGuiStyle& style = ImGui::GetStyle();
  EXPECT_LE(popup->Size.y, 6 * ImGui::GetTextLineHeightWithSpacing() + 2 * style.WindowPadding.y);
  // The lower bound shows that more than five rows fit, so the limit of six is used and not
  // undercut.
  EXPECT_GT(popup->Size.y, 5 * ImGui::GetTextLineHeightWithSpacing());
}

TEST(LayerCombo, WidthFitsTheWidestItemAndALongPreviewWraps) {
  UiHarness ui;
  InterfaceLanguage english(kEnglish);
  const char* longItem = "Orange: material loss exceeds 1 dB";
  const char* items[] = {"Short", longItem};
  int wide = 0;
  int narrow = 1;
  float frameHeight = 0;
  ui.draw = [&](App&) {
    TestWindow window("Combo", ImVec2(700, 400));
    frameHeight = ImGui::GetFrameHeight();
    // The pushed width of 60 is far too small for the long item, so the width checked below must
    // come from the items.
    ImGui::PushItemWidth(60);
    ui::Combo("##wide", &wide, items, 2);
    ImGui::PopItemWidth();
    // This combo starts on index 1, so the long text is its preview from the first frame.
    ImGui::BeginChild("narrow", ImVec2(150, 200));
    ui::Combo("##narrow", &narrow, items, 2);
    ImGui::EndChild();
  };
  ui.frames(2);
  const RecordedItem& box = ui.item("##wide");
  const ImGuiStyle& style = ImGui::GetStyle();
  EXPECT_FLOAT_EQ(box.max.x - box.min.x,
                  ImGui::CalcTextSize(longItem).x + frameHeight + 2 * style.FramePadding.x);
  EXPECT_FLOAT_EQ(box.max.y - box.min.y, frameHeight);
  // In a narrow region the box keeps to the region and grows downward with its preview.
  const RecordedItem& small = ui.item("##narrow");
  EXPECT_LE(small.max.x - small.min.x, 150.0f);
  EXPECT_GT(small.max.y - small.min.y, frameHeight + ImGui::GetFontSize() / 2);
}

}  // namespace
}  // namespace pelk::testing
