// The command search, the undo history and the workspace window.
#include "app/app_edit.hpp"
#include "ui/command_palette.hpp"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_fixtures.hpp"
#include "app/edit_commands.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "ui/floating_windows.hpp"
#include "ui/ui_harness.hpp"
#include "ui/widgets/labels.hpp"

namespace pelk::testing {
namespace {

// Turns command indices into labels and keeps their order, so a comparison also checks the order
// of the list.
std::vector<std::string> labels(const std::vector<int32_t>& commands) {
  std::vector<std::string> names;
  for (int32_t c : commands) names.emplace_back(paletteCommandLabels()[std::size_t(c)]);
  return names;
}

// Follows the order of paletteCommandLabels(), the order in which an excluding search is expected
// to list what remains.
std::vector<std::string> allBut(const char* left) {
  std::vector<std::string> names;
  for (const char* label : paletteCommandLabels())
    if (std::string(label) != left) names.emplace_back(label);
  return names;
}

TEST(CommandFilter, TermsIncludeExcludeAndSplitAtCommas) {
  // Stops here when the number of commands changes, as the empty search at the end expects the
  // same 25.
  ASSERT_EQ(paletteCommandLabels().size(), 25u);
  struct Case {
    const char* name;
    std::int32_t language;
    const char* search;
    std::vector<std::string> listed;
  };
  // Terms between commas are alternatives: "undo, save" lists a command that matches either one. A
  // leading minus removes matches, so "-scene" alone leaves 24 of the 25. Labels stay searchable
  // in English while the interface is French, and the French word finds the same command.
  const Case cases[] = {
      {"one word", kEnglish, "scene", {"Scene selector"}},
      {"case is ignored", kEnglish, "SCENE", {"Scene selector"}},
      {"an excluding term", kEnglish, "-scene", allBut("Scene selector")},
      {"two terms", kEnglish, "undo, save", {"Undo history", "Save"}},
      {"blank terms are ignored", kEnglish, " , undo ,", {"Undo history"}},
      {"English words in French", kFrench, "coverage",
       {"Room coverage", "Coverage", "Coverage colors"}},
      {"French words in French", kFrench, "historique", {"Undo history"}},
      {"nothing matches", kEnglish, "zzz", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InterfaceLanguage language(c.language);
    EXPECT_EQ(labels(listedCommands(c.search)), c.listed);
  }
  EXPECT_EQ(listedCommands("").size(), 25u);
}

// Draws the palette with records taken from the App anew in every frame, so a flag set on app
// takes effect at the next frame. The members are initialised before the constructor body runs, so
// app is already bound when loadTestPlan uses it.
struct PaletteTest : UiTest {
  InterfaceLanguage english{kEnglish};
  App& app = ui.app();
  PaletteTest() {
    ui.draw = [](App& a) { commandPalette(commandPaletteRecords(a)); };
    loadTestPlan(app);
  }
  // Labels of the commands in the result list, in the order drawn. The window is checked too,
  // because a label such as "Coverage colors" also names a control in the workspace window.
  std::vector<std::string> listed() const {
    std::vector<std::string> shown;
    for (const RecordedItem& item : ui.items())
      for (const char* label : paletteCommandLabels())
        if (item.label == label && item.window.find("command-results") != std::string::npos)
          shown.push_back(item.label);
    return shown;
  }
  // Counts from 0 among the items with this label, in drawing order. The counter moves only on a
  // label match, since && skips seen++ otherwise. Too few matches throw, which ends the test with
  // the label in the message.
  const RecordedItem& nth(const char* label, std::size_t n) const {
    std::size_t seen = 0;
    for (const RecordedItem& item : ui.items())
      if (item.label == label && seen++ == n) return item;
    throw std::runtime_error(std::string("No such item: ") + label);
  }
  // Three renames of the project, each one undo step.
  void threeEdits() {
    for (const char* name : {"One", "Two", "Three"}) {
      // beginEdit has to come before the new name is written: undoing "Three" must bring back
      // "Two".
      beginEdit(app.document);
      app.document.project.name = name;
      changed(app);
      commitEdit(app.document);
    }
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(app.document.undoStack.size(), 3u);
  }
};

TEST_F(PaletteTest, TypedTextFiltersAndEnterRunsTheFirstCommand) {
  // The focus request puts the keyboard in the search field, which typeText and the Return key
  // rely on.
  app.mainWindow.paletteOpen = app.mainWindow.paletteFocusRequested = true;
  ui.frames(2);
  EXPECT_EQ(listed().size(), 25u);
  ui.typeText("scene");
  ui.frame();
  EXPECT_EQ(listed(), std::vector<std::string>{"Scene selector"});
  ui.pressKey(kScancodeReturn);
  EXPECT_FALSE(app.mainWindow.paletteOpen);
  EXPECT_TRUE(app.selector.sceneSelectorOpen);

  // An empty search runs the first command of all.
  app.mainWindow.commandFilter = {};
  app.mainWindow.paletteOpen = app.mainWindow.paletteFocusRequested = true;
  ui.frames(2);
  ui.pressKey(kScancodeReturn);
  EXPECT_FALSE(app.mainWindow.paletteOpen);
  EXPECT_TRUE(app.tracing.tracingLayer.windowOpen);
}

TEST_F(PaletteTest, ChosenCommandsRunTheirActions) {
  // Found by their name, so that each is listed within the window.
  const auto choose = [&](const char* command) {
    // No focus is requested, as the text goes straight into the filter buffer. The command is then
    // clicked by its label, because Return would run the first line: a search for "Coverage" lists
    // "Room coverage" before it.
    app.mainWindow.paletteOpen = true;
    fillTextBuffer(app.mainWindow.commandFilter, command);
    ui.frames(2);
    ui.clickItem(command);
    ui.frame();
    EXPECT_FALSE(app.mainWindow.paletteOpen);
  };
  struct Case {
    const char* command;
    // Returns a reference, so the loop can clear the flag and later read the same one.
    bool& (*flag)(App&);
  };
  const Case cases[] = {
      {"Undo history", [](App& a) -> bool& { return a.mainWindow.historyWindowOpen; }},
      {"Coverage colors", [](App& a) -> bool& { return a.mainWindow.workspaceWindowOpen; }},
      {"Render tools", [](App& a) -> bool& { return a.viewTools.viewToolsOpen; }},
      {"Receiver paths", [](App& a) -> bool& { return a.coverage.receiverPathsOpen; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Cleared first, so that only the chosen command can have set it.
    c.flag(app) = false;
    choose(c.command);
    EXPECT_TRUE(c.flag(app));
    // These windows would otherwise stay open during the next choice, with items of their own that
    // can share a command's label.
    app.mainWindow.historyWindowOpen = app.mainWindow.workspaceWindowOpen = false;
  }
  // Starts away from tab 0, so that the switch to it can be seen.
  app.inspector.inspectorTab = 2;
  choose("Emitter settings");
  EXPECT_TRUE(app.inspector.openEmitterSection);
  EXPECT_EQ(app.inspector.inspectorTab, 0);
  choose("3D view");
  EXPECT_EQ(app.mainWindow.viewMode, ViewMode::scene);
  // This command toggles, so the expected value depends on the one before it.
  const bool coverage = app.plan.showCoverage;
  choose("Coverage");
  EXPECT_EQ(app.plan.showCoverage, !coverage);
  choose("Help");
  EXPECT_TRUE(app.help.helpWindowOpen);
  app.help.helpWindowOpen = false;
}

TEST_F(PaletteTest, EscapeClosesTheSearch) {
  app.mainWindow.paletteOpen = app.mainWindow.paletteFocusRequested = true;
  ui.frames(2);
  ui.pressKey(kScancodeEscape);
  EXPECT_FALSE(app.mainWindow.paletteOpen);
}

TEST_F(PaletteTest, TheHistoryUndoesBackToTheChosenLine) {
  threeEdits();
  app.mainWindow.historyWindowOpen = true;
  ui.frames(2);
  const std::vector<RecordedItem> rows = [&] {
    std::vector<RecordedItem> found;
    for (const RecordedItem& item : ui.items())
      if (item.window.find("history-entries") != std::string::npos) found.push_back(item);
    return found;
  }();
  ASSERT_EQ(rows.size(), 3u);
  // Newest first: the first line undoes one step.
  ui.click(UiHarness::centre(rows.front()));
  // The project went from its own name to "One", "Two" and "Three"; one undo leaves "Two", two
  // steps to undo and one to redo.
  EXPECT_EQ(app.document.project.name, "Two");
  EXPECT_EQ(app.document.undoStack.size(), 2u);
  EXPECT_EQ(app.document.redoStack.size(), 1u);
  ui.frame();
  std::vector<RecordedItem> left;
  for (const RecordedItem& item : ui.items())
    if (item.window.find("history-entries") != std::string::npos) left.push_back(item);
  ASSERT_EQ(left.size(), 2u);
  // The last line is the oldest edit. Clicking it undoes both remaining steps at once, past "One"
  // to the name the plan was loaded with, so all three edits can be redone.
  ui.click(UiHarness::centre(left.back()));
  EXPECT_EQ(app.document.project.name, testPlan().name);
  EXPECT_TRUE(app.document.undoStack.empty());
  EXPECT_EQ(app.document.redoStack.size(), 3u);
  ui.frame();
  EXPECT_NE(ui.findItem("No edits in this session."), nullptr);
}

TEST_F(PaletteTest, AtMostEightLayoutsAndANameMayBeReplaced) {
  app.mainWindow.workspaceWindowOpen = true;
  // Fills the list to its limit of eight. The value "old" is no layout, so isValidLayout on "L3"
  // later proves that saving replaced it.
  for (int i = 0; i < 8; ++i) (*app.preferences.workspaceLayouts)["L" + std::to_string(i)] = "old";
  ui.frames(2);
  const auto save = [&](const char* name) {
    fillTextBuffer(app.mainWindow.layoutName, name);
    ui.frame();
    ui.clickItem("Save current layout");
  };
  // A ninth name is refused, while "L3" below is accepted because it adds no entry.
  save("New");
  EXPECT_EQ(app.preferences.workspaceLayouts->size(), 8u);
  EXPECT_FALSE(app.preferences.workspaceLayouts->contains("New"));
  save("L3");
  EXPECT_TRUE(isValidLayout((*app.preferences.workspaceLayouts)["L3"]));
  save("   ");
  EXPECT_EQ(app.preferences.workspaceLayouts->size(), 8u);

  // Delete removes a name, Restore asks for its layout; they are listed by name.
  const nlohmann::json kept = (*app.preferences.workspaceLayouts)["L3"];
  *app.preferences.workspaceLayouts = {{"L1", "old"}, {"L3", kept}};
  // The window has to be drawn again with the two remaining names before their buttons are looked
  // up.
  ui.frame();
  // With "L1" and "L3" listed, button 0 belongs to "L1". After the deletion and another frame,
  // button 0 belongs to "L3".
  ui.click(UiHarness::centre(nth("Delete", 0)));
  EXPECT_FALSE(app.preferences.workspaceLayouts->contains("L1"));
  ui.frame();
  ui.click(UiHarness::centre(nth("Restore", 0)));
  // Restore only records a request: the layout is left in pendingLayout with its flag set.
  EXPECT_TRUE(app.preferences.pendingLayoutSet);
  EXPECT_EQ(*app.preferences.pendingLayout, (*app.preferences.workspaceLayouts)["L3"]);
}

TEST_F(PaletteTest, TextSizeStopsAtItsLargestAndAsksForNewFonts) {
  app.mainWindow.workspaceWindowOpen = true;
  ui.frames(2);
  const RecordedItem& slider = ui.item("Text size");
  // The drag ends 300 px beyond the slider, so the result is the upper limit and not a value along
  // the track.
  ui.drag(UiHarness::centre(slider), ImVec2(slider.max.x + 300.0f, UiHarness::centre(slider).y));
  EXPECT_FLOAT_EQ(app.preferences.textScale, 1.4f);
  EXPECT_TRUE(app.preferences.textScaleChanged);
}

TEST_F(PaletteTest, CoverageColoursAreChosenForTheWholeProgram) {
  app.mainWindow.workspaceWindowOpen = true;
  ui.frames(2);
  ui.clickItem("Coverage colors");
  ui.frame();
  ui.clickItem("Grayscale");
  EXPECT_EQ(coveragePalette, 2);
  // The palette is a global outside the App, so it is put back for the tests that run after this
  // one.
  coveragePalette = 0;
}

}  // namespace
}  // namespace pelk::testing
