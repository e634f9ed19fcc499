/*
 * Checks the custom widgets by what they draw: sizes, positions and states are read back from the
 * vertices of the last frame, picked out by their exact colour. Each test installs a draw
 * callback, runs a frame, clicks where needed and measures the result with boundsOf or a count.
 * The expected sizes assume a 17 px font. A change of a widget's colours therefore breaks these
 * tests even when its shape stays the same.
 */
#include "ui/widgets/controls.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>
#include <vector>

#include "app/app_fixtures.hpp"
#include "interface/skin.hpp"
#include "model/project.hpp"
#include "ui/ui_harness.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk::testing {
namespace {

// Starts inside out, so the first point sets both corners and a box without points reports
// empty(). Width and height mean nothing until empty() is false.
struct Bounds {
  ImVec2 min{FLT_MAX, FLT_MAX};
  ImVec2 max{-FLT_MAX, -FLT_MAX};
  bool empty() const { return min.x > max.x; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
};

Bounds boundsOf(const std::vector<ImVec2>& points) {
  Bounds b;
  for (const ImVec2& p : points) {
    b.min = ImVec2(std::min(b.min.x, p.x), std::min(b.min.y, p.y));
    b.max = ImVec2(std::max(b.max.x, p.x), std::max(b.max.y, p.y));
  }
  return b;
}

// Gives the packed form that vertices carry. Colours are compared for equality, so the components
// must match the widget's own.
ImU32 packed(const ImVec4& c) { return ImGui::ColorConvertFloat4ToU32(c); }

TEST(ToggleSwitch, AClickFlipsTheValueAndTheTrackFollowsIt) {
  struct Case {
    const char* name;
    bool compact;
    float trackWidth, trackHeight, knobRadius;
  };
  // The compact switch has its own track and knob, so both sizes are measured.
  const Case cases[] = {{"normal", false, 48, 22, 9}, {"compact bar", true, 42, 20, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiHarness ui;
    InterfaceLanguage french(kFrench);
    compactToggles = c.compact;
    bool value = false;
    int clicks = 0;
    ui.draw = [&](App&) {
      TestWindow window("Switches");
      if (toggleSwitch("Coverage", &value)) ++clicks;
    };
    ui.frame();
    const ImU32 knob = packed(ImVec4(0.91f, 0.96f, 0.98f, 1.0f));
    const Bounds offKnob = boundsOf(ui.verticesOfColour(knob));
    // While the switch is off nothing uses the accent, so accent vertices after the click belong
    // to the track.
    EXPECT_TRUE(ui.verticesOfColour(packed(accentColor(0))).empty());
    ui.clickItem("Couverture");
    EXPECT_TRUE(value);
    EXPECT_EQ(clicks, 1);
    // The opaque part of an anti-aliased shape lies half a pixel inside its outline.
    const Bounds track = boundsOf(ui.verticesOfColour(packed(accentColor(0))));
    // Compared with offKnob, this gives the knob's travel, the track's width less its height: 48 -
    // 22 = 26 px, or 42 - 20 = 22 px when compact.
    const Bounds onKnob = boundsOf(ui.verticesOfColour(knob));
    EXPECT_NEAR(track.width(), c.trackWidth - 1, 0.6f);
    EXPECT_NEAR(track.height(), c.trackHeight - 1, 0.6f);
    EXPECT_NEAR(onKnob.width(), 2 * c.knobRadius - 1, 0.6f);
    // The knob moved from the left end of the track to the right end.
    EXPECT_NEAR(onKnob.min.x - offKnob.min.x, c.trackWidth - c.trackHeight, 0.6f);
  }
}

TEST(HelpNote, TakesNoRoomWhileGuidanceIsOffAndOpensItsDetails) {
  UiHarness ui;
  ImVec2 before, after;
  bool popupOpen = false;
  ui.draw = [&](App&) {
    TestWindow window("Help");
    before = ImGui::GetCursorScreenPos();
    helpNote("Drag a wall end to resize it.", "Hold Shift to keep the angle.");
    after = ImGui::GetCursorScreenPos();
    // AnyPopupId makes the query ignore the name. It has to be asked here, while the window is
    // being drawn.
    popupOpen = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
  };
  ui.frame();
  // With guidance off the note must neither move the cursor nor leave an item, or hidden notes
  // would still open gaps in a panel.
  EXPECT_EQ(before.y, after.y);
  EXPECT_TRUE(ui.items().empty());
  inlineGuidance = true;
  ui.frame();
  EXPECT_GT(after.y, before.y);
  ui.clickItem("?");
  ui.frames(2);
  // Has to stop the test on failure, because the popup stack is indexed just below.
  ASSERT_TRUE(popupOpen);  // the details
  // Wide enough for a paragraph: at least 22.5 font sizes.
  const ImGuiWindow* popup = GImGui->OpenPopupStack[0].Window;
  ASSERT_NE(popup, nullptr);
  // 22.5 * 17 is 382.5, and window sizes are cut to whole pixels, so 382 is enough.
  EXPECT_GE(popup->Size.x, std::floor(22.5f * 17));  // in whole pixels
}

TEST(SegmentButton, TheActiveTabIsUnderlinedInTheAccent) {
  UiHarness ui;
  ui.draw = [&](App&) {
    TestWindow window("Tabs");
    segmentButton("2D plan", true);
    ImGui::SameLine();
    segmentButton("3D view", false);
  };
  ui.frame();
  // Counts vertices in the check mark colour within the lowest 3.5 px of a tab; both tabs share a
  // row, so the horizontal range tells them apart.
  auto underline = [&](const RecordedItem& tab) {
    int n = 0;
    for (const ImVec2& v : ui.verticesOfColour(ImGui::GetColorU32(ImGuiCol_CheckMark)))
      n += v.x >= tab.min.x && v.x <= tab.max.x && v.y >= tab.max.y - 3.5f;
    return n;
  };
  EXPECT_GT(underline(ui.item("2D plan")), 0);
  EXPECT_EQ(underline(ui.item("3D view")), 0);
}

TEST(IconButton, TheLabelWrapsAndTheIconStaysCentred) {
  UiHarness ui;
  InterfaceLanguage english(kEnglish);
  ui.draw = [&](App&) {
    TestWindow window("Buttons", ImVec2(182, 400));  // 150 px for the buttons
    iconButton("Rebuild the radio map now", Icon::Play);
    actionButton("Save");
    actionButton("##plain");
    smallButton("Reset");
  };
  ui.frame();
  const RecordedItem& wrapped = ui.item("Rebuild the radio map now");
  EXPECT_FLOAT_EQ(wrapped.max.x - wrapped.min.x, 150.0f);
  // Two lines of 17 px and 18 px of padding make 52 px; a label on one line would stay below that.
  EXPECT_GE(wrapped.max.y - wrapped.min.y, 2 * 17.0f + 18);  // two lines or more
  // Icons are drawn in accent 0; the play triangle's centre is the button's middle.
  std::vector<ImVec2> play, save, plain;
  const RecordedItem& saveItem = ui.item("Save");
  const RecordedItem& plainItem = ui.item("##plain");
  // The buttons are stacked, so height alone tells whose icon a vertex belongs to. The wrapped
  // button is the topmost, which is why its upper edge needs no check.
  for (const ImVec2& v : ui.verticesOfColour(packed(accentColor(0)))) {
    if (v.y <= wrapped.max.y) play.push_back(v);
    if (v.y >= saveItem.min.y && v.y <= saveItem.max.y) save.push_back(v);
    if (v.y >= plainItem.min.y && v.y <= plainItem.max.y) plain.push_back(v);
  }
  const Bounds icon = boundsOf(play);
  EXPECT_NEAR((icon.min.y + icon.max.y) / 2, (wrapped.min.y + wrapped.max.y) / 2, 1.0f);
  // actionButton was given no icon, so the one drawn here follows from the label "Save".
  EXPECT_FALSE(save.empty());
  EXPECT_TRUE(plain.empty());  // a "#" label is a plain button
  const RecordedItem& small = ui.item("Reset");
  EXPECT_FLOAT_EQ(small.max.y - small.min.y, 17.0f);  // no vertical padding
}

TEST(SignalMeter, ReadingsAndLitSegments) {
  struct Case {
    std::optional<float> level;
    const char* reading;
    int lit;
  };
  // The lit counts fit 24 segments spread over -100 to -30 dBm, with a segment lit as soon as it
  // is entered: -85 dBm gives 15 / 70 * 24 = 5.14, so 6, and -55 dBm gives 15.43, so 16. Levels
  // above the range stay at 24. The mark before the number changes at -85, -70 and -55, and each
  // limit belongs to the better band.
  const Case cases[] = {
      {std::nullopt, "\xE2\x80\x94", 0}, {-100.0f, "! -100.0 dBm", 0}, {-86.0f, "! -86.0 dBm", 5},
      {-85.0f, "~ -85.0 dBm", 6},        {-70.0f, "+ -70.0 dBm", 11},  {-55.0f, "++ -55.0 dBm", 16},
      {-30.0f, "++ -30.0 dBm", 24},      {-12.5f, "++ -12.5 dBm", 24},
      // A level that is not a number is no signal, never "nan dBm".
      {std::nanf(""), "\xE2\x80\x94", 0},   {INFINITY, "\xE2\x80\x94", 0},
      {-INFINITY, "\xE2\x80\x94", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reading);
    EXPECT_EQ(signalReading(c.level), c.reading);
    UiHarness ui;
    ui.draw = [&](App&) {
      TestWindow window("Meter");
      signalMeter("##meter", c.level, ImVec2(256, 36));
    };
    ui.frame();
    const RecordedItem& meter = ui.item("##meter");
    // Serves only to pick the colour: a missing or non-finite level falls in the lowest band.
    const float level = c.level && std::isfinite(*c.level) ? *c.level : -300.0f;
    const ImU32 band = packed(level >= -55   ? ImVec4(0.39f, 0.86f, 0.71f, 1)
                              : level >= -70 ? ImVec4(0.40f, 0.73f, 0.94f, 1)
                              : level >= -85 ? ImVec4(0.96f, 0.73f, 0.38f, 1)
                                             : ImVec4(0.91f, 0.45f, 0.42f, 1));
    // Segments sit in the strip 7 to 12 px above the bottom; the reading is above them.
    const float pitch = (256.0f - 16.0f) / 24.0f;
    // A set, because each segment has several vertices that give the same index. The pitch is 240
    // / 24 = 10 px.
    std::set<int> lit;
    bool reading = false;
    for (const ImVec2& v : ui.verticesOfColour(band)) {
      if (v.y >= meter.max.y - 12.5f) {
        // The segments begin 8 px from the left edge. The added 0.75 px keeps anti-aliased
        // vertices just outside a segment's left edge in that segment: at 17.5 px the sum is 10.25
        // and the index 1, where 9.5 would give 0.
        lit.insert(int(std::floor((v.x - meter.min.x - 8.0f + 0.75f) / pitch)));
      } else {
        reading = true;
      }
    }
    EXPECT_EQ(int(lit.size()), c.lit);
    EXPECT_TRUE(reading);  // also "—" without a level, in the lowest band's colour
  }
}

TEST(SignalMeter, APlaceholderReplacesTheEmptyReadingAndSizesTheMeter) {
  UiHarness ui;
  InterfaceLanguage english(kEnglish);
  ui.draw = [&](App&) {
    TestWindow window("Meter");
    signalMeter("##meter", std::nullopt, ImVec2(120, 30),
                "Place a receiver on the plan to see its signal strength");
  };
  ui.frame();
  const RecordedItem& meter = ui.item("##meter");
  EXPECT_FLOAT_EQ(meter.max.x - meter.min.x, 120.0f);
  // Three lines and 22 px make 73 px, so the requested height of 30 is only a minimum, while the
  // width stays as asked.
  EXPECT_GT(meter.max.y - meter.min.y, 3 * 17.0f + 22);  // the placeholder wrapped at 104 px
  // The lowest band's colour would show the dash; its absence means that the placeholder took its
  // place.
  EXPECT_TRUE(ui.verticesOfColour(packed(ImVec4(0.91f, 0.45f, 0.42f, 1))).empty());
}

// Builds "Router" and count - 1 extenders, coloured 1, 2 and so on. A count of 0 still gives one
// emitter, so the legend test passes no project at all in that case.
Project emitters(int count) {
  Project p = blankProject();
  p.hasEmitter = true;
  p.primarySource.name = "Router";
  for (int i = 1; i < count; ++i) {
    Source s;
    s.name = "Extender " + std::to_string(i);
    s.color = i;
    p.extraSources.push_back(s);
  }
  return p;
}

TEST(WaveLegend, SizeAndRowsFollowTheViewAndTheProject) {
  struct Case {
    const char* name;
    float available;
    int emitters;
    bool screen;
    float width, height;  // 0: nothing drawn
    ImU32 rowColour;      // drawn
  };
  // The panel takes the width available up to 340 px, and at 220 px it is left out. Without a
  // project or with one emitter it is 146 px high; with several, each row adds 21 px to a base of
  // 52, so three emitters need 115 px.
  const Case cases[] = {
      {"too narrow", 220, 0, false, 0, 0, 0},
      {"wave fronts", 500, 0, false, 340, 146, IM_COL32(245, 250, 255, 255)},
      {"an RF screen diffracts", 500, 1, true, 340, 146, IM_COL32(184, 107, 255, 255)},
      {"narrow view", 260, 1, false, 260, 146, IM_COL32(255, 205, 111, 255)},
      {"one row per emitter", 500, 3, false, 340, 3 * 21 + 52, IM_COL32(255, 140, 89, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiHarness ui;
    Project project = emitters(c.emitters);
    if (c.screen) {
      Wall w;
      // This flag alone must change the legend's row; the rest of the wall keeps its defaults.
      w.rfOpaqueScreen = true;
      project.walls.push_back(w);
    }
    ui.draw = [&](App&) {
      drawWaveLegend(ImGui::GetForegroundDrawList(), ImVec2(10, 10), c.available,
                     c.emitters ? &project : nullptr);
    };
    ui.frame();
    const Bounds panel = boundsOf(ui.verticesOfColour(IM_COL32(12, 18, 26, 232)));
    // Leaves before the size checks, which have no meaning for an empty box.
    if (c.width == 0) {
      EXPECT_TRUE(panel.empty());
      continue;
    }
    EXPECT_NEAR(panel.width(), c.width - 1, 0.6f);
    EXPECT_NEAR(panel.height(), c.height - 1, 0.6f);
    EXPECT_FALSE(ui.verticesOfColour(c.rowColour).empty());
  }
}

}  // namespace
}  // namespace pelk::testing
