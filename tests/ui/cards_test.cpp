#include "ui/widgets/cards.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <stdexcept>

#include "app/app_fixtures.hpp"
#include "interface/remembered_sections.hpp"
#include "ui/ui_harness.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/imgui_access.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk::testing {
namespace {

struct TwoCards {
  bool first = false;
  bool second = false;
  int bodies = 0;
  glm::vec2 firstAnchor{0.0f, 0.0f};
};

void drawTwoCards(TwoCards& s, bool firstOpenByDefault = true) {
  TestWindow window("Sidebar", ImVec2(400, 600));
  openCardCount = 0;
  s.first = cardHeader("Display", Icon::View, firstOpenByDefault, &s.firstAnchor);
  if (s.first) {
    ++s.bodies;
    ImGui::TextUnformatted("first body");
  }
  s.second = cardHeader("Particles", Icon::Emitter, false);
  if (s.second) {
    ++s.bodies;
    ImGui::TextUnformatted("second body");
  }
  endCard();
}

TEST(CardHeader, ClicksFlipTheStateWhichTheWindowKeeps) {
  UiHarness ui;
  TwoCards s;
  ui.draw = [&](App&) { drawTwoCards(s); };
  ui.frame();
  EXPECT_TRUE(s.first);
  EXPECT_FALSE(s.second);
  EXPECT_EQ(openCardCount, 1);
  ui.clickItem("Particles");
  EXPECT_TRUE(s.first);  // several cards may be open without the accordion
  EXPECT_TRUE(s.second);
  EXPECT_EQ(openCardCount, 2);
  ui.clickItem("Display");
  ui.frames(2);
  EXPECT_FALSE(s.first);
  EXPECT_TRUE(s.second);
  // The validation run's point on the header of "Display".
  const RecordedItem& display = ui.item("Display");
  EXPECT_EQ(s.firstAnchor.x, display.min.x + 80);
  EXPECT_EQ(s.firstAnchor.y, display.min.y + 20);
}

TEST(CardHeader, AccordionKeepsOneCardOpen) {
  UiHarness ui;
  accordion = true;
  TwoCards s;
  ui.draw = [&](App&) { drawTwoCards(s); };
  ui.frame();
  EXPECT_FALSE(s.first);  // open by default, but no card is the open one yet
  EXPECT_FALSE(s.second);
  ui.clickItem("Display");
  EXPECT_TRUE(s.first);
  ui.clickItem("Particles");  // opening the second closes the first, from the next frame
  ui.frame();
  EXPECT_FALSE(s.first);
  EXPECT_TRUE(s.second);
  ui.clickItem("Particles");  // clicking the open card leaves none open
  EXPECT_FALSE(s.first);
  EXPECT_FALSE(s.second);
  EXPECT_EQ(accordionOpenId, 0u);
  // A request to open a card makes it the open one.
  ui.draw = [&](App&) {
    TestWindow window("Sidebar", ImVec2(400, 600));
    ImGui::SetNextItemOpen(true);
    s.first = cardHeader("Display", Icon::View, false);
    s.second = cardHeader("Particles", Icon::Emitter, false);
    endCard();
  };
  ui.frame();
  EXPECT_TRUE(s.first);
  EXPECT_FALSE(s.second);
}

TEST(CardHeader, ForcedOpenOpensEveryCard) {
  UiHarness ui;
  sectionsForcedOpen = true;
  TwoCards s;
  ui.draw = [&](App&) { drawTwoCards(s, false); };
  ui.frame();
  ui.clickItem("Display");  // a click cannot close it either
  EXPECT_TRUE(s.first);
  EXPECT_TRUE(s.second);
}

TEST(CardHeader, EndCardWithoutAnOpenCardDrawsNothing) {
  UiHarness ui;
  ImVec2 before, after;
  int vertices = -1;
  ui.draw = [&](App&) {
    TestWindow window("Sidebar");
    ImDrawList* list = ImGui::GetWindowDrawList();
    before = ImGui::GetCursorScreenPos();
    const int count = list->VtxBuffer.Size;
    endCard();
    after = ImGui::GetCursorScreenPos();
    vertices = list->VtxBuffer.Size - count;
  };
  ui.frame();
  EXPECT_EQ(vertices, 0);
  EXPECT_EQ(before.x, after.x);
  EXPECT_EQ(before.y, after.y);
}

TEST(CardHeader, TheBackgroundGoesBehindTheContent) {
  UiHarness ui;
  TwoCards s;
  ui.draw = [&](App&) { drawTwoCards(s); };
  ui.frame();
  const ImDrawList* list = ImGui::GetDrawData()->CmdLists[0];
  const ImU32 background = ImGui::GetColorU32(ImGuiCol_ChildBg);
  const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
  const float bodyTop = ui.item("Display").max.y;
  const float bodyBottom = ui.item("Particles").min.y;
  // Vertices keep the order they were added in; the index buffer holds the drawing order.
  int firstBackground = -1, firstText = -1;
  for (int i = 0; i < list->IdxBuffer.Size; ++i) {
    const ImDrawVert& v = list->VtxBuffer[list->IdxBuffer[i]];
    if (firstBackground < 0 && v.col == background) firstBackground = i;
    if (firstText < 0 && v.col == text && v.pos.y > bodyTop && v.pos.y < bodyBottom) firstText = i;
  }
  ASSERT_GE(firstBackground, 0);
  ASSERT_GE(firstText, 0);
  EXPECT_LT(firstBackground, firstText);
}

TEST(PanelCard, ContentIsNarrowedAndTheLayoutRestored) {
  UiHarness ui;
  InterfaceLanguage english(kEnglish);
  float outside = 0, inside = 0;
  bool stackedInside = false;
  ui.draw = [&](App&) {
    TestWindow window("Panel", ImVec2(400, 400));
    outside = ImGui::GetCursorScreenPos().x + availableWidth();
    {
      PanelCard card("Emitter settings", Icon::Emitter, true);
      inside = ImGui::GetCursorScreenPos().x + availableWidth();
      stackedInside = stackedLabels;
    }
    EXPECT_FALSE(stackedLabels);
    EXPECT_EQ(ImGui::GetCursorScreenPos().x + availableWidth(), outside);
  };
  ui.frame();
  EXPECT_TRUE(stackedInside);
  EXPECT_FLOAT_EQ(outside - inside, 14.0f);
}

// A panel whose value is refused mid-card: the frame ends and the next one draws the same card.
TEST(CardHeader, AnExceptionInsideACardLeavesTheFrameValid) {
  UiHarness ui;
  bool fail = true;
  std::string status;
  int drawn = 0;
  ui.draw = [&](App&) {
    TestWindow window("Sidebar");
    try {
      if (cardHeader("Display", Icon::View, true)) {
        ui::StyleColors colour(ImGuiCol_Text, ImVec4(1, 0, 0, 1));
        ui::IdScope id("values");
        ui::Group group;
        ImGui::TextUnformatted("value");
        if (fail) throw std::runtime_error("Invalid saved radio map settings");
        ++drawn;
      }
      endCard();
    } catch (const std::exception& e) {
      status = e.what();  // the panel shows its message
    }
    endCard();
  };
  ui.frame();  // the harness fails the test when anything is left begun
  EXPECT_EQ(status, "Invalid saved radio map settings");
  EXPECT_FALSE(currentCard.open);

  // The same failure leaving the window altogether: the frame's own recovery ends it.
  ui.draw = [&](App&) {
    ui::Window window("Sidebar");
    if (cardHeader("Display", Icon::View, true)) {
      ui::StyleColors colour(ImGuiCol_Text, ImVec4(1, 0, 0, 1));
      ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 0.5f);  // not guarded: the window recovers it
      if (fail) throw std::runtime_error("Invalid saved radio map settings");
      ImGui::PopStyleVar();
      ++drawn;
    }
    endCard();
  };
  EXPECT_THROW(ui.frame(), std::runtime_error);
  EXPECT_FALSE(currentCard.open);
  fail = false;
  ui.frame();
  EXPECT_EQ(drawn, 1);
}

}  // namespace
}  // namespace pelk::testing
