// The "Scene selector": the tree by room, its menus, the rename popup and the delete-room dialog.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/app_element_edit.hpp"
#include "app/app_fixtures.hpp"
#include "model/elements.hpp"
#include "ui/floating_windows.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

constexpr const char* kTitle = "Scene selector";

// Draws nothing but the selector window. The records are built again from the project on each
// frame, so a test may write to the project directly and see the result after the next ui.frame().
struct SceneSelectorTest : UiTest {
  InterfaceLanguage english{kEnglish};
  App& app = ui.app();
  SceneSelectorTest() {
    ui.draw = [](App& a) { sceneSelector(sceneSelectorRecords(a)); };
    app.selector.sceneSelectorOpen = true;
  }
  // Two rooms side by side: w1..w4 close the first 6 x 4 m room, w5..w7 a second one east of it
  // that shares w2. The emitter stands in the first room, the receiver outside.
  void loadTwoRooms() {
    loadTestPlan(app);
    app.document.project.walls.push_back(test::wall("w4", {0, 4}, {0, 0}));
    app.document.project.walls.push_back(test::wall("w5", {6, 0}, {10, 0}));
    app.document.project.walls.push_back(test::wall("w6", {10, 0}, {10, 4}));
    // w7 starts at the shared wall instead of carrying on from the end of w6, so the second room
    // has to close whichever way its walls run.
    app.document.project.walls.push_back(test::wall("w7", {6, 4}, {10, 4}));
    // x = 7 lies within the second room's span of 6 to 10 m, but y = 6 is beyond both rooms, which
    // end at y = 4.
    app.document.project.currentReceiver.position = {7.0f, 6.0f, 1.2f};
    discardEdit(app.document);
  }
  // The rows shown under each group title, in drawing order.
  std::map<std::string, std::vector<std::string>> groups() const {
    // The records are flat: a title comes before its rows, so each row goes to the last title
    // seen. A title without rows gets no entry, and a row ahead of the first title lands under
    // "(none)", where the group counts below would show it.
    std::map<std::string, std::vector<std::string>> found;
    std::string group = "(none)";
    for (const RecordedItem& item : ui.items()) {
      if (!item.window.starts_with(kTitle)) continue;
      if (item.label == "##room") group = item.shown;
      if (item.label == "###element") found[group].push_back(item.shown);
    }
    return found;
  }
  // Rows share one label, so they are told apart by their full visible text: once locked, "Sofa"
  // is only found as "Sofa  [Locked]". A missing row throws, which fails the test with the row's
  // name.
  const RecordedItem& row(const std::string& shown) const {
    for (const RecordedItem& item : ui.items())
      if (item.label == "###element" && item.shown == shown) return item;
    throw std::runtime_error("No row " + shown);
  }
};

TEST_F(SceneSelectorTest, ListsByRoomWithSharedWallsAndOutsideRooms) {
  loadTwoRooms();
  // Without a name the row falls back to its kind and number, "Obstacle 1" instead of "Sofa".
  app.document.project.furniture[0].name.clear();
  ui.frames(2);
  auto tree = groups();
  // Counted before the lookups, because operator[] would add an empty entry for a missing group.
  ASSERT_EQ(tree.size(), 4u);
  EXPECT_EQ(tree["Room 1"], (std::vector<std::string>{"Wall 1", "Wall 3", "Wall 4", "Door 1",
                                                      "Door 2", "Obstacle 1", "Emitter: Router 1"}));
  EXPECT_EQ(tree["Room 2"], (std::vector<std::string>{"Wall 5", "Wall 6", "Wall 7"}));
  EXPECT_EQ(tree["Shared walls"], std::vector<std::string>{"Wall 2"});
  EXPECT_EQ(tree["Outside rooms"], std::vector<std::string>{"Receiver: Receiver"});
  // One entry per element and none for the titles: 7 + 3 + 1 + 1 = 12.
  EXPECT_EQ(app.selector.selectorRows.size(), 12u);
  // The stored point must fall on the row: right of its left edge and, with y growing downwards,
  // above its bottom edge.
  const glm::vec2 point = app.selector.selectorRowPoints.at("w1");
  EXPECT_GT(point.x, row("Wall 1").min.x);
  EXPECT_LT(point.y, row("Wall 1").max.y);

  // Without walls everything stands outside the rooms.
  app.document.project.walls.clear();
  app.document.project.openings.clear();
  ui.frame();
  tree = groups();
  ASSERT_EQ(tree.size(), 1u);
  // Of the 12 elements, 7 walls and 2 doors are gone; the obstacle, the emitter and the receiver
  // are left.
  EXPECT_EQ(tree["Outside rooms"].size(), 3u);
}

TEST_F(SceneSelectorTest, AnEmptyProjectSaysSo) {
  app.document.project = blankProject();
  discardEdit(app.document);
  ui.frames(2);
  EXPECT_NE(ui.findItem("Empty scene", kTitle), nullptr);
  EXPECT_TRUE(groups().empty());
}

TEST_F(SceneSelectorTest, ClicksSelectCtrlTogglesShiftTakesTheRange) {
  loadTwoRooms();
  ui.frames(2);
  ui.click(UiHarness::centre(row("Wall 1")));
  EXPECT_EQ(app.selection.selectedWall, 0);
  app.input.shift = true;
  // The range runs from the row clicked before to this one in the order of the list, not of the
  // project: Wall 2 is skipped because it is listed under the shared walls.
  ui.click(UiHarness::centre(row("Door 2")));
  app.input.shift = false;
  EXPECT_EQ(app.selection.multiSelection.size(), 5u);  // Wall 1, Wall 3, Wall 4, Door 1, Door 2
  app.input.ctrl = true;
  ui.click(UiHarness::centre(row("Wall 3")));
  app.input.ctrl = false;
  EXPECT_EQ(app.selection.multiSelection.size(), 4u);
  EXPECT_FALSE(isSelected(app.selection, "w3"));
  ui.frame();
  EXPECT_NE(ui.findItem("4 elements selected", kTitle), nullptr);
}

TEST_F(SceneSelectorTest, AGroupMenuOffersSelectionActionsAndLocksThemAll) {
  loadTwoRooms();
  app.selection.multiSelection = {
      {ElementKind::wall, "w1"}, {ElementKind::furniture, "f1"}, {ElementKind::emitter, "primary"}};
  ui.frames(2);
  // The clicked row belongs to the selection, so the right click keeps the selection and the menu
  // speaks for all three elements.
  ui.click(UiHarness::centre(row("Sofa")), MouseButton::right);
  ui.frame();
  EXPECT_NE(ui.findItem("Duplicate selection"), nullptr);
  EXPECT_NE(ui.findItem("Delete selection"), nullptr);
  EXPECT_EQ(ui.findItem("Rename"), nullptr);
  ui.clickItem("Lock position");
  for (const char* id : {"w1", "f1", "primary"}) EXPECT_TRUE(isLocked(app.document, id)) << id;
  ui.frame();
  // The lookup is the real check here, since row() throws if the suffix is not shown.
  EXPECT_EQ(row("Sofa  [Locked]").shown, "Sofa  [Locked]");

  // A lone element's menu: rename, duplicate, delete; a locked one is refused.
  ui.click(UiHarness::centre(row("Door 1")), MouseButton::right);
  ui.frame();
  EXPECT_NE(ui.findItem("Duplicate"), nullptr);
  EXPECT_EQ(ui.findItem("Rename"), nullptr);  // doors have no name
  ui.clickItem("Delete");
  ui.frame();
  EXPECT_EQ(app.document.project.openings.size(), 1u);
}

TEST_F(SceneSelectorTest, OnlyAWhollyLockedRoomOffersToUnlock) {
  loadTwoRooms();
  ui.frames(2);
  // Opens the menu from the room's title; the extra frame draws the popup so that its entries can
  // be found.
  const auto roomMenu = [&] {
    ui.click(UiHarness::centre(ui.item("Room 2", kTitle)), MouseButton::right);
    ui.frame();
  };
  roomMenu();
  ui.clickItem("Lock room and contents");
  // The shared wall w2 is locked too, although the tree does not list it under Room 2.
  for (const char* id : {"w2", "w5", "w6", "w7"}) EXPECT_TRUE(isLocked(app.document, id)) << id;
  ui.frame();
  // One unlocked wall is enough to make the room only partly locked.
  setElementsLocked(app, {{ElementKind::wall, "w6"}}, false);
  roomMenu();
  EXPECT_EQ(ui.findItem("Unlock room and contents"), nullptr);
  // The menu must be closed before roomMenu() clicks the title again.
  ui.pressKey(kScancodeEscape);
  setElementsLocked(app, {{ElementKind::wall, "w6"}}, true);
  roomMenu();
  EXPECT_NE(ui.findItem("Unlock room and contents"), nullptr);
}

TEST_F(SceneSelectorTest, CancellingTheRoomDeletionChangesNothing) {
  loadTwoRooms();
  ui.frames(2);
  const Project before = app.document.project;
  ui.click(UiHarness::centre(ui.item("Room 1", kTitle)), MouseButton::right);
  ui.frame();
  ui.clickItem("Delete room and contents");
  ui.frames(2);
  // The dialog counts what would really go: w1, w3 and w4, without the shared w2.
  EXPECT_NE(ui.findItem("Walls: 3"), nullptr);
  EXPECT_NE(ui.findItem("Doors and windows: 2"), nullptr);
  EXPECT_NE(ui.findItem("Labels and dimensions: 0"), nullptr);
  ui.clickItem("Cancel");
  ui.frame();
  EXPECT_EQ(app.document.project.walls.size(), before.walls.size());
  EXPECT_TRUE(app.document.undoStack.empty());
  EXPECT_TRUE(app.selection.roomSelection.elements.empty());

  // Confirmed, the room goes and its shared wall stays.
  ui.click(UiHarness::centre(ui.item("Room 1", kTitle)), MouseButton::right);
  ui.frame();
  ui.clickItem("Delete room and contents");
  ui.frames(2);
  // The menu entry and the dialog's button have the same label; the second argument picks the one
  // in the dialog's window.
  ui.clickItem("Delete room and contents", "Delete room and contents");
  ui.frame();
  // 7 walls less the 3 of the first room: w2 and w5 to w7 remain, so the second room is still
  // closed.
  EXPECT_EQ(app.document.project.walls.size(), 4u);
  // Walls, doors and contents go in a single undo step.
  EXPECT_EQ(app.document.undoStack.size(), 1u);
}

TEST_F(SceneSelectorTest, RenamesKeepTheirByteLimits) {
  loadTwoRooms();
  ui.frames(2);
  struct Case {
    const char* row;
    std::size_t kept;
  };
  // 300 letters exceed both limits, and each 'a' is one byte, so the kept length can be compared
  // directly. The old name must be gone as well, or the result would not be all 'a'.
  const Case cases[] = {{"Emitter: Router 1", 80}, {"Sofa", 240}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    ui.doubleClick(UiHarness::centre(row(c.row)));
    ui.frames(2);
    ui.typeText(std::string(300, 'a'));
    ui.pressKey(kScancodeReturn);
    ui.frame();
    const std::string* name = findElementName(
        app.document.project, c.kept == 80 ? ElementKind::emitter : ElementKind::furniture,
        c.kept == 80 ? "primary" : "f1");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(*name, std::string(c.kept, 'a'));
  }
}

}  // namespace
}  // namespace pelk::testing
