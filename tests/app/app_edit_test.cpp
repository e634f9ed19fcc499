/*
 * Pins down the edit protocol on which changes to a project rest, along with the starting state of
 * an App and the rules for refusing operations. An edit runs as beginEdit, a direct change to the
 * project, changed, then commitEdit. changed validates the result and compares the geometry of
 * locked elements with the state before the edit, and rolls back what it refuses. commitEdit turns
 * what is left into one undo step. Inside an inspector panel the rollback is held until
 * applyDeferredRollback. discardEdit takes the present project as the new baseline and adds no
 * undo step.
 */
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "app/app.hpp"
#include "app/app_busy.hpp"
#include "app/app_edit.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_undo.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/element_geometry.hpp"
#include "app/error_report.hpp"
#include "app/preference_commands.hpp"

namespace pelk {
namespace {

using testing::InTemporaryFolder;
using testing::loadTestPlan;
using testing::testPlan;

TEST(AppObject, StartsBlankReadyAndSplit) {
  App app;
  EXPECT_EQ(app.document.project.emitterCount(), 0);
  EXPECT_EQ(app.document.project.receiverCount(), 0);
  EXPECT_EQ(app.mainWindow.status, "Ready");
  EXPECT_EQ(app.mainWindow.viewMode, ViewMode::split);
  EXPECT_TRUE(app.coverage.fieldDirty);
  EXPECT_FALSE(app.document.modified);
  EXPECT_FALSE(app.document.editPending);
  EXPECT_FLOAT_EQ(app.plan.planZoom, 48.0f);
  EXPECT_FLOAT_EQ(app.waveField.fieldTime, 15.0f);
  EXPECT_EQ(app.selection.selectedWall, -1);
  // Constructed without a GL context: the renderer holds no GPU object until initialised.
  EXPECT_EQ(app.renderer.context, nullptr);
  EXPECT_FALSE(app.renderer.backBuffer);
}

TEST(AppObject, WindowFlagsAreTheTwentyTwoNamesInOrder) {
  App app;
  const char* expected[] = {
      "furnitureLibrary", "sceneSelector", "help",        "activity",   "samples", "explore",
      "receiverPaths",    "reception",     "renderTools", "radioPoint", "export",  "waveGuide",
      "waveProbes",       "energy",        "convergence", "scattering", "local3D", "volumetric",
      "combinedField",    "tracing",       "workspace",   "history"};
  auto flags = windowFlags(app);
  ASSERT_EQ(flags.size(), std::size(expected));
  // The position matters as well as the name, since the flags are looked up by index below.
  for (size_t i = 0; i < flags.size(); ++i) EXPECT_EQ(flags[i].name, expected[i]) << i;

  // Each name writes its own flag and no other.
  for (size_t i = 0; i < flags.size(); ++i) {
    SCOPED_TRACE(expected[i]);
    flags[i].open = true;
    // The list is fetched again for each check, which shows that a write through the first list
    // reached the App and did not stay in a copy.
    for (size_t j = 0; j < flags.size(); ++j) EXPECT_EQ(windowFlags(app)[j].open, i == j);
    flags[i].open = false;
  }
  // Index 6 is "receiverPaths" and index 2 is "help"; both must lead to the fields the windows
  // really use.
  windowFlags(app)[6].open = true;
  EXPECT_TRUE(app.coverage.receiverPathsOpen);
  windowFlags(app)[2].open = true;
  EXPECT_TRUE(app.help.helpWindowOpen);
  app.help.helpWindowOpen = false;
}

TEST(AppObject, ClearingThePreferencesPath) {
  App app;
  app.preferences.preferencesPath = "/home/u/.local/share/PELK-1.2/preferences.json";
  clearPreferencesPath(app.preferences);
  EXPECT_TRUE(app.preferences.preferencesPath.empty());
}

TEST(AppBusyRules, EachOperationRefusesItsOwnSet) {
  struct Case {
    const char* name;
    std::function<void(App&)> start;
    // True means refused or disabled. The order is that of the checks in the loop below, and the
    // rows of the table rely on it.
    bool activity, save, recovery, topBar, shortcuts, studyWindows;
  };
  const Case cases[] = {
      {"idle", [](App&) {}, false, false, false, false, false, false},
      // The guided field runs on its own snapshot: edits go on, and so do their copies.
      {"guided field", [](App& a) { a.guidedField.stage = GuideStage::solving; }, true, true, false,
       true, false, false},
      {"2D grid comparison", [](App& a) { a.waveField.convergence.running = true; }, true, true,
       false, false, false, false},
      {"lesson", [](App& a) { a.lessons.activeLesson = 0; }, false, true, true, true, true, true},
      {"video export", [](App& a) { a.video.exportRunning = true; }, true, true, true, true, true,
       false},
      {"pending edit", [](App& a) { beginEdit(a.document); }, false, false, true, false, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh App for each row, because the start functions leave their operation running.
    App app;
    c.start(app);
    EXPECT_EQ(app.activityRefused(), c.activity);
    EXPECT_EQ(app.saveRefused(), c.save);
    EXPECT_EQ(app.recoveryCopyRefused(), c.recovery);
    EXPECT_EQ(globalActionsDisabled(app), c.topBar);
    EXPECT_EQ(app.shortcutsRefused(), c.shortcuts);
    EXPECT_EQ(app.studyWindowsDisabled(), c.studyWindows);
  }
}

// Starts each test from the test plan, loaded in a folder of its own.
class EditProtocol : public InTemporaryFolder {
 protected:
  void SetUp() override {
    InTemporaryFolder::SetUp();
    loadTestPlan(app);
  }
  // Finds the wall anew on each call. A rollback or a push_back can replace the storage of the
  // walls, which would leave a reference kept from before dangling. An unknown id throws, so a
  // typing error fails the test at once.
  Wall& wall(const std::string& id) {
    for (Wall& w : app.document.project.walls)
      if (w.id == id) return w;
    throw std::out_of_range(id);
  }
  App app;
};

TEST_F(EditProtocol, AnEditThatBreaksARuleIsRolledBackWithItsGuidance) {
  beginEdit(app.document);
  wall("w2").thickness = 5.0f;
  // Validation happens here and not at the commit: the old thickness is back and the edit closed
  // before commitEdit runs.
  changed(app);
  EXPECT_FLOAT_EQ(wall("w2").thickness, 0.18f);
  EXPECT_FALSE(app.document.editPending);
  // The status carries the explained text and not the bare message of the rule, which the next
  // check confirms.
  EXPECT_EQ(app.mainWindow.status, explainError("Invalid wall geometry or material."));
  EXPECT_NE(app.mainWindow.status, "Invalid wall geometry or material.");
  // The rollback already ended the edit, so this commit finds nothing to record.
  commitEdit(app.document);
  EXPECT_TRUE(app.document.undoStack.empty());
  EXPECT_FALSE(app.document.modified);
}

TEST_F(EditProtocol, AFailureLaterInAGestureRollsBackTheWholeGesture) {
  beginEdit(app.document);
  wall("w2").b.y = 5.0f;
  changed(app);
  // The first change was valid and is held in the open edit.
  EXPECT_TRUE(app.document.editChanged);
  wall("w2").thickness = -1.0f;
  changed(app);
  // The rollback goes back to the state at beginEdit and not to the last valid frame, so the
  // accepted move to y = 5 is lost as well.
  EXPECT_FLOAT_EQ(wall("w2").b.y, 4.0f);
  EXPECT_FALSE(app.document.editPending);
}

TEST_F(EditProtocol, ALockedWallCannotBeMovedButCanBeDuplicated) {
  app.document.project.lockedElements = {"w2"};
  // Makes the lock part of the baseline. A lock added inside the edit itself would not be
  // enforced, because the locks are read from the state before it.
  discardEdit(app.document);

  beginEdit(app.document);
  wall("w2").a.x += 1.0f;
  changed(app);
  commitEdit(app.document);
  EXPECT_FLOAT_EQ(wall("w2").a.x, 6.0f);
  EXPECT_EQ(app.mainWindow.status, kLockedElementStatus);
  EXPECT_TRUE(app.document.undoStack.empty());
  EXPECT_FALSE(app.document.modified);

  beginEdit(app.document);
  Wall copy = wall("w2");
  // The lock goes by id. Under a new id the copy is a different element, and the geometry of "w2"
  // itself stays as it was.
  copy.id = "w2-copy";
  copy.a.x += 0.5f;
  copy.b.x += 0.5f;
  app.document.project.walls.push_back(copy);
  changed(app);
  commitEdit(app.document);
  EXPECT_EQ(app.document.project.walls.size(), 4u);
  EXPECT_EQ(app.document.undoStack.size(), 1u);
  EXPECT_TRUE(app.document.modified);
}

TEST_F(EditProtocol, LockRulesFollowTheGeometryOfTheBeforeState) {
  struct Case {
    const char* name;
    // The locks are in place before the edit begins; refused tells whether the edit must then be
    // turned away.
    std::vector<std::string> locks;
    std::function<void(Project&)> edit;
    bool refused;
  };
  // Takes the project as a parameter, since the cases below run on an App that is created later,
  // in the loop.
  const auto find = [](Project& p, const std::string& id) -> Wall& {
    for (Wall& w : p.walls)
      if (w.id == id) return w;
    throw std::out_of_range(id);
  };
  // Moves the far end of "w1" from x = 6 to x = 7. This also changes the geometry entry of door
  // "d1", which includes the end points of its host wall.
  const auto lengthen = [find](Project& p) { find(p, "w1").b.x = 7.0f; };
  const Case cases[] = {
      {"moving a wall that hosts a locked door", {"d1"}, lengthen, true},
      {"deleting a locked wall", {"w3"}, [](Project& p) { p.walls.pop_back(); }, true},
      {"deleting an unlocked wall next to a locked one",
       {"w2"},
       [](Project& p) { p.walls.pop_back(); },
       false},
      {"a stale lock", {"gone"}, lengthen, false},
      {"locking and moving in one edit",
       {},
       [lengthen](Project& p) {
         // The lock is missing from the state before the edit, so it does not yet protect the
         // wall.
         p.lockedElements.push_back("w1");
         lengthen(p);
       },
       false},
      {"unlocking and moving in one edit",
       {"w1"},
       [lengthen](Project& p) {
         // Clearing the lock in the same edit does not help: the state before the edit still holds
         // it. Unlocking has to be an edit of its own.
         p.lockedElements.clear();
         lengthen(p);
       },
       true},
      {"renaming locked furniture",
       {"f1"},
       [](Project& p) { p.furniture[0].name = "Couch"; },
       false},
      {"changing a locked wall's material",
       {"w1"},
       [find](Project& p) { find(p, "w1").material = 3; },
       false},
      {"rotating locked furniture", {"f1"}, [](Project& p) { p.furniture[0].yaw = 30.0f; }, true},
      {"moving a locked emitter",
       {"primary"},
       [](Project& p) { p.primarySource.pos.x = 3.0f; },
       true},
      {"changing a locked emitter's power",
       {"primary"},
       [](Project& p) { p.primarySource.power = 10.0f; },
       false},
      {"raising a locked receiver",
       {"receiver"},
       [](Project& p) { p.currentReceiver.position.z = 2.0f; },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    app.document.project = testPlan();
    app.document.project.lockedElements = c.locks;
    discardEdit(app.document);
    const Project before = app.document.project;
    beginEdit(app.document);
    c.edit(app.document.project);
    changed(app);
    commitEdit(app.document);
    // Compares the exact status, so a change turned away by a validation rule would not pass for a
    // lock refusal. The actual status is printed when the check fails.
    EXPECT_EQ(app.mainWindow.status == kLockedElementStatus, c.refused) << app.mainWindow.status;
    EXPECT_EQ(app.document.undoStack.size(), c.refused ? 0u : 1u);
    EXPECT_EQ(app.document.modified, !c.refused);
    if (c.refused) {
      // Compares geometry only, as that is what a lock protects; names, materials and power may
      // change under a lock.
      EXPECT_EQ(elementGeometryMap(app.document.project), elementGeometryMap(before));
    }
  }
}

TEST(ElementGeometry, NaNCountsAsNoDifference) {
  Project before = testPlan();
  before.lockedElements = {"w1"};
  Project after = before;
  // Comparing with NaN must not raise the lock refusal. A finite height that differs, as set
  // below, does.
  after.walls[0].height = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(touchesLockedElement(before, after));
  after.walls[0].height = 2.0f;
  EXPECT_TRUE(touchesLockedElement(before, after));
}

TEST(ElementGeometry, OpeningsCarryTheirHostsEndPoints) {
  const nlohmann::json map = elementGeometryMap(testPlan());
  // The numbers must match exactly. The plan stores floats, and 0.9 widened to double reads
  // 0.8999999761581421. The last entry holds the end points of host "w1", (0, 0) and (6, 0), so
  // moving the wall changes the entry of its door too.
  EXPECT_EQ(map.at("d1"), nlohmann::json::parse(R"(["w1",0.25,0.8999999761581421,0.0,
      2.049999952316284,[0.0,0.0,6.0,0.0]])"));
  EXPECT_EQ(map.at("w2").size(), 6u);
  EXPECT_EQ(map.at("f1").size(), 7u);
  EXPECT_TRUE(map.contains("primary"));
  EXPECT_TRUE(map.contains("receiver"));
  // Without an emitter or receiver the placeholder slots are no elements.
  const nlohmann::json blank = elementGeometryMap(blankProject());
  EXPECT_TRUE(blank.empty());
}

TEST_F(EditProtocol, ADragOverManyFramesIsOneUndoStepBackToItsFirstFrame) {
  for (int frame = 1; frame <= 10; ++frame) {
    // Called again on every frame, as a drag does. Only the first call takes the state before the
    // edit; the later ones join the open edit.
    beginEdit(app.document);
    app.document.project.furniture[0].pos.x = 1.0f + 0.1f * frame;
    changed(app);
  }
  commitEdit(app.document);
  ASSERT_EQ(app.document.undoStack.size(), 1u);
  // The drag runs from 1.1 to 2.0, and the single step holds the 1.0 from before its first frame.
  EXPECT_FLOAT_EQ(app.document.undoStack.back().furniture[0].pos.x, 1.0f);
  EXPECT_TRUE(app.document.modified);
  undo(app);
  EXPECT_FLOAT_EQ(app.document.project.furniture[0].pos.x, 1.0f);
}

TEST_F(EditProtocol, AClickThatChangesNothingLeavesNoUndoStep) {
  beginEdit(app.document);
  commitEdit(app.document);
  // An edit in which nothing changed is closed without a trace, so a mere click does not mark the
  // project as modified.
  EXPECT_TRUE(app.document.undoStack.empty());
  EXPECT_FALSE(app.document.editPending);
  EXPECT_FALSE(app.document.modified);
}

TEST_F(EditProtocol, HistoryKeepsTheNewest150EditsAndACommitClearsRedo) {
  // One edit more than the history holds, with positions running from 0.01 to 1.51.
  for (int i = 1; i <= 151; ++i) {
    beginEdit(app.document);
    app.document.project.furniture[0].pos.x = 0.01f * i;
    changed(app);
    commitEdit(app.document);
  }
  ASSERT_EQ(app.document.undoStack.size(), 150u);
  // The before-state of the first edit went; the oldest kept one is that of the second.
  EXPECT_FLOAT_EQ(app.document.undoStack.front().furniture[0].pos.x, 0.01f);

  undo(app);
  undo(app);
  EXPECT_EQ(app.document.redoStack.size(), 2u);
  beginEdit(app.document);
  app.document.project.furniture[0].name = "Couch";
  changed(app);
  commitEdit(app.document);
  EXPECT_TRUE(app.document.redoStack.empty());
  // 150 steps less the two undone, plus the new one.
  EXPECT_EQ(app.document.undoStack.size(), 149u);
}

TEST_F(EditProtocol, AnInspectorRefusalWaitsForTheEndOfThePanel) {
  app.document.project.lockedElements = {"w2"};
  discardEdit(app.document);
  // Set by the caller for the length of a panel, so that a refused value does not jump back while
  // its widgets are still being drawn.
  app.document.deferLockRollback = true;
  beginEdit(app.document);
  wall("w2").thickness = 0.3f;
  changed(app);
  // The dragged value stays on screen for the rest of the panel, and nothing commits it.
  EXPECT_FLOAT_EQ(wall("w2").thickness, 0.3f);
  EXPECT_EQ(app.mainWindow.status, kLockedElementStatus);
  // A commit during the panel must not record the refused value, so the edit stays open until the
  // rollback.
  commitEdit(app.document);
  EXPECT_TRUE(app.document.editPending);

  // Restores the state before the edit, closes the edit and clears both flags, so the next panel
  // starts afresh.
  applyDeferredRollback(app.document);
  EXPECT_FLOAT_EQ(wall("w2").thickness, 0.18f);
  EXPECT_FALSE(app.document.editPending);
  EXPECT_FALSE(app.document.deferLockRollback);
  EXPECT_FALSE(app.document.lockRollbackDeferred);
  commitEdit(app.document);
  EXPECT_TRUE(app.document.undoStack.empty());
  EXPECT_FALSE(app.document.modified);
}

TEST_F(EditProtocol, AnInvalidInspectorValueIsAlsoRolledBackAfterThePanel) {
  // Despite its name the flag also holds back the rollback of invalid values, here a wall without
  // height.
  app.document.deferLockRollback = true;
  beginEdit(app.document);
  wall("w2").height = 0.0f;
  changed(app);
  EXPECT_FLOAT_EQ(wall("w2").height, 0.0f);
  applyDeferredRollback(app.document);
  EXPECT_FLOAT_EQ(wall("w2").height, 2.7f);
}

TEST_F(EditProtocol, AChangeOutsideAnEditIsStillValidatedAndUndoable) {
  // Invalid: restored to the last valid state.
  wall("w1").b = wall("w1").a;
  changed(app);
  EXPECT_FLOAT_EQ(wall("w1").b.x, 6.0f);
  EXPECT_FALSE(app.document.editPending);

  // Locked: refused like any edit.
  app.document.project.lockedElements = {"w3"};
  // Without this, the lock and the move would reach changed together, and the lock would not yet
  // count.
  discardEdit(app.document);
  wall("w3").a.y = 3.0f;
  changed(app);
  EXPECT_FLOAT_EQ(wall("w3").a.y, 4.0f);
  EXPECT_EQ(app.mainWindow.status, kLockedElementStatus);

  // Valid: joins an edit that undo takes back.
  app.document.project.furniture[0].pos.y = 2.0f;
  // changed opens an edit by itself when none is pending, with the baseline as its state before.
  // The commit can therefore record a step.
  changed(app);
  commitEdit(app.document);
  ASSERT_EQ(app.document.undoStack.size(), 1u);
  undo(app);
  EXPECT_FLOAT_EQ(app.document.project.furniture[0].pos.y, 1.0f);
}

TEST_F(EditProtocol, LockLookupIsByExactIdentifier) {
  app.document.project.lockedElements = {"w1", "f1"};
  EXPECT_TRUE(isLocked(app.document, "f1"));
  // Neither a different case nor a mere prefix such as "w" for "w1" matches.
  EXPECT_FALSE(isLocked(app.document, "F1"));
  EXPECT_FALSE(isLocked(app.document, "w"));
}

}  // namespace
}  // namespace pelk
