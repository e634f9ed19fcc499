/*
 * Draws section headers, tree nodes, separators and table headers in small test windows and checks
 * their open state, size and colour. A test sets ui.draw to a lambda that writes into captured
 * locals, then runs frames and reads what the last one left there. The section tests also read and
 * set global state: the remembered states, the keys already applied, scripted requests and the
 * forced-open switch. They expect the remembered states to be empty at the start. Sizes are worked
 * out from a 17 px font plus the padding of the layout in force.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include "app/app_fixtures.hpp"
#include "interface/remembered_sections.hpp"
#include "interface/skin.hpp"
#include "i18n/labels.hpp"
#include "ui/ui_harness.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/colours.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/sections.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk::testing {
namespace {

TEST(SectionHeader, OpenStateIsRememberedOnceChangedAndTheSameInBothLanguages) {
  UiHarness ui;
  InterfaceLanguage french(kFrench);
  bool open = false;
  ui.draw = [&](App&) {
    TestWindow window("Sections");
    open = ui::CollapsingHeader("Display");
  };
  ui.frame();
  EXPECT_FALSE(open);
  // Drawing a section is enough to store it, even closed and untouched.
  ASSERT_EQ(rememberedSections.size(), 1u);
  const std::string key = rememberedSections.begin()->first;
  EXPECT_FALSE(rememberedSections.at(key));
  // The first frame added an entry; clearing the flag leaves the check below to the second frame
  // alone.
  rememberedSectionsChanged = false;
  ui.frame();
  EXPECT_FALSE(rememberedSectionsChanged);  // drawn again unchanged: nothing to write

  // The header is found by its untranslated label although French is on screen. The click draws
  // its own frames, so open is up to date right after it.
  ui.clickItem("Display");
  EXPECT_TRUE(open);
  EXPECT_TRUE(rememberedSections.at(key));
  EXPECT_TRUE(rememberedSectionsChanged);

  // The English header is the same section.
  interfaceLanguage = kEnglish;
  // A key that depended on the shown text would add a second entry here and bring the header back
  // closed.
  ui.frame();
  EXPECT_TRUE(open);
  EXPECT_EQ(rememberedSections.size(), 1u);
}

TEST(SectionHeader, ARememberedStateIsGivenOnceThenTheUserDecides) {
  UiHarness ui;
  bool open = false;
  std::string key;
  ui.draw = [&](App&) {
    TestWindow window("Sections");
    open = ui::CollapsingHeader("Display");
  };
  ui.frame();
  key = rememberedSections.begin()->first;
  // As the preferences would have left it at start-up.
  rememberedSections[key] = true;
  // The first frame has already marked this key as applied. Without the clearing, the stored true
  // would be ignored and the header would stay closed.
  appliedSectionKeys.clear();
  ui.frame();
  EXPECT_TRUE(open);
  ui.clickItem("Display");
  EXPECT_FALSE(open);
  // Further frames would show a stored state being applied again and again, which would make the
  // header impossible to close.
  ui.frames(2);
  EXPECT_FALSE(open);  // not forced open again
  EXPECT_FALSE(rememberedSections.at(key));
}

TEST(SectionHeader, ForcedOpenShowsEverySectionAndRemembersNothing) {
  UiHarness ui;
  sectionsForcedOpen = true;
  bool header = false, node = false;
  ui.draw = [&](App&) {
    TestWindow window("Sections");
    header = ui::CollapsingHeader("Display");
    node = ui::TreeNode("Particles");
    // ImGui pushes a tree level only when the node is open, so the pop has to depend on the
    // result.
    if (node) ImGui::TreePop();
  };
  ui.frame();
  EXPECT_TRUE(header);
  EXPECT_TRUE(node);
  // Both maps stay empty, so a run with everything forced open cannot overwrite the states the
  // user chose.
  EXPECT_TRUE(rememberedSections.empty());
  EXPECT_TRUE(appliedSectionKeys.empty());
}

TEST(SectionHeader, TreeNodesAreRememberedLikeHeaders) {
  UiHarness ui;
  bool node = false;
  ui.draw = [&](App&) {
    TestWindow window("Sections");
    node = ui::TreeNode("Particles");
    if (node) ImGui::TreePop();
  };
  ui.frame();
  ui.clickItem("Particles");
  EXPECT_TRUE(node);
  ASSERT_EQ(rememberedSections.size(), 1u);
  EXPECT_TRUE(rememberedSections.begin()->second);
}

TEST(SectionHeader, AScriptedRequestHoldsOverTheUserAndTheRememberedState) {
  UiHarness ui;
  InterfaceLanguage french(kFrench);
  bool header = false, node = false;
  ui.draw = [&](App&) {
    TestWindow window("Sections");
    // Open by default, while the node below starts closed, so the two requests each go against the
    // current state.
    header = ui::CollapsingHeader("Display", ImGuiTreeNodeFlags_DefaultOpen);
    node = ui::TreeNode("Particles");
    if (node) ImGui::TreePop();
  };
  ui.frame();
  EXPECT_TRUE(header);
  EXPECT_FALSE(node);
  // Requests go by the label as the library gets it, here the French one.
  sectionStateRequests[translateLabel("Display")] = false;
  sectionStateRequests[translateLabel("Particles")] = true;
  ui.frame();
  EXPECT_FALSE(header);
  EXPECT_TRUE(node);
  // The click would close the node, but the request is applied again when the next frame is drawn.
  ui.clickItem("Particles");
  ui.frame();
  EXPECT_TRUE(node);  // held while the request stands
  sectionStateRequests.clear();
  // Dropping the request does not move the node: it is still open, so this click closes it.
  ui.clickItem("Particles");
  EXPECT_FALSE(node);
}

TEST(SectionHeader, PaddingWidthAndWrapFollowTheLayout) {
  struct Case {
    const char* name;
    bool compact;
    bool stacked;
    float windowWidth;
    const char* title;
    float height;      // 0: more than one line
    float rightInset;  // from the window's content edge
  };
  // Must equal the harness's font height, as the expected heights are built on it: 17 + 20 = 37 px
  // normally and 17 + 12 = 29 px when compact.
  const float font = 17.0f;
  const Case cases[] = {
      {"normal", false, false, 500, "Display", font + 20, 0},
      {"compact", true, false, 500, "Display", font + 12, 0},
      {"stacked leaves room on the right", false, true, 500, "Display", font + 20, 28},
      {"a long title wraps", false, false, 220, "Furniture and obstacles of the open plan", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiHarness ui;
    InterfaceLanguage english(kEnglish);
    stackedLabels = c.stacked;
    float contentRight = 0;
    ui.draw = [&](App&) {
      TestWindow window("Sections", ImVec2(c.windowWidth, 400));
      // Read before the header moves the cursor; cursor plus available width is the content's
      // right edge. In the stacked case the header ends at 8 - 28 = -20, that is 20 px short of
      // this edge.
      contentRight = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
      if (c.compact) {
        // The style holds only while this object lives, so the header must be drawn in the same
        // block.
        CompactStyleScope compact;
        ui::CollapsingHeader(c.title);
      } else {
        ui::CollapsingHeader(c.title);
      }
    };
    ui.frame();
    const RecordedItem& header = ui.item(c.title);
    const float height = header.max.y - header.min.y;
    if (c.height > 0) {
      EXPECT_FLOAT_EQ(height, c.height);
    } else {
      EXPECT_GE(height, 2 * font + 20);  // two lines or more
    }
    // Framed headers reach half the window padding past the content edge.
    EXPECT_NEAR(header.max.x, contentRight + 8 - c.rightInset, 1.0f);
    EXPECT_FALSE(compactPanel);  // the compact scope restored it
  }
}

TEST(SectionHeader, PropertySectionsTakeTheirAccentBeforeTranslation) {
  UiHarness ui;
  InterfaceLanguage french(kFrench);
  ui.draw = [&](App&) {
    TestWindow window("Sections");
    // The accent is looked up by the English title. Were the title translated first, "RÉCEPTEUR"
    // would be looked up instead.
    sectionHeader("RECEIVER");
  };
  ui.frame();
  // Its title bar is drawn in the receivers' accent.
  EXPECT_FALSE(ui.verticesOfColour(ImGui::GetColorU32(accentColor(3))).empty());
  EXPECT_EQ(ui.item("RECEIVER").shown, "RÉCEPTEUR");

  cardSectionMode = true;  // the sidebar draws its sections as cards
  ui.frame();
  EXPECT_EQ(ui.items().size(), 1u);
  // A card is 17 + 24 = 41 px high, against 37 px for a normal header.
  EXPECT_FLOAT_EQ(ui.item("RECEIVER").max.y - ui.item("RECEIVER").min.y, 17.0f + 24);
}

TEST(SeparatorText, FallsBackToWrappedTextWhenTheTitleDoesNotFit) {
  struct Case {
    const char* name;
    float windowWidth;
    bool compact;
    float height;  // 0: taller than two lines
  };
  // The first two heights are 37 and 29 px. At 120 px the title cannot fit on one line, and only a
  // lower bound of two text lines is checked.
  const Case cases[] = {{"fits", 500, false, 17 + 2 * 10.0f},
                        {"compact padding", 500, true, 17 + 2 * 6.0f},
                        {"too narrow", 120, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiHarness ui;
    InterfaceLanguage english(kEnglish);
    float top = 0, next = 0;
    ui.draw = [&](App&) {
      TestWindow window("Separators", ImVec2(c.windowWidth, 300));
      top = ImGui::GetCursorScreenPos().y;
      if (c.compact) {
        CompactStyleScope compact;
        ui::SeparatorText("Radio map settings");
        // An empty item marks where the next widget would start; less the item spacing, that is
        // the separator's bottom edge. The spacing is read inside the scope, so that it is the one
        // that placed the item.
        ImGui::Dummy(ImVec2(0, 0));
        next = ImGui::GetItemRectMin().y - ImGui::GetStyle().ItemSpacing.y;
      } else {
        ui::SeparatorText("Radio map settings");
        ImGui::Dummy(ImVec2(0, 0));
        next = ImGui::GetItemRectMin().y - ImGui::GetStyle().ItemSpacing.y;
      }
    };
    ui.frame();
    if (c.height > 0) {
      EXPECT_FLOAT_EQ(next - top, c.height);
    } else {
      EXPECT_GT(next - top, 2 * 17.0f);
    }
  }
}

TEST(TableHeaders, LongColumnNamesWrapUnlessTheTableSorts) {
  // Gives the height of the header row for some table flags, each call with a harness of its own.
  // It is measured from above the header to the first cell's text, so it includes cell padding;
  // that is the same in both calls and cancels out in the comparison.
  auto headerHeight = [](ImGuiTableFlags flags) {
    UiHarness ui;
    InterfaceLanguage english(kEnglish);
    float headerTop = 0, rowTop = 0;
    ui.draw = [&](App&) {
      TestWindow window("Table", ImVec2(300, 300));
      // EndTable may only be called when BeginTable returned true.
      if (ImGui::BeginTable("results", 2, flags)) {
        ImGui::TableSetupColumn("Received power at the receiver");
        ImGui::TableSetupColumn("Path");
        headerTop = ImGui::GetCursorScreenPos().y;
        ui::TableHeadersRow();
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        rowTop = ImGui::GetCursorScreenPos().y;
        ImGui::TextUnformatted("-52 dBm");
        ImGui::EndTable();
      }
    };
    ui.frames(2);
    return rowTop - headerTop;
  };
  const float sortable = headerHeight(ImGuiTableFlags_Sortable);  // the library's one line
  // 16 is just under one 17 px line, which leaves a pixel for rounding.
  EXPECT_GE(headerHeight(0), sortable + 16.0f);                   // at least one more line
}

}  // namespace
}  // namespace pelk::testing
