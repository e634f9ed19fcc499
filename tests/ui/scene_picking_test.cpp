// Picking in the 3D scene: the pick segment, the box test, and whole App frames that pick and
// drag at known pixels.
#include "app/app_undo.hpp"
#include "ui/scene_picking.hpp"

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include "app/app_fixtures.hpp"
#include "app/edit_commands.hpp"
#include "model/furniture_geometry.hpp"
#include "model/picking.hpp"
#include "render/orbit_camera.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

// Makes a round trip: a world point is projected to a pixel, the pixel is unprojected at depths 0
// and 1, and the point must lie on the segment between the two results.
TEST(ScenePicking, ScreenPointsUnprojectOntoTheirWorldPoint) {
  OrbitCamera camera;
  camera.yaw = -1.2f;
  camera.pitch = 0.6f;
  camera.distance = 9.0f;
  const auto vp = sceneViewProjection(camera, {4.0f, 0.5f, 3.0f}, 60.0f, 200.0f, 900, 600);
  const ImVec2 min(300.0f, 40.0f), size(900.0f, 600.0f);
  for (const glm::vec3 world : {glm::vec3(4, 0.5f, 3), glm::vec3(1, 2.4f, 6), glm::vec3(7, 0, 0)}) {
    SCOPED_TRACE(world.x);
    // worldToScreen takes a plan point and a height. Plan y is world z and height is world y,
    // hence the swapped order.
    const ImVec2 pixel = worldToScreen(vp, {world.x, world.z}, world.y, min, size);
    const glm::vec3 near = unprojectCursor(vp, pixel, min, size, 0.0f);
    const glm::vec3 far = unprojectCursor(vp, pixel, min, size, 1.0f);
    // The world point lies on the segment between the two.
    const glm::vec3 d = far - near;
    // The fraction along the segment of the spot closest to the world point. Strictly between 0
    // and 1 means that the point lies between the near and the far end, not merely on the extended
    // line.
    const float t = glm::dot(world - near, d) / glm::dot(d, d);
    const glm::vec3 closest = near + t * d;
    EXPECT_GT(t, 0.0f);
    EXPECT_LT(t, 1.0f);
    EXPECT_NEAR(glm::length(closest - world), 0.0f, 2e-3f);
  }
}

TEST(ScenePicking, SegmentBoxHitEntersTheTurnedBox) {
  struct Case {
    const char* name;
    glm::vec3 near, far;
    // In degrees, about the box's centre. Turned by 90 the 2 x 1 box covers plan y from 0.5 to 2.5
    // instead of 1 to 2, so the segment at y = 0.6 hits it only when turned.
    float yaw;
    // The fraction of the way from near to far at which the segment enters the box; 2 stands for a
    // miss. Straight down from height 3 to -1, the top at 1 is met after (3 - 1) / 4 = 0.5. A
    // segment that starts inside gives 0.
    float t;
  };
  // The box 2..4 x 1..2 in the plan (centre (3, 1.5)), between heights 0 and 1.
  const Case cases[] = {
      {"straight down through the middle", {3, 3, 1.5f}, {3, -1, 1.5f}, 0.0f, 0.5f},
      {"along x at mid height", {0, 0.5f, 1.5f}, {10, 0.5f, 1.5f}, 0.0f, 0.2f},
      {"beside the box", {5, 3, 1.5f}, {5, -1, 1.5f}, 0.0f, 2.0f},
      {"above the top", {0, 1.5f, 1.5f}, {10, 1.5f, 1.5f}, 0.0f, 2.0f},
      {"turned 90 degrees the box reaches y 0.5", {3, 3, 0.6f}, {3, -1, 0.6f}, 90.0f, 0.5f},
      {"unturned it does not", {3, 3, 0.6f}, {3, -1, 0.6f}, 0.0f, 2.0f},
      {"starting inside", {3, 0.5f, 1.5f}, {3, 5, 1.5f}, 0.0f, 0.0f},
      {"ending before the box", {0, 0.5f, 1.5f}, {1, 0.5f, 1.5f}, 0.0f, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The box is passed as its lower corner (2, 1) and its size (2, 1), followed by its bottom and
    // top heights.
    EXPECT_NEAR(segmentBoxHit(c.near, c.far, {2, 1}, {2, 1}, 0.0f, 1.0f, c.yaw), c.t, 1e-5f);
  }
}

// The test plan in the 3D view alone, rendered with a graphics device.
class GpuScenePicking : public GpuUiTest {
 protected:
  GpuScenePicking() {
    ui.setDisplay(ImVec2(1280, 720));
    // Draws the whole application frame, so picking, dragging, undo and popups run together as
    // they do in use.
    ui.draw = [](App& a) { a.frame(); };
    loadTestPlan(app());
    app().mainWindow.viewMode = ViewMode::scene;
    // Keeps the furniture out of the way of the clicks; the rectangle test also relies on this
    // layer being off.
    app().plan.showFurniture = false;
    // pixel() needs the view's place on screen and its matrix, so a few frames are drawn before a
    // test asks for a pixel.
    ui.frames(3);
  }
  App& app() { return ui.app(); }
  // Turns a plan point and a height into a pixel with the current view and matrix. After a change
  // to the camera or the view, draw a frame before calling it.
  ImVec2 pixel(PlanPoint p, float height) {
    const glm::vec2 min = app().sceneView.sceneViewportMin,
                    size = app().sceneView.sceneViewportSize;
    return worldToScreen(app().renderer.viewProjection, p, height, ImVec2(min.x, min.y),
                         ImVec2(size.x, size.y));
  }
  // A drag with Shift (and Ctrl when asked) held from the press to the release.
  void shiftDrag(ImVec2 from, ImVec2 to, bool ctrl = false) {
    app().input.shift = true;
    app().input.ctrl = ctrl;
    ui.drag(from, to, 4);
    // The keys go up only after the drag has released the button; the extra frame lets the
    // application see them up.
    app().input.shift = app().input.ctrl = false;
    ui.frame();
  }
  // The screen box around the emitter and the receiver, with a margin.
  std::pair<ImVec2, ImVec2> boxAroundEmitterAndReceiver() {
    const Source& e = app().document.project.primarySource;
    const Receiver& r = app().document.project.currentReceiver;
    // The emitter keeps its height in a separate field, while the receiver's is the z of its
    // position.
    const ImVec2 a = pixel(e.pos, e.height), b = pixel({r.position.x, r.position.y}, r.position.z);
    return {ImVec2(std::min(a.x, b.x) - 25, std::min(a.y, b.y) - 25),
            ImVec2(std::max(a.x, b.x) + 25, std::max(a.y, b.y) + 25)};
  }
  void selectEmitterAndReceiver() {
    // Clears the single selection as well, so that only the group written next is in effect.
    clearSelection(app().selection, app().selector);
    app().selection.multiSelection = {
        {ElementKind::emitter, app().document.project.primarySource.id},
        {ElementKind::receiver, app().document.project.currentReceiver.id}};
  }
  bool selected(const std::string& id) { return isSelected(app().selection, id); }
  // Presses at `from`, drags away and presses Escape before the release.
  void dragThenEscape(ImVec2 from) {
    ui.moveMouse(from);
    ui.press();
    ui.moveMouse(ImVec2(from.x + 60.0f, from.y + 20.0f));
    ui.moveMouse(ImVec2(from.x + 80.0f, from.y + 30.0f));
    // Confirms in the middle of the drag that the project really changed; without this, a drag
    // that never started would pass the later check for a restored position.
    EXPECT_NE(app().document.project.primarySource.pos, app().document.editBefore.primarySource.pos)
        << "it moved";
    ui.pressKey(kScancodeEscape);
    // The button comes up after Escape, and this late release must not apply the cancelled move
    // again.
    ui.release();
  }
};

TEST_F(GpuScenePicking, AClickPicksAWallOrTheEmitterAndAMoveDragMovesTheEmitter) {
  // A copy, because the drag changes the project's own emitter and the start position is still
  // needed afterwards.
  const Source emitter = app().document.project.primarySource;
  constexpr ImU32 kEmitterOutline = IM_COL32(102, 219, 176, 255);
  // None of this colour is drawn before the click, so finding it later shows that the selection
  // put it there.
  EXPECT_TRUE(ui.verticesOfColour(kEmitterOutline).empty());
  ui.click(pixel(emitter.pos, emitter.height));
  ui.frame();
  EXPECT_EQ(app().selection.selectedId, emitter.id);
  EXPECT_FALSE(ui.verticesOfColour(kEmitterOutline).empty()) << "the selection is outlined";
  ui.writeScreenshot("scene_picked_emitter");

  // The middle of the far wall w2 (x = 6), half way up; the camera looks from +x +y.
  clearSelection(app().selection, app().selector);
  ui.click(pixel({6.0f, 2.0f}, 1.2f));
  ui.frame();
  EXPECT_EQ(app().selection.selectedWall, 1);
  EXPECT_EQ(app().selection.selectedId, "w2");

  // Camera mode selects and orbits; Move objects drags the emitter on its height's plane.
  app().sceneView.moveObjectsMode = true;
  const std::size_t steps = app().document.undoStack.size();
  const PlanPoint to{emitter.pos.x + 1.0f, emitter.pos.y + 1.0f};
  // Both pixels are taken at the emitter's height, because the drag keeps to that plane. A target
  // pixel taken on the floor would lead to a different plan position.
  ui.drag(pixel(emitter.pos, emitter.height), pixel(to, emitter.height), 6);
  ui.frames(2);
  EXPECT_NEAR(app().document.project.primarySource.pos.x, to.x, 0.06f);
  EXPECT_NEAR(app().document.project.primarySource.pos.y, to.y, 0.06f);
  EXPECT_FLOAT_EQ(app().document.project.primarySource.height, emitter.height);
  // The drag makes several moves but leaves one undo step, so a single undo restores the start.
  EXPECT_EQ(app().document.undoStack.size(), steps + 1);
  undo(app());
  EXPECT_EQ(app().document.project.primarySource.pos, emitter.pos);
}

TEST_F(GpuScenePicking, EscapeDuringADragPutsTheEmitterBack) {
  app().sceneView.moveObjectsMode = true;
  const Source emitter = app().document.project.primarySource;
  dragThenEscape(pixel(emitter.pos, emitter.height));
  ui.frame();
  EXPECT_EQ(app().document.project.primarySource.pos, emitter.pos);
  // The cancelled drag must not leave an edit open either.
  EXPECT_FALSE(app().document.editPending);
}

TEST_F(GpuScenePicking, ShiftRectangleReplacesCtrlShiftAddsEscapeRestores) {
  const std::string emitter = app().document.project.primarySource.id;
  const std::string receiver = app().document.project.currentReceiver.id;
  const auto [lo, hi] = boxAroundEmitterAndReceiver();
  struct Case {
    const char* name;
    bool ctrl;
    bool escape;
    bool tiny;  // a Shift-click that does not move
    bool keepsW2, hasEmitter, hasReceiver;
  };
  const Case cases[] = {
      {"Shift replaces", false, false, false, false, true, true},
      {"Ctrl+Shift adds", true, false, false, true, true, true},
      {"Escape restores", false, true, false, true, false, false},
      {"Shift-click changes nothing", false, false, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearSelection(app().selection, app().selector);
    // Each case starts with "w2" selected, which the rectangle does not cover. Whether it is still
    // selected tells replacing from adding or restoring.
    app().selection.multiSelection = {{ElementKind::wall, "w2"}};
    const ImVec2 to = c.tiny ? ImVec2(lo.x + 1, lo.y + 1) : hi;
    // Written out step by step because shiftDrag releases the button itself and leaves no moment
    // for Escape in between.
    if (c.escape) {
      app().input.shift = true;
      ui.moveMouse(lo);
      ui.press();
      ui.moveMouse(hi);
      // Shows that the rectangle had begun, so that Escape has something to cancel.
      EXPECT_TRUE(app().sceneView.sceneRectSelection.active);
      ui.pressKey(kScancodeEscape);
      ui.release();
      app().input.shift = false;
      ui.frame();
    } else {
      shiftDrag(lo, to, c.ctrl);
    }
    EXPECT_FALSE(app().sceneView.sceneRectSelection.active);
    EXPECT_EQ(selected("w2"), c.keepsW2);
    EXPECT_EQ(selected(emitter), c.hasEmitter);
    EXPECT_EQ(selected(receiver), c.hasReceiver);
  }
}

TEST_F(GpuScenePicking, ARectangleOverTheWholeImageTakesWallsAndTheirOpenings) {
  const glm::vec2 min = app().sceneView.sceneViewportMin, size = app().sceneView.sceneViewportSize;
  // The inset of 2 pixels keeps both the press and the release inside the image.
  shiftDrag(ImVec2(min.x + 2, min.y + 2), ImVec2(min.x + size.x - 2, min.y + size.y - 2));
  for (const char* id : {"w1", "w2", "w3", "d1", "d2"}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(selected(id));
  }
  EXPECT_FALSE(selected("f1")) << "the furnishings layer is off";
}

TEST_F(GpuScenePicking, SelectionActionsPopupOnlyWithSeveralElements) {
  const ImVec2 empty(app().sceneView.sceneViewportMin.x + 30,
                     app().sceneView.sceneViewportMin.y + 60);
  app().selection.multiSelection = {
      {ElementKind::emitter, app().document.project.primarySource.id}};
  ui.click(empty, MouseButton::right);
  ui.frame();
  EXPECT_EQ(ui.findItem("Duplicate selection"), nullptr) << "one element: no popup";

  // The same right-click on the same spot now opens the popup, since two elements are selected.
  selectEmitterAndReceiver();
  const int32_t emitters = app().document.project.emitterCount();
  const int32_t receivers = app().document.project.receiverCount();
  ui.click(empty, MouseButton::right);
  ui.frame();
  ui.clickItem("Duplicate selection");
  ui.frame();
  EXPECT_EQ(app().document.project.emitterCount(), emitters + 1);
  EXPECT_EQ(app().document.project.receiverCount(), receivers + 1);
}

TEST_F(GpuScenePicking, AGroupDragMovesEveryElementByOneOffsetAndEscapeRestores) {
  app().sceneView.moveObjectsMode = true;
  const Project before = app().document.project;
  // Refers into the copy of the project, so the start position stays put while the document's
  // emitter moves.
  const Source& e = before.primarySource;
  const glm::vec3 r = before.currentReceiver.position;
  const PlanPoint to{e.pos.x + 1.0f, e.pos.y + 1.0f};
  const std::size_t steps = app().document.undoStack.size();

  selectEmitterAndReceiver();
  ui.drag(pixel(e.pos, e.height), pixel(to, e.height), 6);
  ui.frames(2);
  // The offset the emitter really moved by. The receiver is held to this value rather than to the
  // ideal 1.0, so a drag that lands a few centimetres off still has to move both alike.
  const PlanPoint moved = app().document.project.primarySource.pos - e.pos;
  EXPECT_NEAR(moved.x, 1.0f, 0.06f);
  EXPECT_NEAR(moved.y, 1.0f, 0.06f);
  EXPECT_FLOAT_EQ(app().document.project.currentReceiver.position.x - r.x, moved.x);
  EXPECT_FLOAT_EQ(app().document.project.currentReceiver.position.y - r.y, moved.y);
  EXPECT_EQ(app().document.undoStack.size(), steps + 1);
  // Returns both elements to their start, which keeps the pixel computed below on the emitter.
  undo(app());

  // Escape mid-drag puts the project back as it was.
  selectEmitterAndReceiver();
  const ImVec2 from = pixel(e.pos, e.height);
  dragThenEscape(from);
  EXPECT_EQ(app().document.project.primarySource.pos, e.pos);
  EXPECT_EQ(app().document.project.currentReceiver.position, r);

  // A group with a wall is moved in the plan only.
  app().selection.multiSelection = {{ElementKind::emitter, e.id}, {ElementKind::wall, "w2"}};
  // The wall blocks the whole group: the status line explains why, and the emitter does not move
  // either.
  ui.drag(from, ImVec2(from.x + 60, from.y), 4);
  EXPECT_EQ(app().mainWindow.status, "Move selected walls in the 2D plan.");
  EXPECT_EQ(app().document.project.primarySource.pos, e.pos);
}

TEST_F(GpuScenePicking, LabelsArePickedFirstAndNotesDimensionsAndOpeningsDrag) {
  app().sceneView.moveObjectsMode = true;
  PlanNote note;
  note.id = "n1";
  note.text = "Hall";
  note.pos = {6.0f, 2.0f};  // on wall w2: the label beats the wall
  PlanDimension dimension;
  dimension.id = "m1";
  dimension.a = {1.0f, 3.0f};
  dimension.b = {3.0f, 3.0f};
  app().document.project.notes = {note};
  app().document.project.dimensions = {dimension};
  // Closed, so that the door is dragged at its place in the wall and not on a swung-out leaf.
  app().document.project.openings[0].open = false;
  discardEdit(app().document);
  ui.frame();

  // Aims a few pixels right of and below the anchor point, on the label itself. A drag uses the
  // same shift at both ends, so it hardly affects the distance moved.
  const auto labelPixel = [&](PlanPoint p) {
    const ImVec2 at = pixel(p, 0.04f);
    return ImVec2(at.x + 5, at.y + 5);
  };
  ui.click(labelPixel(note.pos));
  ui.frame();
  EXPECT_EQ(app().selection.selectedNote, 0);

  // Each drags by about one metre along +x; the opening's centre stays within its wall.
  const Wall& w1 = app().document.project.walls[0];
  const Opening& d1 = app().document.project.openings[0];
  // An opening's centre is a fraction of its wall, and w1 is 6 m long. This is half the opening's
  // width as such a fraction: a width of 0.9 would give 0.075.
  const float half = d1.width / (2.0f * 6.0f);
  ui.drag(labelPixel(note.pos), labelPixel({note.pos.x - 1.0f, note.pos.y}), 6);
  EXPECT_NEAR(app().document.project.notes[0].pos.x, 5.0f, 0.06f);
  EXPECT_NEAR(app().document.project.notes[0].pos.y, 2.0f, 0.06f);

  // The middle of the dimension from x = 1 to 3, where its label sits. Dragging it to x = 3 moves
  // both ends by one, to 2 and 4, and keeps the length at 2.
  const PlanPoint mid{2.0f, 3.0f};
  ui.drag(labelPixel(mid), labelPixel({3.0f, 3.0f}), 6);
  EXPECT_NEAR(app().document.project.dimensions[0].a.x, 2.0f, 0.06f);
  EXPECT_NEAR(app().document.project.dimensions[0].b.x, 4.0f, 0.06f);
  EXPECT_FLOAT_EQ(
      app().document.project.dimensions[0].b.x - app().document.project.dimensions[0].a.x, 2.0f);

  const PlanPoint centre = w1.a + (w1.b - w1.a) * d1.center;
  // The target at x = -3 lies beyond the wall's start, so the centre stops half a width from it,
  // with the opening's edge flush with the wall's end.
  ui.drag(pixel(centre, 1.0f), pixel({-3.0f, 0.0f}, 1.0f), 6);
  EXPECT_EQ(app().selection.selectedOpening, 0);
  EXPECT_NEAR(app().document.project.openings[0].center, half, 1e-4f);
}

TEST_F(GpuScenePicking, TheOpenDoorIsPickedOnItsLeafAndTheWallBesideTheOpening) {
  const Wall& w1 = app().document.project.walls[0];
  const Opening& d1 = app().document.project.openings[0];
  // The rest of the test needs a door that stands open; a closed door or a window would have no
  // leaf to click beside the wall.
  ASSERT_TRUE(d1.open && !d1.window);
  const DoorLeaf leaf = openingLeaf(w1, d1, 0.0f);
  // Clicks half way between hinge and tip, 1 m up, on the leaf that has swung out of the wall.
  ui.click(pixel((leaf.hinge + leaf.tip) * 0.5f, 1.0f));
  ui.frame();
  EXPECT_EQ(app().selection.selectedId, "d1");
  EXPECT_FALSE(ui.verticesOfColour(IM_COL32(100, 235, 200, 255)).empty()) << "outlined";

  // Through the doorway the wall is not picked; just beside it, it is.
  clearSelection(app().selection, app().selector);
  const float along = d1.center * 6.0f;
  // The click goes through the gap and may pick something behind it, so only "w1" is ruled out.
  ui.click(pixel({along, 0.0f}, 1.0f));
  ui.frame();
  EXPECT_NE(app().selection.selectedId, "w1");
  // A tenth of a metre past the opening's edge, where the wall is solid again.
  ui.click(pixel({along + d1.width / 2.0f + 0.1f, 0.0f}, 1.0f));
  ui.frame();
  EXPECT_EQ(app().selection.selectedId, "w1");
}

TEST_F(GpuScenePicking, LoweredWallsArePickedOnlyBelowTheirLoweredTop) {
  struct Case {
    const char* name;
    bool cutaway;
    float height;
    bool picksW2;
  };
  const Case cases[] = {
      {"standing wall high up", false, 1.8f, true},
      {"all walls lowered, high up", true, 1.8f, false},
      {"all walls lowered, low down", true, 0.3f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app().viewSettings.cutaway = c.cutaway;
    // Lets the view take up the new wall height before the click.
    ui.frames(2);
    // The case before may have left "w2" selected, which would hide a click that picks nothing.
    clearSelection(app().selection, app().selector);
    ui.click(pixel({6.0f, 2.0f}, c.height));
    ui.frame();
    // The plan point is the same in all cases and only the height differs: the lowered top lies
    // between 0.3 and 1.8, so the higher click passes over the wall.
    EXPECT_EQ(app().selection.selectedId == "w2", c.picksW2);
  }
}

TEST_F(GpuScenePicking, ACatalogueObjectIsPreviewedAndPlacedOnTheFloor) {
  constexpr ImU32 kPreview = IM_COL32(75, 225, 195, 220);
  const std::size_t objects = app().document.project.furniture.size();
  app().plan.armedObjectKind = 1;
  // Hovering alone must show the preview; the object is added only by the click that follows.
  ui.moveMouse(pixel({3.0f, 2.0f}, 0.0f));
  ui.frame();
  EXPECT_FALSE(ui.verticesOfColour(kPreview).empty());
  ui.click(pixel({3.0f, 2.0f}, 0.0f));
  ui.frame();
  ASSERT_EQ(app().document.project.furniture.size(), objects + 1);
  const FurnitureObject& placed = app().document.project.furniture.back();
  // An object's position is its corner, so half its size is added to get the centre that should
  // lie under the pointer.
  const PlanPoint centre = placed.pos + placed.size * 0.5f;
  EXPECT_NEAR(centre.x, 3.0f, 0.3f);
  EXPECT_NEAR(centre.y, 2.0f, 0.3f);
}

TEST_F(GpuScenePicking, PivotRingsWhileRevealingTheInterior) {
  // The alpha matters: the outline of a picked door has the same red, green and blue but is
  // opaque, and vertices are matched by the full colour.
  constexpr ImU32 kEmitterRing = IM_COL32(100, 235, 200, 210);
  constexpr ImU32 kReceiverRing = IM_COL32(250, 191, 99, 210);
  EXPECT_TRUE(ui.verticesOfColour(kEmitterRing).empty());
  app().viewSettings.revealInterior = true;
  ui.frames(2);
  EXPECT_FALSE(ui.verticesOfColour(kEmitterRing).empty());
  EXPECT_FALSE(ui.verticesOfColour(kReceiverRing).empty());
}

}  // namespace
}  // namespace pelk::testing
