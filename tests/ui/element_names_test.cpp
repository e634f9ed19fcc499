// An emitter or a receiver reads the same in every window that names it: the names PELK gave
// follow the interface language, whichever language made them, and a user's names stay as typed.
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app_fixtures.hpp"
#include "interface/input_frame.hpp"
#include "ui/floating_windows.hpp"
#include "ui/logged_text.hpp"
#include "ui/plan_radio_overlay.hpp"
#include "ui/sidebar_panels.hpp"
#include "ui/ui_harness.hpp"
#include "ui/volume_scattering_panel.hpp"
#include "ui/volume_wavefront_panel.hpp"
#include "ui/widgets/label_layer.hpp"

namespace pelk::testing {
namespace {

// The default "Router 1" and "Receiver", an emitter and a receiver that the tools named in
// French, and one of each that the user named.
Project namedDevices() {
  Project p = testPlan();
  p.emitterView = EmitterView::allWaves;  // every emitter on the plan
  // Copies of the default emitter, so they differ from it only in id, name and position.
  Source french = p.primarySource;
  french.id = "french";
  french.name = "\xC3\x89metteur 2";  // "Émetteur 2"
  french.pos = {3.0f, 1.0f};
  Source own = p.primarySource;
  own.id = "own";
  own.name = "Box du s\xC3\xA9jour";
  own.pos = {4.0f, 3.0f};
  p.extraSources = {french, own};
  Receiver frenchReceiver = p.currentReceiver;
  frenchReceiver.id = "french-receiver";
  // The literal is split because a hex escape takes every hex digit that follows it, and the c and
  // e of the name are hex digits.
  frenchReceiver.name = "R\xC3\xA9" "cepteur 1";  // "Récepteur 1"
  frenchReceiver.position = {1.0f, 3.0f, 1.2f};
  Receiver ownReceiver = p.currentReceiver;
  ownReceiver.id = "own-receiver";
  ownReceiver.name = "Bureau";
  ownReceiver.position = {5.0f, 3.0f, 1.2f};
  p.extraReceivers = {frenchReceiver, ownReceiver};
  return p;
}

// Lists of names to look for, or to rule out, one for each kind of element.
struct Names {
  std::vector<std::string> emitters, receivers;
};
// Generated names change language but keep their number, so the emitter stored under a French name
// reads "Emitter 2" here. The user's names are the same in both tables.
const Names kEnglishNames = {{"Router 1", "Emitter 2", "Box du s\xC3\xA9jour"},
                        {"Receiver", "Receiver 1", "Bureau"}};
const Names kFrenchNames = {{"Routeur 1", "\xC3\x89metteur 2", "Box du s\xC3\xA9jour"},
                       {"R\xC3\xA9" "cepteur", "R\xC3\xA9" "cepteur 1", "Bureau"}};
// What must not be shown in the other language.
const Names kEnglishAbsent = {{"Routeur", "\xC3\x89metteur"}, {"R\xC3\xA9" "cepteur"}};
// Looked for inside the whole text of a window, so "Receiver" also rules out "Receiver 1".
const Names kFrenchAbsent = {{"Router 1", "Emitter 2"}, {"Receiver"}};

// Opens the guide and the scene selector up front, because those two draw windows of their own.
// The other panels are drawn inside a test window.
class ElementNames : public UiTest {
 protected:
  ElementNames() {
    ui.setDisplay(ImVec2(1400, 900));
    app().document.project = namedDevices();
    discardEdit(app().document);
    app().guidedField.open = true;
    app().selector.sceneSelectorOpen = true;
  }
  App& app() { return ui.app(); }
  // Draws a panel in a window of its own and keeps the text it drew.
  std::function<void(App&)> inWindow(std::function<void(App&)> panel) {
    // The panel is captured by value, because the returned function runs in later frames, long
    // after this call has ended.
    return [this, panel](App& a) {
      shown = loggedText([&] {
        TestWindow window("Names", ImVec2(700, 880));
        panel(a);
      });
    };
  }
  // Text of the last frame; every draw function of the test replaces it.
  std::string shown;
};

TEST_F(ElementNames, EveryWindowShowsTheSameNameInTheInterfaceLanguage) {
  struct Case {
    const char* name;
    bool emitters;      // shows the emitters, else the receivers
    const char* combo;  // opened before the names are read
    std::function<void(App&)> draw;
  };
  // The overlay hands its names to a label layer, so they are read from the layer's items instead
  // of from logged text.
  const auto plan = [this](App& a) {
    TestWindow window("Plan", ImVec2(900, 700));
    LabelLayer labels;
    labels.viewMax = ImVec2(900, 700);
    drawPlanRadioOverlay(a.document.project, a.viewSettings, a.coverage, a.waveField,
                         a.renderer.coverageBounds, ImGui::GetWindowDrawList(),
                         PlanTransform{{20.0f, 30.0f}, a.plan}, &labels);
    // Rebuilt on every frame; otherwise names from the previous language would pile up and break
    // the absence checks.
    shown.clear();
    for (const LabelItem& item : labels.items) shown += item.text + "\n";
  };
  const auto selector = [this](App& a) {
    shown = loggedText([&] { sceneSelector(sceneSelectorRecords(a)); });
  };
  // The plan and the selector show both kinds of element, so each appears twice with the same draw
  // function and is read once for each kind.
  const Case cases[] = {
      {"plan, emitters", true, nullptr, plan},
      {"plan, receivers", false, nullptr, plan},
      {"emitter combo", true, "Emitter", inWindow([](App& a) { emitterPanel(selectionPanelRecords(a)); })},
      {"guide", true, "Transmitter", [this](App& a) {
         shown = loggedText([&] { guidedFieldWindow(guidedFieldRecords(a)); });
       }},
      {"curved illumination", true, "Curved-wave transmitter", inWindow([](App& a) {
         // Asks for the section to be open, since a folded one would not show its combo.
         a.localVolume.curvedStudy.panel.curvedOpenRequest = true;
         volumeWavefrontControls(a.localVolume, a.document, wavefrontSectionCommands(a));
       })},
      {"scattering", true, "Plan transmitter", inWindow([](App& a) {
         a.localVolume.scatteringStudy.openSection = true;
         volumeScatteringControls(a.localVolume, a.document, scatteringSectionCommands(a));
       })},
      {"scene selector, emitters", true, nullptr, selector},
      {"scene selector, receivers", false, nullptr, selector},
      {"receiver combo", false, "Receiver",
       inWindow([](App& a) { receiverInspector(selectionPanelRecords(a)); })},
  };
  for (const std::int32_t language : {kEnglish, kFrench}) {
    // Lives for one round of the loop, so all the cases run in one language before the next is
    // set.
    InterfaceLanguage interface{language};
    const Names& names = language == kEnglish ? kEnglishNames : kFrenchNames;
    const Names& absent = language == kEnglish ? kEnglishAbsent : kFrenchAbsent;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (language == kEnglish ? ", English" : ", French"));
      ui.draw = c.draw;
      // Two frames, so that the items read below belong to this case and a section asked to open
      // has been drawn.
      ui.frames(2);
      if (c.combo) {
        const RecordedItem* box = ui.findItem(c.combo);
        // A combo may be recorded under its English key or under its translated label, so both are
        // tried.
        if (!box) box = ui.findItem(translate(c.combo));
        ASSERT_NE(box, nullptr);
        ui.click(UiHarness::centre(*box));
        ui.frame();
      }
      // Joins the logged or collected text with the visible labels of all recorded items, which
      // include the entries of the opened list.
      std::string text = shown;
      for (const RecordedItem& item : ui.items()) text += item.shown + "\n";
      for (const std::string& name : c.emitters ? names.emitters : names.receivers)
        EXPECT_TRUE(has(text, name.c_str())) << name << " in\n" << text;
      for (const std::string& name : c.emitters ? absent.emitters : absent.receivers)
        EXPECT_FALSE(has(text, name.c_str())) << name << " in\n" << text;
      // Closes the list, so that it does not lie over the next case's window.
      if (c.combo) ui.pressKey(kScancodeEscape);
    }
  }
}

}  // namespace
}  // namespace pelk::testing
