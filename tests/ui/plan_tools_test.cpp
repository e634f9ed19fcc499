// The plan's editing tools driven with the mouse on the canvas of whole App frames: walls,
// doors and windows, emitters, receivers and catalogue objects, the select tool's drags and
// handles, Escape, locks and the hit test.
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <functional>
#include <string>

#include "app/app_undo.hpp"
#include "app/edit_commands.hpp"
#include "app/element_geometry.hpp"
#include "i18n/translation.hpp"
#include "model/furniture_catalogue.hpp"
#include "model/furniture_geometry.hpp"
#include "model/picking.hpp"
#include "radio/ray_paths.hpp"
#include "ui/main_views.hpp"
#include "ui/plan_editing_fixture.hpp"
#include "ui/plan_pixels.hpp"

namespace pelk::testing {
namespace {

// Each coordinate is compared on its own, so the tolerance is a square around the expected point,
// not a radius. The default of a tenth of a millimetre absorbs float rounding between plan and
// screen but still fails on a point missed by a pixel.
void expectPoint(PlanPoint actual, PlanPoint expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST_F(PlanEditing, TheWallToolDrawsAClosedChainThatMakesARoom) {
  // The first click only starts the chain and the second falls on the same point, so neither makes
  // a wall, while the chain stays active and waits for a different point.
  app().plan.tool = kToolWalls;
  click({0, 0});
  click({0, 0});  // the same point again adds nothing
  EXPECT_TRUE(app().document.project.walls.empty());
  EXPECT_TRUE(app().plan.wallChainActive);
  ui.moveMouse(at({2.0f, 0.0f}));
  EXPECT_FALSE(ui.verticesOfColour(IM_COL32(109, 238, 197, 255)).empty());  // the next wall
  // The last corner repeats the starting point. Four clicks after the start therefore give four
  // walls, the fourth running from (0, 3) back to (0, 0).
  const PlanPoint corners[] = {{4, 0}, {4, 3}, {0, 3}, {0, 0}};
  for (PlanPoint corner : corners) click(corner);

  const std::vector<Wall>& walls = app().document.project.walls;
  ASSERT_EQ(walls.size(), 4u);
  for (size_t i = 0; i < walls.size(); ++i) {
    SCOPED_TRACE(i);
    expectPoint(walls[i].b, corners[i]);
    // The modulo closes the loop: for i = 3 the start of wall 0 is compared with the end of wall
    // 3, both (0, 0).
    expectPoint(walls[(i + 1) % 4].a, walls[i].b);  // joined end to end
    EXPECT_FLOAT_EQ(walls[i].thickness, 0.18f);
    EXPECT_FLOAT_EQ(walls[i].height, 2.7f);
    EXPECT_EQ(walls[i].material, 0);
  }
  EXPECT_EQ(undoCount(), 4u);  // one edit per wall
  EXPECT_TRUE(app().plan.wallChainActive);
  // Closing the loop does not end the chain. It stands at (0, 0), and a further click would draw
  // on from there until Escape.
  expectPoint(app().plan.wallChainPoint, {0, 0});
  // The rooms are derived from the walls and not stored in the project, so a frame runs before
  // they are read, here and again after the undo.
  ui.frame();
  EXPECT_EQ(app().document.planGeometry.geometry.rooms.size(), 1u);

  escape();
  EXPECT_FALSE(app().plan.wallChainActive);
  EXPECT_EQ(app().plan.tool, kToolSelect);
  // One undo removes just the last wall, since each has its own edit. The three left no longer
  // enclose anything, so the room goes too.
  undo(app());
  ui.frame();
  EXPECT_EQ(app().document.project.walls.size(), 3u);
  EXPECT_TRUE(app().document.planGeometry.geometry.rooms.empty());
}

TEST_F(PlanEditing, WallEndsSnapToTheGridUnlessAltIsHeld) {
  struct Case {
    const char* name;
    bool alt;
    PlanPoint a, b;
  };
  // Both cases click the same two points. Without Alt, 1.02 and 1.04 go to 1 and 3.06 goes to 3;
  // with Alt the wall keeps the clicked coordinates to the fourth decimal.
  const Case cases[] = {
      {"grid", false, {1, 1}, {3, 1}},
      {"alt", true, {1.02f, 1.04f}, {3.06f, 1.04f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case begins with an empty project. Otherwise the wall of the first case would still be
    // there, and the count of one below would fail.
    load(blankProject());
    app().plan.tool = kToolWalls;
    app().input.alt = c.alt;
    click({1.02f, 1.04f});
    click({3.06f, 1.04f});
    app().input.alt = false;
    ASSERT_EQ(app().document.project.walls.size(), 1u);
    expectPoint(app().document.project.walls[0].a, c.a);
    expectPoint(app().document.project.walls[0].b, c.b);
  }
}

TEST_F(PlanEditing, DoorsAndWindowsGoOnTheNearestWallWhereTheyFit) {
  struct Case {
    const char* name;
    int32_t tool;
    float wallLength;
    PlanPoint click;
    bool placed;
    // A fraction of the wall's length, not metres: the wall starts at the origin along x, so a
    // click at x = 1.5 on 4 m gives 1.5 / 4 = 0.375.
    float center;
  };
  // An opening must lie wholly on its wall. The 1.2 m window clicked at 0.1 m is pushed in until
  // its half width of 0.6 m fits, which gives 0.6 / 4 = 0.15. A 0.9 m door on a 0.9 m wall has one
  // possible place, the middle, wherever the click falls.
  const Case cases[] = {
      {"door in the middle", kToolDoor, 4.0f, {1.5f, 0.1f}, true, 0.375f},
      {"window pushed in from the end", kToolWindow, 4.0f, {0.1f, 0.0f}, true, 0.15f},
      {"door on a 0.9 m wall fits exactly", kToolDoor, 0.9f, {0.2f, 0.0f}, true, 0.5f},
      {"door on a 0.8 m wall", kToolDoor, 0.8f, {0.4f, 0.0f}, false, 0.0f},
      {"click 16 px from every wall", kToolDoor, 4.0f, {2.0f, 0.32f}, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project = blankProject();
    project.walls = {test::wall("w", {0, 0}, {c.wallLength, 0})};
    load(project);
    // A known text set beforehand shows whether the click wrote a status. A click too far from the
    // walls must leave it alone, while a wall too short for the opening must replace it.
    app().mainWindow.status = "Ready";
    app().plan.tool = c.tool;
    click(c.click);
    const std::vector<Opening>& openings = app().document.project.openings;
    EXPECT_EQ(undoCount(), c.placed ? 1u : 0u);
    if (!c.placed) {
      EXPECT_TRUE(openings.empty());
      // Of the two refused cases only the 0.8 m wall is shorter than the door, so the wall length
      // tells which status to expect.
      EXPECT_EQ(app().mainWindow.status, c.wallLength < 0.9f ? kOpeningTooWideStatus : "Ready");
      continue;
    }
    ASSERT_EQ(openings.size(), 1u);
    const Opening& o = openings[0];
    const bool window = c.tool == kToolWindow;
    EXPECT_EQ(o.wall, "w");
    EXPECT_NEAR(o.center, c.center, 1e-4f);
    EXPECT_FLOAT_EQ(o.width, window ? 1.2f : 0.9f);
    EXPECT_FLOAT_EQ(o.bottom, window ? 0.9f : 0.0f);
    EXPECT_FLOAT_EQ(o.height, window ? 1.2f : 2.05f);
    EXPECT_EQ(o.window, window);
    // A new door starts open and a new window starts closed.
    EXPECT_EQ(o.open, !window);
    EXPECT_FALSE(o.flip || o.reverseSwing);
  }
}

TEST_F(PlanEditing, TheEmitterToolCreatesTheFirstRouterThenMovesIt) {
  app().plan.tool = kToolEmitter;
  click({3.1f, 2.1f});
  const Project& project = app().document.project;
  ASSERT_TRUE(project.hasEmitter);
  EXPECT_EQ(project.emitterCount(), 1);
  EXPECT_EQ(project.primarySource.name, translate("Router 1"));
  // The router made by the tool gets an id of its own instead of the fixed "primary".
  EXPECT_NE(project.primarySource.id, "primary");
  expectPoint(project.primarySource.pos, {3.0f, 2.0f});  // snapped to the 0.5 m grid
  EXPECT_FLOAT_EQ(project.primarySource.height, 1.2f);
  EXPECT_FLOAT_EQ(project.primarySource.power, 20.0f);
  // With an emitter present the same tool moves it: the count stays at one, and the undo stack
  // holds two steps, one for the creation and one for the move.
  click({5.0f, 1.0f});
  EXPECT_EQ(project.emitterCount(), 1);
  expectPoint(project.primarySource.pos, {5.0f, 1.0f});
  EXPECT_EQ(undoCount(), 2u);
}

TEST_F(PlanEditing, TheReceiverToolAddsAReceiverPerClick) {
  app().plan.tool = kToolReceiver;
  click({6.0f, 2.0f});
  click({7.0f, 3.0f});
  const Project& project = app().document.project;
  ASSERT_EQ(project.receiverCount(), 2);
  // The newest receiver becomes the current one and the earlier one passes to extraReceivers.
  // After clicks at x = 6 and x = 7 the current receiver is at 7 and the first extra one at 6.
  expectPoint({project.currentReceiver.position.x, project.currentReceiver.position.y}, {7, 3});
  EXPECT_FLOAT_EQ(project.currentReceiver.position.z, 1.2f);
  EXPECT_FLOAT_EQ(project.extraReceivers[0].position.x, 6.0f);
  EXPECT_EQ(app().selection.selectedId, project.currentReceiver.id);
  EXPECT_EQ(undoCount(), 2u);
  undo(app());
  EXPECT_EQ(app().document.project.receiverCount(), 1);
}

TEST_F(PlanEditing, ACatalogueObjectIsPlacedOnceAndSelected) {
  constexpr int32_t kind = 2;
  ASSERT_GT(kFurnitureKinds[kind].width, 0.0f);
  // The state is set up against the expected result: a wall tool with a running chain and another
  // inspector tab. The armed object must win over the tool, so the click places furniture and
  // draws no wall, and placing it must clear all of this.
  app().plan.armedObjectKind = kind;
  app().plan.tool = kToolWalls;
  app().plan.wallChainActive = true;
  app().inspector.inspectorTab = 2;
  ui.moveMouse(at({3.0f, 2.0f}));
  EXPECT_FALSE(ui.verticesOfColour(IM_COL32(75, 225, 195, 220)).empty());  // its footprint
  click({3.0f, 2.0f});
  const Project& project = app().document.project;
  ASSERT_EQ(project.furniture.size(), 1u);
  const FurnitureObject& object = project.furniture[0];
  EXPECT_EQ(object.appearance, kind);
  // An object's position is the corner of its box, while the click gives its centre, so half the
  // size is added before comparing.
  expectPoint(object.pos + object.size / 2.0f, {3.0f, 2.0f});
  EXPECT_EQ(app().selection.selectedFurniture, 0);
  EXPECT_EQ(app().selection.selectedId, object.id);
  EXPECT_EQ(app().inspector.inspectorTab, 0) << "the sidebar turned to the object's properties";
  EXPECT_EQ(app().plan.armedObjectKind, -1);
  EXPECT_EQ(app().plan.tool, kToolSelect);
  EXPECT_FALSE(app().plan.wallChainActive);
  EXPECT_EQ(undoCount(), 1u);
  // Placement is for one object. With the armed kind back at -1 this click is an ordinary
  // selection click and must not add a second object.
  click({6.0f, 2.0f});  // nothing pending any more
  EXPECT_EQ(project.furniture.size(), 1u);
}

// No kind outside 1..42 holds the canvas in placement: the selection works on the next click.
TEST_F(PlanEditing, AKindOutsideTheCatalogueIsNoPlacement) {
  // 0 lies below the first kind and kFurnitureKindCount past the last. Either one must be dropped
  // to -1, and the same click must still reach the sofa and select it.
  for (int32_t kind : {0, kFurnitureKindCount}) {
    SCOPED_TRACE(kind);
    load(testPlan());
    app().plan.armedObjectKind = kind;
    click({2.0f, 1.4f});  // on the sofa
    EXPECT_EQ(app().plan.armedObjectKind, -1);
    EXPECT_EQ(app().document.project.furniture.size(), 1u);
    EXPECT_EQ(app().selection.selectedFurniture, 0);
  }
}

// The test plan: walls w1 (0,0)-(6,0) with doors d1 at 0.25 and d2 at 0.75, w2 (6,0)-(6,4),
// w3 (0,4)-(6,4); the sofa f1 at (1,1) 2 x 0.9; the emitter at (2,2); the receiver at (7,5).
TEST_F(PlanEditing, EachDragMovesOneElementAsOneUndoStep) {
  struct Case {
    const char* name;
    std::function<void(PlanEditing&)> select;  // clicks before the drag
    PlanPoint from, to;
    std::function<void(const Project&)> check;
  };
  // Free elements snap to the 0.5 m grid: the emitter dropped at (4.1, 3.1) lands on (4, 3), and
  // the receiver's 6.4 becomes 6.5. The sofa is grabbed 0.5 and 0.2 m inside its corner, so a drop
  // at (3.5, 2.2) puts the corner at (3, 2). The door ignores the 0.3 m across its wall and is not
  // held to the grid: 2.1 / 6 = 0.35.
  const Case cases[] = {
      {"emitter", nullptr, {2.0f, 2.0f}, {4.1f, 3.1f},
       [](const Project& p) { expectPoint(p.primarySource.pos, {4.0f, 3.0f}); }},
      {"receiver", nullptr, {7.0f, 5.0f}, {8.0f, 6.4f},
       [](const Project& p) {
         expectPoint({p.currentReceiver.position.x, p.currentReceiver.position.y}, {8.0f, 6.5f});
       }},
      {"furniture keeps its grab point", nullptr, {1.5f, 1.2f}, {3.5f, 2.2f},
       [](const Project& p) { expectPoint(p.furniture[0].pos, {3.0f, 2.0f}); }},
      {"door slides along its wall", nullptr, {1.5f, 0.0f}, {2.1f, 0.3f},
       [](const Project& p) { EXPECT_NEAR(p.openings[0].center, 0.35f, 1e-4f); }},
      {"wall end once the wall is selected", [](PlanEditing& t) { t.click({6.0f, 2.0f}); },
       {6.0f, 4.0f}, {7.0f, 5.0f},
       [](const Project& p) {
         expectPoint(p.walls[1].b, {7.0f, 5.0f});
         expectPoint(p.walls[2].b, {7.0f, 5.0f});  // the joined end of w3 follows
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(testPlan());
    // A wall's end can be dragged once its wall is selected, so that case clicks the middle of w2
    // first. The selection must not count as an edit, as one undo step is expected in the end.
    if (c.select) c.select(*this);
    // A copy and not a reference, because the drag changes the live project and the state after
    // undo is compared with this one.
    const Project before = app().document.project;
    drag(c.from, c.to);
    c.check(app().document.project);
    EXPECT_EQ(app().plan.canvasDrag, PlanDrag::none);
    EXPECT_EQ(undoCount(), 1u);
    undo(app());
    // Comparing the geometry of all elements, not just the dragged one, shows that undo also
    // returns whatever followed it, such as the joined end of w3.
    EXPECT_EQ(elementGeometryMap(app().document.project), elementGeometryMap(before));
  }
}

TEST_F(PlanEditing, AWallEndDragMovesJoinedEndsOnlyAndSnapsToGridPoints) {
  Project project = boxRoom();
  // Two millimetres from the corner does not count as joined. This wall must stay where it is when
  // the corner of n and e moves away.
  project.walls.push_back(test::wall("near", {4.002f, 0.0f}, {4.002f, -0.9f}));  // 2 mm off
  // Its midpoint is (0.65, 5), a point that is off the grid and close to where the second drag
  // ends.
  project.walls.push_back(test::wall("odd", {0.0f, 5.0f}, {1.3f, 5.0f}));  // midpoint off grid
  load(project);
  click({2.0f, 0.0f});  // selects n
  ASSERT_EQ(app().selection.selectedWall, 0);
  drag({4.0f, 0.0f}, {5.0f, -0.5f});
  const std::vector<Wall>& walls = app().document.project.walls;
  // The ends of n and e were at the same point, so both move to the drop point, while the start of
  // "near" keeps its 4.002.
  expectPoint(walls[0].b, {5.0f, -0.5f});
  expectPoint(walls[1].a, {5.0f, -0.5f});
  expectPoint(walls[4].a, {4.002f, 0.0f});

  // The wall point within 10 px that lies off the grid does not attract the end.
  click({2.0f, 3.0f});  // selects s
  ASSERT_EQ(app().selection.selectedWall, 2);
  drag({0.0f, 3.0f}, {0.66f, 4.9f});
  // The drop at (0.66, 4.9) is about 0.1 m from the midpoint (0.65, 5) but goes to the grid point
  // instead: 0.66 becomes 0.5 and 4.9 becomes 5. The joined end of the next wall follows.
  expectPoint(walls[2].b, {0.5f, 5.0f});
  expectPoint(walls[3].a, {0.5f, 5.0f});
}

TEST_F(PlanEditing, EscapeTakesBackAFurnitureDragButNotAnEmitterDrag) {
  struct Case {
    const char* name;
    PlanPoint from;
    bool takenBack;
  };
  const Case cases[] = {{"furniture", {1.5f, 1.2f}, true}, {"emitter", {2.0f, 2.0f}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(testPlan());
    const Project before = app().document.project;
    ui.moveMouse(at(c.from));
    ui.press();
    // The element has to have moved before Escape is pressed, otherwise there would be nothing to
    // take back.
    ui.moveMouse(at(c.from + PlanPoint(1.0f, 2.0f)));
    escape();
    EXPECT_EQ(app().plan.canvasDrag, c.takenBack ? PlanDrag::none : PlanDrag::emitter);
    // The button is still down here. A furniture drag that was taken back must not resume with
    // this movement, whereas the emitter goes on following the mouse and ends at (4, 4).
    ui.moveMouse(at(c.from + PlanPoint(2.0f, 2.0f)));
    ui.release();
    const bool same = elementGeometryMap(app().document.project) == elementGeometryMap(before);
    EXPECT_EQ(same, c.takenBack);
    // The furniture drag leaves no undo step at all, rather than a move and its reversal.
    EXPECT_EQ(undoCount(), c.takenBack ? 0u : 1u);
    if (!c.takenBack)
      expectPoint(app().document.project.primarySource.pos, c.from + PlanPoint(2, 2));
  }
}

TEST_F(PlanEditing, ALockedElementRefusesTheDragWithItsStatus) {
  struct Case {
    const char* name;
    std::string locked;
    PlanPoint from;
  };
  const Case cases[] = {
      {"emitter", "primary", {2.0f, 2.0f}},
      {"furniture", "f1", {1.5f, 1.2f}},
      {"wall end", "w2", {6.0f, 4.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project = testPlan();
    project.lockedElements = {c.locked};
    load(project);
    // The end of w2 can only be grabbed with the wall selected. It is also the end of w3, which is
    // not locked; the geometry comparison below checks that w3 stays put as well.
    if (c.locked == "w2") click({6.0f, 2.0f});
    const Project before = app().document.project;
    ui.moveMouse(at(c.from));
    ui.press();
    ui.moveMouse(at(c.from + PlanPoint(1.0f, 1.0f)));
    EXPECT_EQ(app().mainWindow.status, kLockedElementStatus);
    EXPECT_EQ(app().plan.canvasDrag, PlanDrag::none);  // the drag stops at once
    // More movement with the button held must not start the drag again after it was refused.
    ui.moveMouse(at(c.from + PlanPoint(2.0f, 1.0f)));
    ui.release();
    EXPECT_EQ(elementGeometryMap(app().document.project), elementGeometryMap(before));
    EXPECT_EQ(undoCount(), 0u);
  }
}

// The sofa at (1, 1), 2 x 0.9, selected; its handles sit at the middles of its edges.
TEST_F(PlanEditing, HandlesResizeWithinLimitsAndKeepTheOppositeEdge) {
  struct Case {
    const char* name;
    float yaw;
    // The order matters to the test: opposite handles are neighbours in pairs 0 and 1, 2 and 3, so
    // flipping the lowest bit with ^ 1 gives the opposite handle.
    int handle;  // left, right, top, bottom
    glm::vec2 move;
    glm::vec2 size;
  };
  // The sofa spans x from 1 to 3. Its left handle moved by 4 would pass the right edge, so the
  // width stops at 0.05 instead of turning negative. Moved by -1 it gives 2 + 1 = 3, and the
  // bottom handle gives 0.9 + 1.1 = 2. At a yaw of 90 degrees the object's own width runs along
  // the plan's y, so a move in y lengthens the first component of the size.
  const Case cases[] = {
      {"left handle far right stops at 0.05 m", 0.0f, 0, {4.0f, 0.0f}, {0.05f, 0.9f}},
      {"left handle outward", 0.0f, 0, {-1.0f, 0.0f}, {3.0f, 0.9f}},
      {"bottom handle down", 0.0f, 3, {0.0f, 1.1f}, {2.0f, 2.0f}},
      {"turned object, right handle along its axis", 90.0f, 1, {0.0f, 1.0f}, {3.0f, 0.9f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project project = testPlan();
    project.furniture[0].yaw = c.yaw;
    // At its usual (2, 2) the emitter is 0.1 m from the sofa's bottom handle at (2, 1.9) and would
    // take the mouse there.
    project.primarySource.pos = {8.0f, 6.0f};  // out of the way
    load(project);
    const FurnitureObject& sofa = app().document.project.furniture[0];
    click(sofa.pos + sofa.size / 2.0f);
    ASSERT_EQ(app().selection.selectedFurniture, 0);
    // The handles are taken by value before the drag, since sofa refers to the live object and its
    // handles move with the resize.
    const std::array<PlanPoint, 4> handles = resizeHandles(sofa);
    const PlanPoint opposite = handles[c.handle ^ 1];
    drag(handles[c.handle], handles[c.handle] + c.move);
    expectPoint(sofa.size, c.size, 1e-3f);
    expectPoint(resizeHandles(sofa)[c.handle ^ 1], opposite, 1e-3f);
    EXPECT_EQ(undoCount(), 1u);
  }
}

// Two emitters at the same point: the test plan's primary one and a second at (2, 2).
TEST_F(PlanEditing, TheHitTestFindsTheTopmostElement) {
  struct Case {
    const char* name;
    std::function<void(App&)> setUp;
    PlanPoint at;
    std::optional<ElementRef> hit;
  };
  // The copy keeps the position of the primary emitter, so only the stacking order and the emitter
  // view decide which of the two is hit.
  const auto second = [](App& a) {
    Source copy = a.document.project.primarySource;
    copy.id = "second";
    a.document.project.extraSources.push_back(copy);
  };
  // Where elements overlap, the order decides: emitter before furniture, and a door before the
  // wall it stands in. Hiding the emitter uncovers the sofa at the same point (2, 1.9). The two
  // emitters at (2, 2) give "second" when all are shown, but the primary one when only the active
  // emitter is.
  const Case cases[] = {
      {"emitter over the sofa", nullptr, {2.0f, 1.9f}, ElementRef{ElementKind::emitter, "primary"}},
      {"the higher emitter with every emitter shown",
       [&](App& a) {
         second(a);
         a.document.project.emitterView = EmitterView::all;
       },
       {2.0f, 2.0f},
       ElementRef{ElementKind::emitter, "second"}},
      {"only the active emitter in the active view",
       second,
       {2.0f, 2.0f},
       ElementRef{ElementKind::emitter, "primary"}},
      {"a hidden emitter",
       [](App& a) { a.document.project.primarySource.visible = false; },
       {2.0f, 1.9f},
       ElementRef{ElementKind::furniture, "f1"}},
      {"receiver", nullptr, {7.1f, 5.0f}, ElementRef{ElementKind::receiver, "receiver"}},
      {"door before its wall", nullptr, {1.5f, 0.05f}, ElementRef{ElementKind::opening, "d1"}},
      {"wall", nullptr, {3.0f, 0.1f}, ElementRef{ElementKind::wall, "w1"}},
      {"structure hidden",
       [](App& a) { a.plan.showStructure = false; },
       {3.0f, 0.1f},
       std::nullopt},
      {"furniture hidden",
       [](App& a) { a.plan.showFurniture = false; },
       {1.5f, 1.5f},
       std::nullopt},
      {"note",
       [](App& a) {
         a.document.project.notes.push_back({"n1", "Hall", {3.0f, 2.5f}, false});
       },
       {3.1f, 2.6f},
       ElementRef{ElementKind::note, "n1"}},
      {"dimensions are never hit",
       [](App& a) {
         // The tested point (4, 3) is the middle of this dimension, so a result of nothing is not
         // due to a near miss.
         a.document.project.dimensions.push_back({"m1", {3, 3}, {5, 3}, 0.0f});
       },
       {4.0f, 3.0f},
       std::nullopt},
      {"empty plan", nullptr, {4.0f, 2.0f}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(testPlan());
    // Some cases switch these flags off in the view state rather than in the project, so each case
    // starts by switching them on again.
    app().plan.showStructure = app().plan.showFurniture = true;
    if (c.setUp) c.setUp(app());
    EXPECT_EQ(planHitTest(app().plan, app().document.project, c.at), c.hit);
  }
}

// The canvas alone in a window: the whole frame's field step would switch the 2D field off, which
// this build lacks.
void hostCanvasAlone(UiHarness& ui) {
  ui.draw = [](App& app) {
    TestWindow window("Main", ImVec2(700, 500), ImVec2(0, 0), ImGuiWindowFlags_NoScrollbar);
    planView(planViewRecords(app), {660.0f, 460.0f});
  };
  // This frame lays the canvas out. The caller reads planCanvasPos straight afterwards to work out
  // where to click.
  ui.frame();
}

TEST(PlanWaveProbes, AProbeToolTakesTheUnsnappedPointWhileTheFieldIsShown) {
  struct Case {
    const char* name;
    bool field;
    int32_t tool;
    bool placed;
  };
  const Case cases[] = {{"probe A", true, kToolProbeA, true},
                        {"probe B", true, kToolProbeB, true},
                        {"no field shown", false, kToolProbeA, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new harness per case, so no placed probe or changed tool carries over to the next.
    UiHarness ui;
    hostCanvasAlone(ui);
    App& app = ui.app();
    app.viewSettings.field = c.field;
    app.plan.tool = c.tool;
    const std::array<glm::vec2, 2> before = app.viewSettings.probePoints;
    // Rounding down to a whole pixel lets the expected plan point be computed from exactly the
    // position that is clicked.
    const glm::vec2 screen = glm::floor(app.plan.planCanvasPos + glm::vec2(301.0f, 203.0f));
    const PlanPoint under = PlanTransform{app.plan.planCanvasPos, app.plan}.screenToPlan(screen);
    ui.click(ImVec2(screen.x, screen.y));
    // The probe's index follows from the tool numbers, which relies on kToolProbeB coming directly
    // after kToolProbeA.
    const int32_t probe = c.tool - kToolProbeA;
    if (c.placed) {
      expectPoint(app.viewSettings.probePoints[probe], under, 1e-5f);
      EXPECT_EQ(app.plan.tool, kToolSelect);
    } else {
      EXPECT_EQ(app.viewSettings.probePoints[probe], before[probe]);
    }
  }
}

TEST_F(PlanEditing, AClickOnAnElementLeavesTheCleanView) {
  struct Case {
    const char* name;
    PlanPoint at;
    bool clean;
  };
  // The first point is on w1 halfway between its doors at x = 1.5 and 4.5. The second is clear of
  // the sofa, the emitter and the walls, and a click there must keep the clean view.
  const Case cases[] = {{"wall", {3.0f, 0.0f}, false}, {"empty plan", {4.0f, 2.5f}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(testPlan());
    app().viewSettings.clean = true;
    click(c.at);
    EXPECT_EQ(app().viewSettings.clean, c.clean);
  }
}

}  // namespace
}  // namespace pelk::testing

namespace pelk::testing {
namespace {

// The receiver paths come from the ray model, which needs the graphics device for the coverage
// the same update computes.
TEST_F(GpuPlanEditing, TheInspectionPointTakesTheUnsnappedCursorAndShowsItsPaths) {
  Project project = testPlan();
  // A height different from the emitter's, to show that the click sets x and y and leaves z as it
  // was.
  project.currentReceiver.position.z = 1.5f;
  load(project);
  app().waveField.fieldPlaying = true;
  app().viewSettings.clean = true;
  app().plan.tool = kToolInspect;
  click({3.02f, 2.54f});
  const Receiver& receiver = app().document.project.currentReceiver;
  expectPoint({receiver.position.x, receiver.position.y}, {3.02f, 2.54f});
  EXPECT_FLOAT_EQ(receiver.position.z, 1.5f);
  // Unlike the wave probe tools, which return to the select tool, this one stays active for
  // further clicks.
  EXPECT_EQ(app().plan.tool, kToolInspect);
  EXPECT_TRUE(app().viewSettings.inspect);
  EXPECT_FALSE(app().viewSettings.clean);
  EXPECT_TRUE(app().coverage.receiverPathsOpen);
  EXPECT_FALSE(app().waveField.fieldPlaying);
  EXPECT_EQ(undoCount(), 1u);
  // The paths belong to the new point: the direct one spans emitter to receiver.
  const std::vector<RadioPath>& paths = app().coverage.receiverPaths;
  ASSERT_FALSE(paths.empty());
  // The emitter is at (2, 2), so the cursor at (3.02, 2.54) is 1.02 and 0.54 m away, and the
  // heights differ by 0.3 m: about 1.19 m in all. A path left from the old receiver at (7, 5)
  // would be several metres long.
  EXPECT_NEAR(paths[0].length, glm::length(glm::vec3(1.02f, 0.54f, 0.3f)), 1e-3f);
  float strongest = -1e9f;
  for (const RadioPath& path : paths) strongest = std::max(strongest, path.power);
  // The index is checked before it is used. Powers are then compared instead of indices, so paths
  // of equal strength would pass too.
  ASSERT_GE(app().coverage.selectedPath, 0);
  EXPECT_FLOAT_EQ(paths[app().coverage.selectedPath].power, strongest);
}

// A room drawn with the mouse, a door and a window put on its walls, a desk placed and selected
// (its handles show), and a Ctrl rectangle being dragged: pixels of each at their plan points.
TEST_F(GpuPlanEditing, ARoomDrawnWithTheMouseShowsItsOpeningsSelectionAndRectangle) {
  app().document.project.hasEmitter = false;
  app().document.project.hasReceiver = false;
  discardEdit(app().document);
  app().plan.tool = kToolWalls;
  for (PlanPoint p : {PlanPoint{1, 1}, PlanPoint{7, 1}, PlanPoint{7, 6}, PlanPoint{1, 6},
                      PlanPoint{1, 1}})
    click(p);
  escape();
  app().plan.tool = kToolDoor;
  // The third wall drawn runs from (7, 6) to (1, 6), so this door stands on walls[2], which the
  // leaf check below uses.
  click({3.0f, 6.0f});
  app().plan.tool = kToolWindow;
  click({7.0f, 3.5f});
  app().plan.armedObjectKind = 2;
  click({3.0f, 3.0f});
  ASSERT_EQ(app().document.project.walls.size(), 4u);
  ASSERT_EQ(app().document.project.openings.size(), 2u);
  ASSERT_EQ(app().selection.selectedFurniture, 0);
  const FurnitureObject desk = app().document.project.furniture[0];

  app().input.ctrl = true;
  // The rectangle starts on free floor, right of the desk around (3, 3), and grows towards (6.4,
  // 5.4) without reaching it.
  ui.moveMouse(at({4.6f, 1.6f}));
  ui.press();
  for (PlanPoint p : {PlanPoint{5.2f, 2.6f}, PlanPoint{6.0f, 4.0f}, PlanPoint{6.4f, 5.4f}})
    ui.moveMouse(at(p));
  ui.frames(2);
  ui.writeScreenshot("plan-editing");
  // The pixels are read while the button is still down, as the rectangle is there only during the
  // drag.
  const Frame frame{ui.pixels(), int(ui.display().x)};
  ui.release();
  app().input.ctrl = false;

  const auto screen = [&](PlanPoint p) { return glm::floor(glm::vec2(at(p).x, at(p).y)); };
  EXPECT_LT(frame.nearest(screen({4.0f, 1.0f}), kWallRgb), 20.0f);
  EXPECT_LT(frame.nearest(screen({7.0f, 3.5f}), kWindowRgb), 30.0f);
  const Opening& door = app().document.project.openings[0];
  const DoorLeaf leaf = openingLeaf(app().document.project.walls[2], door, 0.0f);
  EXPECT_LT(frame.nearest(screen((leaf.hinge + leaf.tip) / 2.0f), kDoorRgb), 30.0f);
  // The selected desk keeps its handles under the Ctrl rectangle.
  EXPECT_LT(frame.nearest(screen(resizeHandles(desk)[1]) + glm::vec2(5.0f, 0.0f),
                          Rgb{100, 235, 200}, 3),
            30.0f);
  // The rectangle's outline over the canvas.
  EXPECT_LT(frame.nearest(screen({5.5f, 1.6f}), mix(kCanvasRgb, Rgb{90, 230, 200}, 220.0f / 255.0f)),
            30.0f);
  EXPECT_TRUE(isSelected(app().selection, desk.id));  // the rectangle kept the Ctrl-held selection
}

}  // namespace
}  // namespace pelk::testing
