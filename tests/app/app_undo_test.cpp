/*
 * Tests the edit history and the words that describe an edit. An edit runs from beginEdit through
 * a change to the project and changed() to commitEdit, which adds the earlier state to the undo
 * stack. undo and redo then move whole projects between the two stacks, clear the selection and
 * give automatic names in the current language. The description tests compare two projects
 * directly through describeEdit, without an App, and show which kind of change wins when several
 * happened at once.
 */
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <functional>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_undo.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/element_geometry.hpp"
#include "i18n/translation.hpp"
#include "model/furniture_catalogue.hpp"

namespace pelk {
namespace {

using testing::InterfaceLanguage;
using testing::kEnglish;
using testing::kFrench;
using testing::loadTestPlan;
using testing::testPlan;

// Makes one complete edit, and so one undo step. The sofa is the first furniture item of the test
// plan, so the plan must be loaded first; it starts at x = 1.
void moveSofa(App& app, float x) {
  beginEdit(app.document);
  app.document.project.furniture[0].pos.x = x;
  changed(app);
  commitEdit(app.document);
}

TEST(UndoRedo, UndoThenRedoComeBackToTheSameProjectAndHistory) {
  App app;
  loadTestPlan(app);
  moveSofa(app, 2.0f);
  moveSofa(app, 3.0f);
  // The geometry of all elements is compared as one JSON value, so a redo that disturbed another
  // element would fail as well.
  const nlohmann::json latest = elementGeometryMap(app.document.project);

  // The moves went 1, 2, 3, so one undo returns to 2 and leaves one step on either stack.
  undo(app);
  EXPECT_FLOAT_EQ(app.document.project.furniture[0].pos.x, 2.0f);
  EXPECT_EQ(app.document.undoStack.size(), 1u);
  EXPECT_EQ(app.document.redoStack.size(), 1u);
  redo(app);
  EXPECT_EQ(elementGeometryMap(app.document.project), latest);
  EXPECT_EQ(app.document.undoStack.size(), 2u);
  EXPECT_TRUE(app.document.redoStack.empty());
}

TEST(UndoRedo, UndoMarksModifiedAndClearsTheSelection) {
  App app;
  loadTestPlan(app);
  moveSofa(app, 2.0f);
  // The move may have set both flags already; they are cleared so that the undo itself has to set
  // them.
  app.document.modified = false;
  app.coverage.fieldDirty = false;
  // Selected elements are held as list positions, which could mean another element once a
  // different project is restored, so undo has to put them all back to -1.
  app.selection.selectedWall = 1;
  app.selection.selectedOpening = 0;
  app.selection.selectedFurniture = 0;
  app.selection.selectedNote = 0;
  app.selection.selectedId = "f1";
  app.selection.multiSelection = {{ElementKind::furniture, "f1"}};
  undo(app);
  EXPECT_TRUE(app.document.modified);
  EXPECT_TRUE(app.coverage.fieldDirty);
  EXPECT_EQ(app.selection.selectedWall, -1);
  EXPECT_EQ(app.selection.selectedOpening, -1);
  EXPECT_EQ(app.selection.selectedFurniture, -1);
  EXPECT_EQ(app.selection.selectedNote, -1);
  EXPECT_TRUE(app.selection.selectedId.empty());
  EXPECT_TRUE(app.selection.multiSelection.empty());
}

TEST(UndoRedo, UndoDuringAGestureFirstCommitsItThenUndoesIt) {
  App app;
  loadTestPlan(app);
  // There is deliberately no commitEdit: the gesture is still open when undo arrives. Its x = 4
  // must reach the redo stack, not be lost, while the plan returns to x = 1.
  beginEdit(app.document);
  app.document.project.furniture[0].pos.x = 4.0f;
  changed(app);
  undo(app);  // the button is still held
  EXPECT_FALSE(app.document.editPending);
  EXPECT_FLOAT_EQ(app.document.project.furniture[0].pos.x, 1.0f);
  EXPECT_TRUE(app.document.undoStack.empty());
  ASSERT_EQ(app.document.redoStack.size(), 1u);
  EXPECT_FLOAT_EQ(app.document.redoStack.back().furniture[0].pos.x, 4.0f);
}

TEST(UndoRedo, NothingToUndoChangesNothingAndDropsAnUnchangedEdit) {
  App app;
  loadTestPlan(app);
  // An edit that changed nothing must end without leaving a step on either stack or marking the
  // document modified.
  beginEdit(app.document);
  undo(app);
  redo(app);
  EXPECT_FALSE(app.document.editPending);
  EXPECT_FALSE(app.document.modified);
  EXPECT_TRUE(app.document.undoStack.empty());
  EXPECT_TRUE(app.document.redoStack.empty());
}

TEST(UndoRedo, RestoredAutomaticNamesFollowTheLanguageAndUserNamesStay) {
  const InterfaceLanguage french(kFrench);
  App app;
  loadTestPlan(app);
  constexpr int32_t kind = 5;
  FurnitureObject automatic = app.document.project.furniture[0];
  automatic.id = "f2";
  automatic.appearance = kind;
  automatic.automaticName = true;
  // A name that no language gives this kind, so it can only become right if undo translates it
  // afresh.
  automatic.name = "name of another language";
  app.document.project.furniture.push_back(automatic);
  // The new item must belong to the state from which moveSofa's edit starts; otherwise the undo
  // would take it away and furniture[1] would not exist.
  discardEdit(app.document);
  moveSofa(app, 2.0f);
  undo(app);
  EXPECT_EQ(app.document.project.furniture[1].name, translate(kFurnitureKinds[kind].name));
  EXPECT_EQ(app.document.project.furniture[0].name, "Sofa");
}

TEST(EditDescriptions, NameWhatChanged) {
  const InterfaceLanguage english(kEnglish);
  struct Case {
    const char* name;
    std::function<void(Project&)> edit;
    const char* description;
  };
  const Case cases[] = {
      {"locking two and moving a third",
       [](Project& p) {
         // The same edit also drops the lock on d2 and moves a wall, yet the description speaks of
         // locking alone: locks come before movement.
         p.lockedElements = {"w1", "w2"};
         p.walls[2].a.y = 5.0f;
       },
       "Locked positions"},
      {"unlocking", [](Project& p) { p.lockedElements.clear(); }, "Unlocked positions"},
      {"deleting two walls without openings",
       [](Project& p) { p.walls.erase(p.walls.begin() + 1, p.walls.end()); },
       "Deleted elements: 2"},
      {"adding a wall and deleting another",
       [](Project& p) {
         // The number of walls stays the same, so the addition has to be found by id. It is named
         // ahead of the deletion.
         p.walls.pop_back();
         p.walls.push_back(test::wall("w4", {0, 0}, {0, 4}));
       },
       "Added elements: 1"},
      {"moving a wall with two openings", [](Project& p) { p.walls[0].b.x = 7.0f; },
       "Moved / resized elements: 3"},
      {"renaming the project", [](Project& p) { p.name = "Flat"; }, "Renamed project"},
      {"renaming a note", [](Project& p) { p.notes[0].text = "Bedroom"; }, "Renamed room / note"},
      {"reordering furniture", [](Project& p) { std::swap(p.furniture[0], p.furniture[1]); },
       "Renamed furniture"},
      {"renaming the emitter", [](Project& p) { p.primarySource.name = "Attic"; },
       "Renamed emitter"},
      {"renaming the receiver", [](Project& p) { p.currentReceiver.name = "Desk"; },
       "Renamed receiver"},
      {"changing only the emitter power", [](Project& p) { p.primarySource.power = 10.0f; },
       "Updated scene settings"},
  };
  // The plan has three walls, the first with two openings. Moving that wall therefore counts 3
  // elements, while deleting the other two counts just 2.
  Project before = testPlan();
  before.lockedElements = {"d2"};
  before.notes = {{"n1", "Kitchen", {1, 1}, true}};
  // The chair copies the sofa except for id and name, so swapping the two moves nothing and the
  // difference shows up as a renaming.
  FurnitureObject chair = before.furniture[0];
  chair.id = "f2";
  chair.name = "Chair";
  before.furniture.push_back(chair);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case edits its own copy, so changes do not add up from one to the next.
    Project after = before;
    c.edit(after);
    EXPECT_EQ(describeEdit(before, after), c.description);
  }
}

TEST(EditDescriptions, AbsentEmittersAreNotCompared) {
  const InterfaceLanguage english(kEnglish);
  Project before = testPlan();
  Project after = before;
  // With no emitter on either side its new name is ignored, and the description falls back to the
  // general text.
  before.hasEmitter = after.hasEmitter = false;
  after.primarySource.name = "Attic";
  EXPECT_EQ(describeEdit(before, after), "Updated scene settings");
}

}  // namespace
}  // namespace pelk

namespace pelk {
namespace {

TEST(EditDescriptions, AreInTheInterfaceLanguage) {
  const InterfaceLanguage french(kFrench);
  Project before = testPlan();
  Project after = before;
  after.walls.pop_back();
  // The expected text is built with translate, so the test fixes the form, words followed by the
  // count, and not the French wording.
  EXPECT_EQ(describeEdit(before, after), std::string(translate("Deleted elements")) + ": 1");
}

}  // namespace
}  // namespace pelk
