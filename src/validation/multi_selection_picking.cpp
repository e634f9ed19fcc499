// Frames 84 to 128: picking a wall and the receiver in 3D, the Shift rectangle over the scene
// (forward, reverse and additive, cancelled with Escape, blind to a hidden layer), plain drags
// still orbiting and panning, and the rectangle in the split view's smaller viewport.
#include <glm/common.hpp>
#include <glm/vec3.hpp>

#include <cfloat>

#include "app/app.hpp"
#include "app/scene_selector_state.hpp"
#include "app/scene_view_state.hpp"
#include "app/selection_state.hpp"
#include "app/view_mode.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "model/furniture_geometry.hpp"
#include "render/renderer.hpp"
#include "validation/camera_navigation.hpp"
#include "validation/multi_selection_run.hpp"
#include "validation/simulated_input.hpp"

namespace pelk {
namespace {

// Plays mouse and keyboard input into the 3D view, one step per frame: press, move and release
// fall in separate frames, and the result is checked in a later one. The rectangle corners and the
// remembered camera live in one shared state, so later cases can repeat a drag or compare with an
// earlier view. Each stage builds on the selection and view mode the previous one left, so the
// frames cannot be reordered freely. The fixture's project must stay unchanged throughout.
constexpr float kRectangleMargin = 6.0f;  // px around the projected furniture

// The corners stay usable as long as neither the camera nor the viewport changes, which is why
// several drags share them. The target holds the camera's pan from before the right drag.
struct PickingState {
  glm::vec2 min{0.0f, 0.0f};
  glm::vec2 max{0.0f, 0.0f};
  float yaw = 0.0f;
  float pitch = 0.0f;
  glm::vec3 target{0.0f, 0.0f, 0.0f};
};
PickingState state;

// The screen rectangle around every solid corner of the fixture's furniture, with a margin.
void furnitureScreenBounds(App& app) {
  // Starting from an inverted rectangle lets the first projected point set both corners.
  state.min = glm::vec2(FLT_MAX);
  state.max = glm::vec2(-FLT_MAX);
  for (const FurnitureObject& object : groupFixture().furniture)
    for (const PlanPoint corner : footprint(object))
      for (const float height : {0.0f, object.height}) {
        // A plan corner (x, y) becomes the world point (x, height, y), taken once at the floor and
        // once at the object's top. A point projected to x = 300 widens the rectangle to at least
        // 294 and 306.
        const glm::vec2 p = sceneScreenPoint(app, {corner.x, height, corner.y});
        state.min = glm::min(state.min, p - kRectangleMargin);
        state.max = glm::max(state.max, p + kRectangleMargin);
      }
}

void rememberOrientation(App& app) {
  state.yaw = app.renderer.camera.yaw;
  state.pitch = app.renderer.camera.pitch;
}

// Compares exactly, without tolerance: a camera nothing has touched keeps the very same values, so
// even a slight orbit shows.
bool orientationKept(App& app) {
  return app.renderer.camera.yaw == state.yaw && app.renderer.camera.pitch == state.pitch;
}

void resetOrientation(App& app) {
  app.renderer.camera.yaw = 0.8f;
  app.renderer.camera.pitch = 0.7f;
}

const std::string& wallId() { return groupFixture().walls.at(0).id; }
const std::string& receiverId() { return groupFixture().currentReceiver.id; }
bool bothDesks(App& app) {
  return isSelected(app.selection, deskAId()) && isSelected(app.selection, deskBId());
}

void pressScreen(App& app, glm::vec2 p) { pressMouseAt(app, p); }
void setModifiers(App& app, bool ctrl, bool shift) {
  app.input.ctrl = ctrl;
  app.input.shift = shift;
}

// Offsets count from the viewport's corner, so the drags start inside the 3D view wherever the
// layout places it.
glm::vec2 viewportPoint(App& app, glm::vec2 offset) {
  return app.sceneView.sceneViewportMin + offset;
}

// The wall reaches into the rectangle without being enclosed, so it must stay out of the
// selection. At the end the receiver alone is selected, which gives the additive drag something to
// preserve.
void checkRectangle(const MultiSelectionRun& run) {
  App& app = run.app;
  dumpMultiSelectFailure(run, bothDesks(app), "3D rectangle missed enclosed furniture");
  dumpMultiSelectFailure(run, !isSelected(app.selection, wallId()),
                         "3D rectangle selected a partly enclosed wall");
  dumpMultiSelectFailure(run, orientationKept(app), "Rectangle drag orbited camera");
  dumpMultiSelectFailure(run, currentJson(app) == fixtureJson(),
                         "Rectangle selection changed project");
  selectElements(app, {{ElementKind::receiver, receiverId()}});
}

}  // namespace

void scenePickingSegment(const MultiSelectionRun& run) {
  App& app = run.app;
  // Read before the switch, so it is the count at the start of the frame, the outcome of input
  // from earlier frames.
  const std::size_t selected = app.selection.multiSelection.size();
  const Receiver& receiver = groupFixture().currentReceiver;
  switch (run.frame) {
    case 84:
      clearSelection(app.selection, app.selector);
      resetOrientation(app);
      break;
    case 86:
      app.input.ctrl = true;
      pressScreen(app, worldToScreen(app, {1.0f, 0.0f}, 1.4f));
      break;
    case 87:
    // Ends both Ctrl-clicks, the one on the wall and the one on the receiver.
    case 90:
      app.input.ctrl = false;
      releaseMouse(app);
      break;
    case 88:
      dumpMultiSelectFailure(run, selected == 1 && isSelected(app.selection, wallId()),
                             "3D wall picking failed");
      break;
    case 89:
      app.input.ctrl = true;
      // The receiver keeps its height in z, which is passed separately from its plan position.
      pressScreen(app, worldToScreen(app, {receiver.position.x, receiver.position.y},
                                     receiver.position.z));
      break;
    case 91:
      // A count of two means the second Ctrl-click kept the wall and added the receiver.
      dumpMultiSelectFailure(run, selected == 2 && isSelected(app.selection, receiverId()),
                             "Mixed 3D selection failed");
      dumpMultiSelectFailure(run, currentJson(app) == fixtureJson(),
                             "3D selection changed simulation inputs");
      break;
    case 92:
      clearSelection(app.selection, app.selector);
      // The 3D view now fills the window, so the corners are projected two frames later, once it
      // has been drawn at its new size.
      app.mainWindow.viewMode = ViewMode::scene;
      resetOrientation(app);
      rememberOrientation(app);
      break;
    case 94:
    case 125:
      // Projected afresh in frame 94 for the full view and in frame 125 for the split view, whose
      // viewport is smaller. The drags at 104 and 110 reuse the first result.
      furnitureScreenBounds(app);
      app.input.shift = true;
      pressScreen(app, state.min);
      break;
    case 104:
    case 110:
      app.input.shift = true;
      pressScreen(app, state.min);
      break;
    case 95:
    case 105:
    case 111:
    // Only the cursor moves here; the button stays down from the frame before, which makes this a
    // drag to the opposite corner.
    case 126: simulatedCursor = state.max; break;
    case 96:
    case 112:
    case 127:
      // Shift is still down when the release is issued and is cleared only afterwards.
      releaseMouse(app);
      app.input.shift = false;
      break;
    case 97: checkRectangle(run); break;
    case 100:
      // Runs from the lower right corner to the upper left with Ctrl and Shift held. The receiver
      // must stay selected while both desks are added.
      setModifiers(app, true, true);
      pressScreen(app, state.max);
      break;
    case 101: simulatedCursor = state.min; break;
    case 102:
      releaseMouse(app);
      setModifiers(app, false, false);
      break;
    case 103:
      dumpMultiSelectFailure(run, isSelected(app.selection, receiverId()) && bothDesks(app),
                             "Additive reverse rectangle lost selection");
      break;
    case 106:
      captureValidationImage(app, "rectangle-3d.bmp");
      // Escape arrives while the button is still down, so it has to end a rectangle in progress.
      // The release follows in the next frame.
      setKey(app.input, kScancodeEscape, true);
      break;
    case 107:
      releaseMouse(app);
      setKey(app.input, kScancodeEscape, false);
      app.input.shift = false;
      break;
    case 108:
      // The selection must be the one from before this drag, receiver included, and not just what
      // the rectangle enclosed.
      dumpMultiSelectFailure(run,
                             !app.sceneView.sceneRectSelection.active &&
                                 isSelected(app.selection, receiverId()) &&
                                 isSelected(app.selection, deskAId()),
                             "Escape failed to restore rectangle selection");
      // The layer is hidden and the selection emptied before the same rectangle is drawn again.
      // Desks left over from the last drag would otherwise be mistaken for a hit.
      app.plan.showFurniture = false;
      clearSelection(app.selection, app.selector);
      break;
    case 113:
      dumpMultiSelectFailure(
          run, !isSelected(app.selection, deskAId()) && !isSelected(app.selection, deskBId()),
          "Rectangle selected hidden furniture");
      app.plan.showFurniture = true;
      // The new reference for the plain drag, which this time must change the orientation.
      rememberOrientation(app);
      break;
    // Without modifiers, the drag goes from (25, 25) to (65, 50) in the viewport, 40 px across and
    // 25 px down.
    case 114: pressScreen(app, viewportPoint(app, {25.0f, 25.0f})); break;
    case 115:
    case 119: simulatedCursor = viewportPoint(app, {65.0f, 50.0f}); break;
    case 116: releaseMouse(app); break;
    case 117:
      dumpMultiSelectFailure(run, !orientationKept(app), "Ordinary empty drag no longer orbits");
      // Stored after the orbit has finished, so a difference in frame 121 belongs to the right
      // drag.
      state.target = app.renderer.camera.pan;
      break;
    case 118:
      simulatedCursor = viewportPoint(app, {25.0f, 25.0f});
      setMouseButton(app.input, MouseButton::right, true);
      break;
    case 120: setMouseButton(app.input, MouseButton::right, false); break;
    case 121:
      dumpMultiSelectFailure(run, app.renderer.camera.pan != state.target,
                             "Right drag no longer pans");
      // Undoes the pan and the orbit so that the furniture is back in view for the split-view
      // rectangle. The corners are projected four frames later.
      app.renderer.camera.pan = {0.0f, 0.0f, 0.0f};
      resetOrientation(app);
      app.mainWindow.viewMode = ViewMode::split;
      clearSelection(app.selection, app.selector);
      break;
    case 128:
      dumpMultiSelectFailure(run, bothDesks(app), "Split-view rectangle selection failed");
      writeMultiSelectLine(
          "PASS: 3D rectangle selection, reverse/additive drag, cancellation, hidden-layer "
          "exclusion, unchanged orbit/pan, split-view synchronization.\n",
          false);
      break;
    default: break;
  }
}

}  // namespace pelk
