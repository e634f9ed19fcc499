// The inspector sidebar and the selection panel at its top, driven through whole App frames.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <string>

#include "app/app_edit.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_selection.hpp"
#include "app/document_file.hpp"
#include "app/edit_commands.hpp"
#include "i18n/translation.hpp"
#include "temp_folder.hpp"
#include "ui/logged_text.hpp"
#include "ui/selection_fields.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

constexpr int kScancodeA = 4;
constexpr int kScancodeReturn = 40;

// Each test starts with the test plan loaded and one whole application frame drawn, so widgets can
// be looked up at once. Fields are reached by their visible label, and edits go through real
// clicks and keys.
class SelectionPanel : public UiTest {
 protected:
  SelectionPanel() {
    ui.setDisplay(ImVec2(1600, 1600));  // tall enough for every section without scrolling
    ui.draw = [](App& app) { app.frame(); };
    loadTestPlan(app());
    ui.frame();
  }
  App& app() { return ui.app(); }
  // The panel only shows an element's fields once frames have been drawn after the selection,
  // hence the frames here and in selectEmitter().
  void selectWall() {
    select(app(), ElementKind::wall, 0, "w1");
    ui.frames(2);
  }
  void selectEmitter() {
    select(app(), ElementKind::emitter, 0, app().document.project.primarySource.id);
    ui.frames(2);
  }
  // Types into a field as a user does: Ctrl+click (a drag field becomes a text field), select
  // all, type, Enter.
  void typeInto(std::string_view key, std::string_view text) {
    typeInto(ui.item(key), text);
  }
  // Takes the item itself, for labels that occur more than once on screen, such as "GHz".
  void typeInto(const RecordedItem& item, std::string_view text) {
    // Worked out first, since the item was recorded in an earlier frame and the click below draws
    // new ones.
    const ImVec2 at = UiHarness::centre(item);
    // Ctrl is held for the click alone; the Ctrl+A that follows carries its own modifier.
    app().input.ctrl = true;
    ui.click(at);
    app().input.ctrl = false;
    ui.pressKey(kScancodeA, {.ctrl = true});
    ui.typeText(text);
    ui.pressKey(kScancodeReturn);
    ui.frames(2);
  }
  void openAdvanced() {
    ui.clickItem("Advanced settings");
    ui.frame();
  }
  float wallLength() const {
    const Wall& w = ui.app().document.project.walls[0];
    return std::hypot(w.b.x - w.a.x, w.b.y - w.a.y);
  }
  // As a member it is set up before the constructor's body runs, so the first frame is already in
  // English and the labels match.
  InterfaceLanguage english{kEnglish};
};

TEST_F(SelectionPanel, AWallsLengthThicknessAndHeightAreEditedWithinTheirLimits) {
  selectWall();
  ASSERT_NE(ui.findItem("Material"), nullptr);
  typeInto("Length / m", "4.5");
  EXPECT_NEAR(wallLength(), 4.5f, 1e-4f);
  // The click, the select-all, the typing and Enter together make one undo step.
  EXPECT_EQ(app().document.undoStack.size(), 1u);

  const Project before = app().document.project;
  typeInto("Length / m", "250");
  // A length outside the range is refused with a message and the wall keeps its 4.5 m, whereas the
  // thickness and height below are brought back to the limit: 5 becomes 1 and 12 becomes 10.
  EXPECT_EQ(app().mainWindow.status, "Wall length must be between 0.05 and 100 m.");
  EXPECT_NEAR(wallLength(), 4.5f, 1e-4f);

  struct Case {
    const char* field;
    const char* typed;
    // A pointer to member lets one loop check different fields of the wall.
    float Wall::*member;
    float stored;
  };
  const Case cases[] = {
      {"Thickness / m", "0.3", &Wall::thickness, 0.3f},
      {"Thickness / m", "5", &Wall::thickness, 1.0f},  // kept at the top of the range
      {"Wall height / m", "3.1", &Wall::height, 3.1f},
      {"Wall height / m", "12", &Wall::height, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    typeInto(c.field, c.typed);
    EXPECT_NEAR(app().document.project.walls[0].*c.member, c.stored, 1e-5f);
    // Enter has to close the edit; a pending one would run into the next case.
    EXPECT_FALSE(app().document.editPending);
  }
  // Only the selected wall changes; its neighbour keeps its thickness.
  EXPECT_EQ(app().document.project.walls[1].thickness, before.walls[1].thickness);
}

TEST_F(SelectionPanel, AnEmittersPowerAndFrequencyAreEditedAndBadValuesRefused) {
  selectEmitter();
  typeInto("Power / dBm", "27");
  typeInto("GHz", "5.2");
  EXPECT_FLOAT_EQ(app().document.project.primarySource.power, 27.0f);
  EXPECT_NEAR(app().document.project.primarySource.frequency, 5.2f, 1e-5f);
  EXPECT_EQ(app().document.undoStack.size(), 2u);

  // The advanced fields let a typed value through to the project rules, which refuse it.
  openAdvanced();
  ASSERT_NE(ui.findItem("EMITTER"), nullptr);
  const std::size_t steps = app().document.undoStack.size();
  for (const char* typed : {"99", "-1"}) {
    SCOPED_TRACE(typed);
    // Both the quick fields and the advanced ones have a "GHz" field, so a lookup by label alone
    // is ambiguous. It is searched for again on each pass because typing draws new frames.
    const RecordedItem* second = nullptr;
    for (const RecordedItem& item : ui.items())
      if (item.label == "GHz" && item.window.find("Activity content") != std::string::npos)
        second = &item;  // the advanced one comes last
    ASSERT_NE(second, nullptr);
    typeInto(*second, typed);
    EXPECT_NE(app().mainWindow.status.find("An emitter has invalid settings."), std::string::npos)
        << app().mainWindow.status;
    EXPECT_NEAR(app().document.project.primarySource.frequency, 5.2f, 1e-5f);
    // A refused value must not leave an undo step that changes nothing.
    EXPECT_EQ(app().document.undoStack.size(), steps);
  }
}

TEST_F(SelectionPanel, ImperialFieldsShowFeetAndStoreMetres) {
  app().document.project.imperial = true;
  discardEdit(app().document);
  selectWall();
  ASSERT_EQ(ui.findItem("Length / m"), nullptr);
  // 10 ft x 0.3048 = 3.048 m.
  typeInto("Length / ft", "10");
  EXPECT_NEAR(wallLength(), 3.048f, 1e-4f);

  selectEmitter();
  openAdvanced();
  ASSERT_NE(ui.findItem("Height / ft"), nullptr);
  // 6.56168 ft x 0.3048 = 2.0 m; the project stores metres whatever the display unit.
  typeInto("Height / ft", "6.56168");
  EXPECT_NEAR(app().document.project.primarySource.height, 2.0f, 1e-4f);
  // The quick fields keep metres.
  EXPECT_NE(ui.findItem("Height / m"), nullptr);
}

TEST_F(SelectionPanel, TheProjectButtonsOpenAndSaveThroughTheDialogs) {
  test::TempFolder folder;
  const std::filesystem::path file = folder.path / "flat.pelk";
  // Stands in for the system's file dialog and gives the same path to both saving and opening.
  app().dialogs.fileDialog = [&](const FileDialogRequest&) { return file; };
  app().document.project.name = "Flat";
  discardEdit(app().document);
  ui.clickItem("##save_project");
  ui.frame();
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(app().document.file->path, file);

  // A regular edit, in the order begin, change, notify, commit, so that the name in memory differs
  // from the one in the file.
  beginEdit(app().document);
  app().document.project.name = "Changed";
  changed(app());
  commitEdit(app().document);
  // Cleared by hand, so that the project counts as having nothing unsaved when the other one is
  // opened.
  app().document.modified = false;
  ui.clickItem("##open_project");
  ui.frames(2);
  // "Flat" can only come from the file, as the name in memory was "Changed".
  EXPECT_EQ(app().document.project.name, "Flat");
}

TEST_F(SelectionPanel, TheTabsToolsAndRoomSummaryFollowTheProject) {
  ui.clickItem("Analyze");
  ui.frame();
  EXPECT_EQ(app().inspector.inspectorTab, 2);
  // The drawing tools belong to the Build tab, so they vanish under Analyze.
  EXPECT_EQ(ui.findItem("Drawing tools"), nullptr);
  ui.clickItem("Inspect reception");
  EXPECT_EQ(app().plan.tool, 6);

  // Selecting the emitter asks for its section, which turns the sidebar back to Build.
  app().inspector.openEmitterSection = true;
  ui.frames(2);
  EXPECT_EQ(app().inspector.inspectorTab, 0);
  // This button can be clicked only because the sidebar is back on Build.
  ui.clickItem("Walls");
  EXPECT_EQ(app().plan.tool, 1);
}

// The loss of a port's mismatch: none for a matched port (never "-0.00"), 0.18 dB for 50 ohm on
// 75 ohm (a reflection of 0.2: -10 log10(1 - 0.04)), and half the power, 3.01 dB, when 100 ohm of
// reactance joins a 50 ohm pair (4 x 50 x 50 / (100^2 + 100^2) = 1/2).
TEST(AntennaPortEditor, TheMismatchLossReadsAsThePortsReflection) {
  struct Case {
    float antenna, radio, reactance;
    const char* shown;
  };
  // The share of power passed on is 4 x Ra x Rr / ((Ra + Rr)^2 + X^2). For 50 on 75 ohm that is
  // 15000 / 15625 = 0.96, or 0.18 dB; equal resistances without reactance give 1, so 0 dB, at 75
  // ohm as at 50.
  const Case cases[] = {
      {50.0f, 50.0f, 0.0f, "Mismatch loss 0.00 dB"},
      {75.0f, 75.0f, 0.0f, "Mismatch loss 0.00 dB"},
      {50.0f, 75.0f, 0.0f, "Mismatch loss 0.18 dB"},
      {50.0f, 50.0f, 100.0f, "Mismatch loss 3.01 dB"},
  };
  UiHarness ui;
  InterfaceLanguage english(kEnglish);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    ImpedancePort port;
    port.enabled = true;
    port.antennaResistance = c.antenna;
    port.radioResistance = c.radio;
    port.antennaReactance = c.reactance;
    std::string text;
    // Set anew on each pass, because the lambda refers to this pass's port and text and must be
    // drawn before they go out of scope.
    ui.draw = [&](App&) {
      TestWindow window("Port");
      text = loggedText([&] { antennaPortEditor("Transmitter", port); });
    };
    ui.frame();
    EXPECT_TRUE(has(text, c.shown)) << text;
  }
}

}  // namespace
}  // namespace pelk::testing
