/*
 * Checks label layout, label auditing, counted words and byte-limited text against tables of
 * expected values. A widget test gives UiHarness a draw callback that opens a TestWindow and
 * submits widgets; running frames calls it, and the rectangles recorded under the widgets' labels
 * are then compared with sizes measured through ImGui. The text tests need no harness and compare
 * returned strings directly. The language comes from an InterfaceLanguage object in the test's
 * scope, while stackedLabels and the labelAudit variables are shared state that a test sets before
 * running frames.
 */
#include "ui/widgets/labels.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>

#include "app/app_fixtures.hpp"
#include "i18n/count_forms.hpp"
#include "i18n/translation.hpp"
#include "platform/utf8.hpp"
#include "ui/ui_harness.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk::testing {
namespace {

// Filled inside the draw callback, since ImGui answers these questions for the current window
// only, and read after the frames have run.
struct Measured {
  ImVec2 start;  // cursor before the widget
  float avail = 0.0f;
  ImGuiID expectedId = 0;
};

TEST(CompactLabel, InlineStackedAndMovedAboveInBothLanguages) {
  struct Case {
    const char* name;
    const char* label;
    bool stacked;
    float windowWidth;
    bool labelAbove;
    const char* idText;  // the identifier the field must have, in both languages
    float width;         // frame width: 0 inline, -14 avail - 14 (at least 80), -1 avail
  };
  const Case cases[] = {
      {"stacked", "Height", true, 400, true, "##Height", -14},
      {"stacked, identifier only", "##Height", true, 400, false, "##Height", -14},
      {"stacked in a narrow window", "Height", true, 90, true, "##Height", -14},
      {"inline fits", "Height", false, 600, false, "###Height", 0},
      {"inline too narrow", "Height", false, 150, true, "###Height", -1},
      {"identifier only never moves", "##Height", false, 150, false, "##Height", 0},
  };
  for (const Case& c : cases) {
    for (const std::int32_t language : {kEnglish, kFrench}) {
      SCOPED_TRACE(std::string(c.name) + (language == kEnglish ? " en" : " fr"));
      UiHarness ui;
      InterfaceLanguage shown(language);
      stackedLabels = c.stacked;
      float value = 1.0f;
      Measured m;
      ui.draw = [&](App&) {
        TestWindow window("Labels", ImVec2(c.windowWidth, 300));
        m.start = ImGui::GetCursorScreenPos();
        m.avail = ImGui::GetContentRegionAvail().x;
        // GetID hashes with the window's own seed, so the expected id has to be taken in here.
        // ImGui restarts the hash at "###", so "###Height" matches a field whose visible text
        // before it differs by language.
        m.expectedId = ImGui::GetID(c.idText);
        ImGui::PushItemWidth(100);
        ui::DragFloat(c.label, &value);
        ImGui::PopItemWidth();
      };
      ui.frames(2);
      const RecordedItem& field = ui.item(c.label);
      EXPECT_EQ(field.id, m.expectedId);
      if (c.labelAbove) {
        // Only a lower bound: the label takes at least one line, and wrapping or spacing can push
        // the field further down.
        EXPECT_GE(field.min.y, m.start.y + ImGui::GetFontSize());
      } else {
        EXPECT_EQ(field.min.y, m.start.y);
      }
      // Rows with width 0 assert no width. In the 90 wide window avail is at most 90, so avail -
      // 14 is at most 76 and the floor of 80 decides.
      const float width = field.max.x - field.min.x;
      if (c.width == -14) {
        EXPECT_FLOAT_EQ(width, std::max(m.avail - 14, 80.0f));
      }
      if (c.width == -1) {
        EXPECT_FLOAT_EQ(width, std::max(m.avail, 80.0f));
      }
    }
  }
}

TEST(CompactLabel, AFieldThatNoLongerFitsOnTheLineStartsANewOne) {
  UiHarness ui;
  InterfaceLanguage english(kEnglish);
  float value = 0.0f;
  ui.draw = [&](App&) {
    TestWindow window("Line", ImVec2(300, 300));
    // The button and the field take 260 of the window's 300, so padding, spacing and the text
    // "Height" must share 40. They do not fit, and the field has to start below the button, at its
    // left edge.
    ui::Button("Wide button", ImVec2(200, 0));
    ImGui::SameLine();
    ImGui::PushItemWidth(60);
    ui::DragFloat("Height", &value);
    ImGui::PopItemWidth();
  };
  ui.frames(2);
  const RecordedItem& button = ui.item("Wide button");
  const RecordedItem& field = ui.item("Height");
  EXPECT_GT(field.min.y, button.max.y);
  EXPECT_EQ(field.min.x, button.min.x);
}

TEST(CompactLabel, AStackedLabelWrapsInsideANarrowWindow) {
  UiHarness ui;
  InterfaceLanguage french(kFrench);
  stackedLabels = true;
  const char* label =
      "Coverage and path inspection use the selected emitter. Visibility affects animation only.";
  float value = 0.0f;
  ImVec2 start;
  // -1 cannot pass for the expected 0 if the callback never runs.
  float scrollMax = -1.0f;
  ui.draw = [&](App&) {
    TestWindow window("Narrow", ImVec2(220, 400));
    start = ImGui::GetCursorScreenPos();
    ui::DragFloat(label, &value);
    scrollMax = ImGui::GetScrollMaxX();
  };
  // ImGui derives the scroll range at the start of a window from the content size of the frame
  // before, so scrollMax read in the first frame says nothing about this label.
  ui.frames(3);
  const RecordedItem& field = ui.item(label);
  EXPECT_GT(field.min.y - start.y, 3 * ImGui::GetFontSize());  // several lines of label above
  EXPECT_LE(field.max.x, 220.0f);
  EXPECT_EQ(scrollMax, 0.0f);  // nothing wider than the window
}

TEST(WrappedButton, SizesFollowTheLabelAndTheAvailableWidth) {
  struct Case {
    const char* name;
    const char* label;
    ImVec2 size;
    float windowWidth;
    bool wraps;
    float width;   // >0 exact, 0 natural, -1 the available width
    float height;  // >0 exact, 0 one line
  };
  const char* longLabel = "Rebuild the radio map with the new furniture and wall layers";
  const Case cases[] = {
      {"short label keeps its width", "Save", ImVec2(0, 0), 600, false, 0, 0},
      {"requested width", "Save", ImVec2(300, 0), 600, false, 300, 0},
      {"negative width counts from the right", "Save", ImVec2(-50, 0), 600, false, -50, 0},
      {"requested height", "Save", ImVec2(0, 60), 600, false, 0, 60},
      {"long label wraps to the available width", longLabel, ImVec2(0, 0), 260, true, -1, 0},
      {"never narrower than 80", longLabel, ImVec2(0, 0), 70, true, 80, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiHarness ui;
    // The natural width below is measured on c.label itself, so the button must show that text
    // untranslated.
    InterfaceLanguage english(kEnglish);
    float avail = 0.0f;
    ui.draw = [&](App&) {
      TestWindow window("Buttons", ImVec2(c.windowWidth, 400));
      avail = ImGui::GetContentRegionAvail().x;
      ui::Button(c.label, c.size);
    };
    ui.frames(2);
    const RecordedItem& button = ui.item(c.label);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width = button.max.x - button.min.x;
    const float height = button.max.y - button.min.y;
    const float natural = ImGui::CalcTextSize(c.label).x + 2 * style.FramePadding.x;
    // The 70 wide window expects 80 here: the floor wins over the available width, and the button
    // is wider than its window.
    if (c.width > 0) {
      EXPECT_FLOAT_EQ(width, c.width);
    }
    if (c.width == 0) {
      EXPECT_FLOAT_EQ(width, natural);
    }
    if (c.width == -1) {
      EXPECT_FLOAT_EQ(width, avail);
    }
    if (c.width == -50) {
      EXPECT_FLOAT_EQ(width, avail - 50);
    }
    const float oneLine = ImGui::GetFontSize() + 2 * style.FramePadding.y;
    if (c.height > 0) {
      EXPECT_FLOAT_EQ(height, c.height);
    }
    // Wrapping rows also hold height 0, so this test has to come before the one-line check. The
    // line count depends on the font, hence only a lower bound.
    if (c.wraps) {
      EXPECT_GE(height, oneLine + ImGui::GetFontSize());  // two lines or more
    } else if (c.height == 0) {
      EXPECT_FLOAT_EQ(height, oneLine);
    }
  }
}

TEST(LabelAudit, CountsOnlyWhileActive) {
  UiHarness ui;
  struct Case {
    bool active;
    float need;
    std::uint64_t checked, clipped;
  };
  // The 50 wide button allows half a unit of slack: a need of 50.5 still counts as fitting and
  // 50.6 as clipped.
  const Case cases[] = {
      {false, 500, 0, 0}, {true, 50.5f, 1, 0}, {true, 50.6f, 1, 1}, {true, 20, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.need);
    labelAuditActive = c.active;
    // The counters add up over draws, so they start from zero in each case and exactly one frame
    // is run; a second frame would count the label again.
    labelAuditChecked = labelAuditClipped = 0;
    ui.draw = [&](App&) {
      TestWindow window("Audit");
      ImGui::Button("##fifty", ImVec2(50, 30));
      // Receives only the width the text needs; the other side of the comparison is the button
      // submitted just before, so no other item may come between the two calls.
      auditLabelWidth(c.need);
    };
    ui.frame();
    EXPECT_EQ(labelAuditChecked, c.checked);
    EXPECT_EQ(labelAuditClipped, c.clipped);
  }
  // The layer's buttons wrap their labels, so none is clipped however narrow the window.
  labelAuditActive = true;
  labelAuditChecked = labelAuditClipped = 0;
  ui.draw = [&](App&) {
    TestWindow window("Audit", ImVec2(120, 300));
    ui::Button("Rebuild the radio map with the new furniture");
    ui::Button("Save");
  };
  ui.frame();
  EXPECT_EQ(labelAuditChecked, 2u);
  EXPECT_EQ(labelAuditClipped, 0u);
}

// A counted word follows its number: French takes the singular for 0 and 1, English for 1 only.
// Both the panels' formats and a status formatted in English, then translated, are covered.
TEST(CountedWords, TakeTheFormOfTheirLanguageForZeroOneAndTwo) {
  struct Case {
    int32_t language;
    unsigned count;
    const char* comparisons;
    const char* paths;
    const char* region;
    const char* prepared;
  };
  const Case cases[] = {
      {kEnglish, 0, "0.5 / 128 carrier periods | 0 settling comparisons",
       "Showing 0 of 0 calculated paths", "Region 1: 0 walls, 0 objects", "Prepared 0 / 0 objects"},
      {kEnglish, 1, "0.5 / 128 carrier periods | 1 settling comparison",
       "Showing 1 of 1 calculated path", "Region 1: 1 wall, 1 object", "Prepared 1 / 1 object"},
      {kEnglish, 2, "0.5 / 128 carrier periods | 2 settling comparisons",
       "Showing 2 of 2 calculated paths", "Region 1: 2 walls, 2 objects", "Prepared 2 / 2 objects"},
      {kFrench, 0, "0.5 / 128 périodes de porteuse | 0 comparaison de stabilisation",
       "0 trajet affiché sur 0 calculé", "Région 1 : 0 mur, 0 objet", "0 / 0 objet préparé"},
      {kFrench, 1, "0.5 / 128 périodes de porteuse | 1 comparaison de stabilisation",
       "1 trajet affiché sur 1 calculé", "Région 1 : 1 mur, 1 objet", "1 / 1 objet préparé"},
      {kFrench, 2, "0.5 / 128 périodes de porteuse | 2 comparaisons de stabilisation",
       "2 trajets affichés sur 2 calculés", "Région 1 : 2 murs, 2 objets", "2 / 2 objets préparés"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "language " << c.language << ", count " << c.count);
    InterfaceLanguage shown(c.language);
    // The word has to follow the count from %u: 0.5 and 128 also come before the brackets, yet a
    // count of 1 must give "comparison".
    EXPECT_EQ(
        formatTranslated("%.1f / 128 carrier periods | %u settling [[comparison|comparisons]]", 0.5,
                         c.count),
        c.comparisons);
    EXPECT_EQ(formatTranslated("Showing %zu of %zu calculated [[path|paths]]", std::size_t(c.count),
                               std::size_t(c.count)),
              c.paths);
    // The region number stays 1, so a count of 2 must give "2 walls" although a 1 comes earlier in
    // the text.
    EXPECT_EQ(formatTranslated("Region %u: %u [[wall|walls]], %u [[object|objects]]", 1u, c.count,
                               c.count),
              c.region);
    // A status is written in English and shown through the translation rules.
    const std::string status = withCountForms(
        fmt::format("Prepared {} / {} [[object|objects]]", c.count, c.count), kEnglish);
    // The brackets are already resolved for English here, so the French forms must come from the
    // numbers in the finished text: "Prepared 2 / 2 objects" becomes "2 / 2 objets préparés".
    EXPECT_EQ(std::string(translate(status.c_str())), c.prepared);
  }
  // Each number takes its own word: one path shown of two.
  InterfaceLanguage french(kFrench);
  EXPECT_EQ(formatTranslated("Showing %zu of %zu calculated [[path|paths]]", std::size_t(1),
                             std::size_t(2)),
            "1 trajet affiché sur 2 calculés");
}

TEST(ShortenedName, CutsAtCharacterBoundaries) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // The run of b's has to be joined on as a separate string: b is a hexadecimal digit, and
  // straight after \xA9 in one literal it would become part of that escape.
  const Case cases[] = {
      {"short", "Router 1", "Router 1"},
      {"exactly the limit", std::string(30, 'a'), std::string(30, 'a')},
      {"one byte over", std::string(31, 'a'), std::string(27, 'a') + "..."},
      // "é" is two bytes at 26-27: a cut at 27 bytes would split it.
      {"inside a character", std::string(26, 'a') + "\xC3\xA9" + std::string(10, 'b'),
       std::string(26, 'a') + "..."},
      {"a character that ends at the cut", std::string(25, 'a') + "\xC3\xA9" + std::string(10, 'b'),
       std::string(25, 'a') + "\xC3\xA9..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Text of up to 30 bytes passes unchanged; longer text is cut to at most 27 bytes, which
    // leaves room for three dots within 30. Where the cut would split the é, it moves back to 26
    // and the result is 29 bytes.
    const std::string out = shortenedName(c.in, 30, 27);
    EXPECT_EQ(out, c.out);
    EXPECT_TRUE(isValidUtf8(out));
  }
}

TEST(FillTextBuffer, KeepsWholeCharactersAndTheFinalNul) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // An 8-byte buffer holds 7 bytes of text.
  const Case cases[] = {
      {"fits", "Hall", "Hall"},
      {"exactly seven bytes", "abcdefg", "abcdefg"},
      {"cut after seven bytes", "abcdefgh", "abcdefg"},
      // "€" is three bytes at 5-7: the seventh byte would be its second.
      {"a character across the end", "abcde\xE2\x82\xAC", "abcde"},
      {"a character that ends at the end", "abcd\xE2\x82\xAC!", "abcd\xE2\x82\xAC"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<char, 8> buffer;
    // Leaves no NUL in the buffer beforehand, so the one that ends the text must come from
    // fillTextBuffer. The empty input has to put it at index 0.
    buffer.fill('x');
    fillTextBuffer(buffer, c.in);
    EXPECT_EQ(std::string(buffer.data()), c.out);
    EXPECT_TRUE(isValidUtf8(buffer.data()));
  }
}

}  // namespace
}  // namespace pelk::testing
