/*
 * Clicks and types in the receiver section of the selection panel and checks what each action
 * leaves in the app's state. SetUp loads a project with three receivers, the default one plus "r1"
 * and "r2", and draws the section alone in a test window. Choosing, renaming or deleting a
 * receiver must come out as one undo step, while the buttons that open other views must leave the
 * undo stack empty.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "app/app_fixtures.hpp"
#include "app/app_undo.hpp"
#include "app/edit_commands.hpp"
#include "app/plan_editing.hpp"
#include "ui/reception_fixture.hpp"
#include "ui/sidebar_panels.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

constexpr int kScancodeA = 4;
constexpr int kScancodeBackspace = 42;
constexpr const char* kPanel = "Selection";

class ReceiverInspector : public UiTest {
 protected:
  void SetUp() override {
    Project p;
    p.extraReceivers = {testReceiver("r1", {3.0f, 6.0f, 1.2f}),
                        testReceiver("r2", {8.0f, 2.0f, 1.2f})};
    app().document.project = p;
    discardEdit(app().document);
    ui.draw = [](App& a) {
      TestWindow window(kPanel, ImVec2(380, 400));
      receiverInspector(selectionPanelRecords(a));
    };
    ui.frame();
  }
  App& app() { return ui.app(); }

  InterfaceLanguage english{kEnglish};
};

TEST_F(ReceiverInspector, ButtonsOpenTheDashboardTheWalkthroughAndTheExplanation) {
  ui.clickItem("Reception dashboard##receiver");
  EXPECT_TRUE(app().reception.receptionOpen);
  EXPECT_FALSE(app().reception.explainReception);

  // The closed flag and the old key are set by hand, so the next click has to open the dashboard
  // and drop the key itself.
  app().reception.receptionOpen = false;
  app().reception.explanationKey = "an older project";
  ui.clickItem("Why this signal?");
  EXPECT_TRUE(app().reception.receptionOpen);
  EXPECT_TRUE(app().reception.explainReception);
  EXPECT_TRUE(app().reception.explanationKey.empty());

  ui.clickItem("Walkthrough");
  EXPECT_TRUE(app().exploration.visible);
  EXPECT_EQ(app().exploration.tab, ExplorationTab::walkthrough);
  EXPECT_TRUE(app().document.undoStack.empty());
}

TEST_F(ReceiverInspector, ChoosingAReceiverMakesItCurrentAndSelectedInOneStep) {
  // A wall is selected first, so the -1 below shows that choosing a receiver drops the wall
  // selection.
  app().selection.selectedWall = 0;
  ui.clickItem("Receiver");
  // The first click opens the list; its entries can be clicked once a frame has drawn them.
  ui.frame();
  ui.clickItem("r2");
  EXPECT_EQ(app().document.project.currentReceiver.id, "r2");
  EXPECT_EQ(app().selection.selectedId, "r2");
  EXPECT_EQ(app().selection.selectedWall, -1);
  EXPECT_EQ(app().document.undoStack.size(), 1u);
  EXPECT_FALSE(app().document.editPending);
  undo(app());
  EXPECT_EQ(app().document.project.currentReceiver.id, "receiver");
}

TEST_F(ReceiverInspector, TheNameIsOneEditAndNeverEmpty) {
  ui.clickItem("Name##receiver");
  // Ctrl+A selects the old name, so the typed text replaces "Receiver" instead of adding to it.
  ui.pressKey(kScancodeA, {.ctrl = true});
  ui.typeText("Desk");
  EXPECT_EQ(app().document.project.currentReceiver.name, "Desk");
  ui.typeText(" lamp");
  EXPECT_EQ(app().document.project.currentReceiver.name, "Desk lamp");
  EXPECT_TRUE(app().document.undoStack.empty());  // still typing

  ui.pressKey(kScancodeA, {.ctrl = true});
  ui.pressKey(kScancodeBackspace);
  // Emptying the field does not reach the project, which keeps the last name that was not empty.
  EXPECT_EQ(app().document.project.currentReceiver.name, "Desk lamp");
  ui.click(ImVec2(370, 390));  // leaving the field ends the edit
  EXPECT_EQ(app().document.undoStack.size(), 1u);
  EXPECT_EQ(app().document.undoStack.back().currentReceiver.name, "Receiver");
  EXPECT_EQ(app().document.project.currentReceiver.name, "Desk lamp");
}

TEST_F(ReceiverInspector, AddingArmsTheReceiverToolUntilTheProjectIsFull) {
  ui.clickItem("Add receiver");
  EXPECT_EQ(app().plan.tool, kToolReceiver);

  app().plan.tool = kToolSelect;
  // The current receiver counts too, so kMaxReceivers - 1 extra ones fill the project and the
  // button must leave the tool alone.
  app().document.project.extraReceivers.resize(kMaxReceivers - 1);
  ui.frame();
  ui.clickItem("Add receiver");
  EXPECT_EQ(app().plan.tool, kToolSelect);
}

TEST_F(ReceiverInspector, DeletingRemovesTheCurrentReceiver) {
  ui.clickItem("Delete receiver");
  EXPECT_EQ(app().document.project.receiverCount(), 2);
  EXPECT_EQ(app().document.undoStack.size(), 1u);
  // Of the three receivers at the start the first delete left two, and these two clicks leave
  // none.
  ui.clickItem("Delete receiver");
  ui.clickItem("Delete receiver");
  EXPECT_FALSE(app().document.project.hasReceiver);

  // Without receivers only the ways in and "Add receiver" remain.
  ui.frame();
  EXPECT_FALSE(ui.findItem("Receiver", kPanel));
  EXPECT_FALSE(ui.findItem("Name##receiver", kPanel));
  ui.clickItem("Add receiver");
  EXPECT_EQ(app().plan.tool, kToolReceiver);
}

}  // namespace
}  // namespace pelk::testing
