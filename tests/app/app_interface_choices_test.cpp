/*
 * Tests that a language or skin choice takes effect at once, and what the status line says when it
 * cannot be stored. A language switch has to reach the names held in the project, the pending
 * snapshot and both history stacks, or an undo would bring back the old language. The language and
 * the skin are globals shared by the whole process, so the tests restore them at the end.
 */
#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_undo.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/preference_commands.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/skin.hpp"
#include "model/furniture_catalogue.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

using testing::InterfaceLanguage;
using testing::kEnglish;
using testing::kFrench;

// A project with a sofa named after its kind, one the user named, and an object of a kind the
// catalogue does not know.
Project furnished() {
  Project project = testing::testPlan();
  project.furniture.clear();
  // The name comes from translate in the language shown at this moment, so the caller has to set
  // the language first.
  FurnitureObject automatic = makeCatalogObject(2, {1.0f, 1.0f}, translate);
  automatic.id = "sofa";
  FurnitureObject named = automatic;
  named.id = "mine";
  // Keeps the user's own name out of the renaming, although the kind is the same as the first
  // sofa's.
  named.automaticName = false;
  named.name = "Grandma's sofa";
  FurnitureObject unknown = automatic;
  unknown.id = "unknown";
  // The copy keeps the first sofa's naming flag, so it is the unknown kind that leaves the switch
  // without a new name to give.
  unknown.appearance = 43;
  unknown.name = "Thing";
  project.furniture = {automatic, named, unknown};
  return project;
}

void expectNames(const Project& project, const char* sofa, const char* where) {
  SCOPED_TRACE(where);
  // Stops this helper before it indexes past the end of a list that is too short.
  ASSERT_EQ(project.furniture.size(), 3u);
  EXPECT_EQ(project.furniture[0].name, sofa);
  EXPECT_EQ(project.furniture[1].name, "Grandma's sofa");
  EXPECT_EQ(project.furniture[2].name, "Thing");
}

TEST(LanguageSwitch, RenamesAutomaticFurnitureEverywhereSoUndoKeepsTheNewLanguage) {
  // Also undoes the direct assignment of English further down, since its destructor puts back the
  // language found here.
  InterfaceLanguage french(kFrench);
  App app;
  app.document.project = furnished();
  discardEdit(app.document);
  app.document.undoStack = {furnished()};
  app.document.redoStack = {furnished(), furnished()};
  // Takes a snapshot with the French names, which the switch must rename too.
  beginEdit(app.document);
  // Any value but zero would do; it makes the reset to 0 visible.
  app.mainWindow.sidebarContentWidth = 512.0f;
  expectNames(app.document.project, "Canapé", "French project");

  interfaceLanguage = kEnglish;  // as the flag button does
  applyLanguageSwitch(app);
  expectNames(app.document.project, "Sofa", "project");
  expectNames(app.document.editBefore, "Sofa", "pending snapshot");
  expectNames(app.document.undoStack[0], "Sofa", "undo");
  // The second entry is checked, so renaming just the first of the stack would not pass.
  expectNames(app.document.redoStack[1], "Sofa", "redo");
  EXPECT_EQ(app.mainWindow.sidebarContentWidth, 0.0f);
  EXPECT_EQ(imguiLocalizationState().language, kEnglish);
  EXPECT_EQ(app.mainWindow.status, "Ready");  // nothing to save without a preferences file

  // Drops the open edit by hand, so that undo goes back to the stacked project.
  app.document.editPending = false;
  undo(app);
  expectNames(app.document.project, "Sofa", "after undo");
}

TEST(InterfaceChoices, AChoiceThatCannotBeSavedStillHoldsAndSaysSo) {
  InterfaceLanguage english(kEnglish);
  const Skin before = currentSkin;
  const test::TempFolder temp;
  App app;
  // Where a file stands in place of the folder, no preferences can be written.
  app.preferences.preferencesPath = temp.write("a file", "x") / "preferences.json";
  chooseSkin(app, 4);
  EXPECT_EQ(currentSkin, Skin::aubergine);
  EXPECT_EQ(app.mainWindow.status, "Skin changed, but the preference could not be saved.");
  applyLanguageSwitch(app);
  EXPECT_EQ(app.mainWindow.status, "Language changed, but the preference could not be saved.");
  // 99 matches no skin and falls back to nordic; starting from aubergine makes that change
  // visible.
  chooseSkin(app, 99);
  EXPECT_EQ(currentSkin, Skin::nordic);
  // The skin has no guard like the language's, so it is put back by hand for the tests that
  // follow.
  currentSkin = before;
}

}  // namespace
}  // namespace pelk
