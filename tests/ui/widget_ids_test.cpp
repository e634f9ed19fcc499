#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>

#include "app/app_fixtures.hpp"
#include "ui/ui_harness.hpp"
#include "ui/widgets/cards.hpp"
#include "ui/widgets/controls.hpp"
#include "ui/widgets/icons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/wrappers.hpp"

namespace pelk::testing {
namespace {

// One control of each kind; the label is one the French table translates.
struct Widget {
  const char* name;
  const char* label;
  std::function<void(const char*)> draw;
};

TEST(WidgetIds, OneWidgetKeepsOneIdentifierInBothLanguages) {
  bool flag = false;
  float value = 0.5f;
  int index = 0;
  char text[16] = "";
  const Widget widgets[] = {
      {"button", "Save", [](const char* l) { ui::Button(l); }},
      {"checkbox", "Coverage", [&](const char* l) { ui::Checkbox(l, &flag); }},
      {"drag", "Height", [&](const char* l) { ui::DragFloat(l, &value); }},
      {"slider", "Opacity", [&](const char* l) { ui::SliderFloat(l, &value, 0, 1); }},
      {"input", "Name", [&](const char* l) { ui::InputText(l, text, sizeof(text)); }},
      {"combo", "Coverage colors",
       [&](const char* l) { ui::Combo(l, &index, "Standard\0Grayscale\0\0"); }},
      {"header", "Display", [](const char* l) { ui::CollapsingHeader(l); }},
      {"tree node", "Particles",
       [](const char* l) {
         if (ui::TreeNode(l)) ImGui::TreePop();
       }},
      {"icon button", "Delete", [](const char* l) { actionButton(l); }},
      {"switch", "Inline guidance", [&](const char* l) { toggleSwitch(l, &flag); }},
      {"card", "Emitters",
       [](const char* l) {
         cardHeader(l, Icon::Emitter, false);
         endCard();
       }},
  };
  for (const bool stacked : {false, true}) {
    for (const Widget& w : widgets) {
      SCOPED_TRACE(std::string(w.name) + (stacked ? " stacked" : " inline"));
      UiHarness ui;
      stackedLabels = stacked;
      ui.draw = [&](App&) {
        TestWindow window("Widgets", ImVec2(700, 500));
        w.draw(w.label);
      };
      InterfaceLanguage language(kFrench);
      ui.frame();
      const RecordedItem french = ui.item(w.label);
      interfaceLanguage = kEnglish;
      ui.frame();
      const RecordedItem english = ui.item(w.label);
      EXPECT_EQ(french.id, english.id);
      // The label was translated (stacked fields show theirs as text above, not as the label).
      if (!stacked || !english.shown.empty()) {
        EXPECT_NE(french.shown, english.shown);
      }
    }
  }
}

TEST(WidgetIds, TwoControlsTheLibraryCannotTellApartAreCounted) {
  UiHarness ui;
  ui.draw = [](App&) {
    TestWindow window("Widgets");
    ui::Button("Save");
    ui::Button("Save");  // the second answers the first one's clicks
    ui::Button("Save##copy");
  };
  ui.frame();
  EXPECT_EQ(recordedIdConflicts(), 1u);
  ui.draw = [](App&) {
    TestWindow window("Widgets");
    ui::Button("Save");
  };
  ui.frame();
  EXPECT_EQ(recordedIdConflicts(), 0u);  // counted per frame

  // Child regions in the frame they first appear are items without an identifier: nothing a
  // click could confuse.
  ui.draw = [](App&) {
    TestWindow window("Regions");
    { ui::Child left("Left", ImVec2(40, 40)); }
    { ui::Child right("Right", ImVec2(40, 40)); }
  };
  ui.frame();
  EXPECT_EQ(recordedIdConflicts(), 0u);
}

}  // namespace
}  // namespace pelk::testing
