/*
 * Tests label placement, the choice of the nearest hit and the viewport caption. The drawing tests
 * run a frame through the UI harness, then look up the vertices of one exact colour, so a colour
 * stands for one label, box or caption. The hit test needs no frame and feeds offers straight to
 * keepNearestHit.
 */
#include "ui/widgets/label_layer.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "app/app_fixtures.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

constexpr ImU32 kRed = IM_COL32(255, 0, 0, 255);
constexpr ImU32 kGreen = IM_COL32(0, 255, 0, 255);
constexpr ImU32 kBlue = IM_COL32(0, 0, 255, 255);

// Draws the layer in a 400 x 300 view at (100, 100).
LabelLayer drawLayer(UiHarness& ui, const std::vector<LabelItem>& items) {
  // The callback refers to this local and to items, which end with the call or soon after, so a
  // caller must set ui.draw again before it runs another frame.
  LabelLayer layer;
  ui.draw = [&](App&) {
    // Starting from an empty layer keeps labels and counts from adding up if the callback runs
    // more than once.
    layer = LabelLayer{};
    layer.viewMin = ImVec2(100, 100);
    layer.viewMax = ImVec2(500, 400);
    for (const LabelItem& item : items)
      layer.add(item.position, item.colour, item.text, item.priority);
    layer.draw(ImGui::GetForegroundDrawList());
  };
  ui.frame();
  return layer;
}

TEST(LabelLayer, HigherPrioritiesFirstAndNoOverlaps) {
  struct Case {
    const char* name;
    std::vector<LabelItem> items;
    int drawn, hidden;
    std::vector<ImU32> shown;  // colours drawn
    std::vector<ImU32> notShown;
  };
  // The outside labels miss by one pixel: x 99 against the minimum 100, y 401 against the maximum
  // 400. The crowded pairs lie 10 by 5 px apart, so their labels collide and only one stays: 100
  // beats 1, while at 5 against 5 the first added wins.
  const Case cases[] = {
      {"on the view's corner is inside",
       {{ImVec2(100, 100), kRed, "Kitchen", 1}},
       1,
       0,
       {kRed},
       {}},
      {"outside the view",
       {{ImVec2(99, 200), kRed, "Kitchen", 1}, {ImVec2(300, 401), kGreen, "Hall", 1}},
       0,
       2,
       {},
       {kRed, kGreen}},
      {"a later, higher priority wins the place",
       {{ImVec2(200, 200), kRed, "Kitchen", 1}, {ImVec2(210, 205), kGreen, "Router", 100}},
       1,
       1,
       {kGreen},
       {kRed}},
      {"equal priorities keep their order",
       {{ImVec2(200, 200), kRed, "Kitchen", 5}, {ImVec2(210, 205), kGreen, "Hall", 5}},
       1,
       1,
       {kRed},
       {kGreen}},
      {"apart, both are drawn",
       {{ImVec2(200, 200), kRed, "Kitchen", 5},
        {ImVec2(200, 300), kGreen, "Hall", 5},
        {ImVec2(480, 120), kBlue, "Bedroom", 5}},
       3,
       0,
       {kRed, kGreen, kBlue},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiHarness ui;
    const LabelLayer layer = drawLayer(ui, c.items);
    EXPECT_EQ(layer.drawnCount, c.drawn);
    EXPECT_EQ(layer.hiddenCount, c.hidden);
    // The counts cannot tell which label won a collision; the colours can.
    for (const ImU32 colour : c.shown) EXPECT_FALSE(ui.verticesOfColour(colour).empty());
    for (const ImU32 colour : c.notShown) EXPECT_TRUE(ui.verticesOfColour(colour).empty());
  }
}

TEST(LabelLayer, LabelsStayInsideTheViewOnBoxesByPriority) {
  UiHarness ui;
  InterfaceLanguage english(kEnglish);
  // The anchor (495, 395) is inside the view but 5 px from its right and bottom edges, so the
  // label has to be moved, not hidden.
  drawLayer(ui, {{ImVec2(495, 395), kRed, "Bedroom", 1}, {ImVec2(150, 150), kBlue, "Router", 100}});
  const ImU32 lowBox = IM_COL32(17, 25, 34, 200);
  const ImU32 highBox = IM_COL32(17, 25, 34, 240);
  // Without a vertex the maxima below would stay at -FLT_MAX and the limits would pass with
  // nothing drawn.
  ASSERT_FALSE(ui.verticesOfColour(lowBox).empty());
  ASSERT_FALSE(ui.verticesOfColour(highBox).empty());
  // The label at the corner moved back in, box and all.
  float maxX = -FLT_MAX, maxY = -FLT_MAX;
  for (const ImVec2& v : ui.verticesOfColour(lowBox)) {
    maxX = std::max(maxX, v.x);
    maxY = std::max(maxY, v.y);
  }
  EXPECT_LE(maxX, 500.0f);
  EXPECT_LE(maxY, 400.0f);
}

TEST(NearestHit, OnlyAStrictlyNearerHitReplacesTheBest) {
  struct Offer {
    int kind;
    float distance;
  };
  struct Case {
    const char* name;
    std::vector<Offer> offers;
    int kind;
  };
  // In the second case 0.8 is taken, 0.5 replaces it and 0.6 is refused, leaving kind 3. In the
  // last, -1 beats 0 and the second -1 only ties, leaving 5.
  const Case cases[] = {
      {"nothing nearer than the start", {{0, 2.0f}}, -1},
      {"the nearer one", {{0, 0.8f}, {3, 0.5f}, {2, 0.6f}}, 3},
      {"the first of equal ones", {{0, 0.5f}, {3, 0.5f}}, 0},
      {"a label hit beats every 3D hit", {{0, 0.0f}, {5, -1.0f}, {6, -1.0f}}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneHit best;
    for (const Offer& o : c.offers)
      keepNearestHit(best, o.kind, 7, "id", glm::vec2(1, 2), o.distance);
    EXPECT_EQ(best.kind, c.kind);
    // A kind of -1 means no offer was taken, so there is no index or point to compare.
    if (c.kind >= 0) {
      EXPECT_EQ(best.index, 7);
      EXPECT_EQ(best.point, glm::vec2(1, 2));
    }
  }
}

TEST(ViewportCaption, WrapsToANarrowViewAndIsStillDrawn) {
  UiHarness ui;
  InterfaceLanguage english(kEnglish);
  const ImU32 caption = IM_COL32(230, 237, 247, 230);
  for (const float width : {600.0f, 20.0f}) {
    SCOPED_TRACE(width);
    ui.draw = [&](App&) {
      drawViewportCaption(ImGui::GetForegroundDrawList(), ImVec2(50, 50), ImVec2(width, 300),
                          "Drag to orbit, wheel to zoom");
    };
    ui.frame();
    const std::vector<ImVec2> glyphs = ui.verticesOfColour(caption);
    ASSERT_FALSE(glyphs.empty());
    float top = FLT_MAX, bottom = -FLT_MAX, left = FLT_MAX;
    for (const ImVec2& v : glyphs) {
      top = std::min(top, v.y);
      bottom = std::max(bottom, v.y);
      left = std::min(left, v.x);
    }
    EXPECT_GE(left, 62.0f - 1);      // 12 px in from the view's left
    EXPECT_LE(bottom, 350.0f - 10);  // 10 px above its bottom
    if (width < 100) {
      // The caption has six words, hence six lines; the limit of 68 px leaves room for glyphs
      // shorter than their line.
      EXPECT_GT(bottom - top, 4 * 17.0f);  // one word per line
    } else {
      EXPECT_LT(bottom - top, 17.0f);  // one line
    }
  }
}

}  // namespace
}  // namespace pelk::testing
