// Frames 2700 to 2753 of the scene-editing chapter: furniture, emitter, receiver, a door, a window,
// a note and a dimension dragged in the 3D view, each one undo step; the six appliance kinds;
// a camera-mode orbit that edits nothing; a rotated box resized along its own x on the plan; and
// a 3D drag cancelled with Escape.
#include <fmt/format.h>
#include <glm/geometric.hpp>

#include <cmath>

#include "app/app.hpp"
#include "app/app_coverage.hpp"
#include "app/app_selection.hpp"
#include "app/app_undo.hpp"
#include "app/app_workspace.hpp"
#include "app/edit_commands.hpp"
#include "app/plan_editing.hpp"
#include "app/scene_selector_state.hpp"
#include "app/scene_view_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "files/builtin_projects.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "model/furniture_geometry.hpp"
#include "model/identifiers.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "render/renderer.hpp"
#include "validation/failure_capture.hpp"
#include "validation/fixture_project.hpp"
#include "validation/multi_selection_run.hpp"
#include "validation/scene_edit_chapters.hpp"
#include "validation/simulated_input.hpp"

namespace pelk {
namespace {

constexpr float kLabelHeight = 0.04f;  // notes and dimensions are picked by their floor labels
// Added after projection, in screen units, so the shift from the anchor point to the label stays
// the same at any camera distance.
const glm::vec2 kLabelOffset{15.0f, 5.0f};

// Emitters and receivers are not touched; setUp moves those to known places instead.
void clearElements(Project& p) {
  p.walls.clear();
  p.openings.clear();
  p.furniture.clear();
  p.notes.clear();
  p.dimensions.clear();
}

void setUp(App& app) {
  resetProject(app, apartmentSample(), false);
  Project& p = app.document.project;
  clearElements(p);
  // Corner (3, 3) and size 1 x 0.7 put the centre at (3.5, 3.35), the point that dragTarget
  // presses. The odd yaw of 37 degrees is compared exactly after the drag, to show that a move
  // leaves the rotation alone.
  FurnitureObject fridge = sceneBox("Fridge", {3.0f, 3.0f}, {1.0f, 0.7f}, 1.8f);
  fridge.appearance = 7;
  fridge.yaw = 37.0f;
  p.furniture.push_back(fridge);
  p.primarySource.pos = {1.0f, 1.0f};
  p.currentReceiver.position.x = 7.0f;
  p.currentReceiver.position.y = 4.0f;
  p.grid = 0.1f;
  app.mainWindow.viewMode = ViewMode::scene;
  app.viewSettings.clean = app.viewSettings.cutaway = app.viewSettings.visible = false;
  aimSceneCamera(app, 12.0f);
  refreshScene(app);
  app.mainWindow.activityChooserOpen = false;
  // With this mode on, the drags up to 2731 move elements; orbitWithoutEditing turns it off to
  // test the opposite.
  app.sceneView.moveObjectsMode = true;
}

// Puts the door's centre at x = 5 on the 10 m wall, where the press at 2715 aims. The elements go
// straight into the project without an edit command, hence the refresh at the end.
void addWallAndDoor(App& app) {
  Project& p = app.document.project;
  const Wall wall = fixtureWall(newUuid(), {0.0f, 5.0f}, {10.0f, 5.0f}, 0.18f, 2.5f);
  p.walls.push_back(wall);
  Opening door = fixtureOpening(newUuid(), wall, 0.5f, 1.2f, 2.1f, false);
  door.open = false;
  p.openings.push_back(door);
  refreshScene(app);
}

void addAppliances(App& app) {
  Project& p = app.document.project;
  clearElements(p);
  // Three columns 2 m apart and two rows 2.5 m apart: k = 10 lands at (0, 2.5) with a yaw of 30
  // degrees. The footprint's diagonal is about 1.42 m, so the boxes stay clear of each other at
  // any yaw. The orbit check relies on the first two standing at (0, 0) and (2, 0).
  for (int k = 7; k <= 12; ++k) {
    FurnitureObject o = sceneBox(fmt::format("Appliance {}", k),
                                 {float((k - 7) % 3) * 2.0f, float((k - 7) / 3) * 2.5f},
                                 {1.1f, 0.9f}, 1.5f);
    o.appearance = k;
    o.yaw = float(k - 7) * 10.0f;
    p.furniture.push_back(o);
  }
  refreshScene(app);
}

// Built afresh on each call, so frame 2745 can compare the resized box with an untouched one. The
// two differ in id, so compare their geometry alone.
FurnitureObject rotatedBox() {
  FurnitureObject box = sceneBox("Rotated box", {3.0f, 3.0f}, {2.0f, 1.0f}, 1.0f);
  box.yaw = 45.0f;
  return box;
}

const FurnitureObject& box(App& app) { return app.document.project.furniture.at(0); }

// pos is the corner of the unrotated footprint, not its middle.
PlanPoint footprintCentre(const FurnitureObject& o) { return o.pos + o.size * 0.5f; }

// The press point of each drag in the 3D view; the table's moves follow in `dragMove`.
glm::vec2 dragTarget(App& app, std::int32_t press) {
  const Project& p = app.document.project;
  switch (press) {
    case 2702: return worldToScreen(app, {3.5f, 3.35f}, 0.9f);
    case 2706: return worldToScreen(app, p.primarySource.pos, p.primarySource.height);
    case 2710:
      return worldToScreen(app, {p.currentReceiver.position.x, p.currentReceiver.position.y},
                           p.currentReceiver.position.z);
    case 2715: return worldToScreen(app, {5.0f, 5.0f}, 1.0f);
    // The former door is now a window from 0.7 to 1.8 m, so the press is at 1.1 m to land inside
    // it.
    case 2720: return worldToScreen(app, {5.0f, 5.0f}, 1.1f);
    case 2724: return worldToScreen(app, {2.0f, 2.0f}, kLabelHeight) + kLabelOffset;
    // Middle of the dimension from (5, 1) to (7, 1), shifted by its offset of 0.35 in y: (6,
    // 1.35).
    default: return worldToScreen(app, {6.0f, 1.35f}, kLabelHeight) + kLabelOffset;
  }
}

// Cursor shifts in screen units, not metres, so the checks ask for a least distance moved instead
// of an exact place. The window goes left where the door went right.
glm::vec2 dragMove(std::int32_t press) {
  switch (press) {
    case 2702: return {65.0f, 15.0f};
    case 2706: return {45.0f, 10.0f};
    case 2710: return {35.0f, -20.0f};
    case 2715: return {45.0f, 0.0f};
    case 2720: return {-45.0f, 0.0f};
    default: return {40.0f, 10.0f};
  }
}

void checkFurnitureDrag(App& app, std::int32_t frame) {
  const FurnitureObject& fridge = app.document.project.furniture.at(0);
  dumpUiFailure(
      app, frame,
      app.selection.selectedFurniture == 0 && planDistance(fridge.pos, {3.0f, 3.0f}) > 0.15f,
      "3D furniture picking/drag failed");
  dumpUiFailure(app, frame, app.document.undoStack.size() == 1 && fridge.yaw == 37.0f,
                "3D furniture drag must be one undo operation and preserve rotation");
  // The box is fetched again after the undo instead of through the reference taken above, since an
  // undo may rebuild the furniture list. The redo leaves the fridge in its moved place for the
  // drags that follow.
  undo(app);
  dumpUiFailure(app, frame,
                planDistance(app.document.project.furniture.at(0).pos, {3.0f, 3.0f}) <= 0.001f,
                "3D move undo failed");
  redo(app);
}

// On this 10 m wall the limit of 0.005 stands for 5 cm of travel.
void checkOpeningSlid(App& app, std::int32_t frame, const char* message) {
  const Opening& o = app.document.project.openings.at(0);
  dumpUiFailure(app, frame, app.selection.selectedOpening == 0 && std::fabs(o.center - 0.5f) > 0.005f,
                message);
}

// The check of the drag pressed at `press`, and what the table does after it.
void checkDrag(App& app, std::int32_t frame, std::int32_t press) {
  // Besides checking, most cases add or change the element that the next drag will grab, so the
  // presses cannot be reordered on their own.
  Project& p = app.document.project;
  switch (press) {
    case 2702: checkFurnitureDrag(app, frame); break;
    case 2706:
      dumpUiFailure(app, frame, planDistance(p.primarySource.pos, {1.0f, 1.0f}) > 0.1f,
                    "3D emitter move failed");
      break;
    case 2710:
      dumpUiFailure(app, frame,
                    planDistance({p.currentReceiver.position.x, p.currentReceiver.position.y},
                                 {7.0f, 4.0f}) > 0.1f,
                    "3D receiver move failed");
      addWallAndDoor(app);
      break;
    case 2715: {
      checkOpeningSlid(app, frame, "3D door move along host wall failed");
      // The same opening is turned into a window and put back at 0.5, so the next slide is again
      // measured from the middle of the wall.
      Opening& o = p.openings.at(0);
      o.window = true;
      o.bottom = 0.7f;
      o.height = 1.1f;
      o.center = 0.5f;
      break;
    }
    case 2720: {
      checkOpeningSlid(app, frame, "3D window move failed");
      PlanNote note;
      note.id = newUuid();
      note.text = "Move note";
      note.pos = {2.0f, 2.0f};
      p.notes.push_back(note);
      break;
    }
    case 2724: {
      dumpUiFailure(app, frame, planDistance(p.notes.at(0).pos, {2.0f, 2.0f}) > 0.1f,
                    "3D note move failed");
      PlanDimension d;
      d.id = newUuid();
      d.a = {5.0f, 1.0f};
      d.b = {7.0f, 1.0f};
      d.offset = 0.35f;
      p.dimensions.push_back(d);
      break;
    }
    default: {
      const PlanDimension& d = p.dimensions.at(0);
      // The first end must have moved while the length stays 2 m. That tells a shift of the whole
      // dimension from a drag of one end, which would change the length.
      dumpUiFailure(app, frame,
                    planDistance(d.a, {5.0f, 1.0f}) > 0.1f &&
                        std::fabs(planDistance(d.a, d.b) - 2.0f) <= 0.001f,
                    "3D dimension translation failed");
      captureValidationImage(app, "scene-editing.bmp");
      addAppliances(app);
      break;
    }
  }
}

// Each drag fills four frames, so entries must lie at least four apart or their steps would
// overlap. The gaps of five after 2710 and 2715 leave a spare frame once the door or the window
// has been put in place.
constexpr std::int32_t kDragPresses[] = {2702, 2706, 2710, 2715, 2720, 2724, 2728};

void sceneDrags(App& app, std::int32_t frame) {
  for (const std::int32_t press : kDragPresses) {
    // Frame 2717 is step 2, the release, of the drag pressed at 2715; for 2710 it would be step 7
    // and is passed over. Steps 0 to 2 drive the mouse and step 3 checks the result.
    const std::int32_t step = frame - press;
    if (step < 0 || step > 3) continue;
    if (press == 2728 && step == 3) app.input.alt = false;
    // The target is worked out just for the press, the one step that uses it.
    if (step < 3)
      dragStep(app, step, step == 0 ? dragTarget(app, press) : glm::vec2(0.0f), dragMove(press));
    else
      checkDrag(app, frame, press);
  }
}

void orbitWithoutEditing(App& app, std::int32_t frame) {
  const Project& p = app.document.project;
  switch (frame) {
    case 2733: captureValidationImage(app, "new-appearances.bmp"); break;
    // Starts from a known yaw of -1 and empty undo and redo stacks, so that turning the view and
    // creating an edit can be told apart later.
    case 2735:
      app.sceneView.moveObjectsMode = false;
      app.renderer.camera.yaw = -1.0f;
      app.renderer.camera.pitch = 0.8f;
      app.document.undoStack.clear();
      app.document.redoStack.clear();
      selectElements(app, {{ElementKind::furniture, p.furniture.at(0).id},
                           {ElementKind::furniture, p.furniture.at(1).id}});
      break;
    case 2736:
    // The press lands on a selected appliance on purpose: in camera mode even that must turn the
    // view and leave the appliance where it is.
    case 2737:
    case 2738:
      dragStep(app, frame - 2736, worldToScreen(app, footprintCentre(p.furniture.at(0)), 0.8f),
               {40.0f, 0.0f});
      break;
    case 2739:
      // The drag to the right must raise the yaw from -1 by more than 0.1, so a turn the wrong way
      // fails as well.
      dumpUiFailure(app, frame, app.renderer.camera.yaw > -0.9f,
                    "Rightward orbit drag must turn the scene with the pointer");
      dumpUiFailure(app, frame,
                    planDistance(p.furniture.at(0).pos, {0.0f, 0.0f}) <= 0.001f &&
                        planDistance(p.furniture.at(1).pos, {2.0f, 0.0f}) <= 0.001f &&
                        app.selection.multiSelection.size() == 2 && app.document.undoStack.empty() &&
                        !app.document.editPending,
                    "Orbiting changed furniture or created an edit");
      break;
    default: break;
  }
}

void rotatedResizeAndEscape(App& app, std::int32_t frame) {
  switch (frame) {
    case 2740:
      resetProject(app, apartmentSample(), false);
      app.document.project.furniture = {rotatedBox()};
      select(app, ElementKind::furniture, 0, box(app).id);
      app.plan.tool = kToolSelect;
      app.mainWindow.viewMode = ViewMode::plan;
      app.viewSettings.clean = app.viewSettings.legend = false;
      app.plan.showRoomLabels = false;
      app.selector.sceneSelectorOpen = false;
      refreshScene(app);
      break;
    case 2742:
      // In the box's own axes the right edge runs from (5, 3) to (5, 4), so (5, 3.5) is its
      // middle; toWorld turns that point by the 45 degrees of yaw.
      app.input.alt = true;
      pressMouseAt(app, planToScreen(app, toWorld(box(app), {5.0f, 3.5f})));
      break;
    // One metre further along the local x axis. The box must still have its first size when this
    // is worked out, because toWorld depends on the box as it stands.
    case 2743: simulatedCursor = planToScreen(app, toWorld(box(app), {6.0f, 3.5f})); break;
    case 2744:
      releaseMouse(app);
      app.input.alt = false;
      break;
    case 2745: {
      const FurnitureObject& b = box(app);
      dumpUiFailure(app, frame,
                    std::fabs(b.size.x - 3.0f) <= 0.02f && std::fabs(b.size.y - 1.0f) <= 0.01f,
                    "Rotated obstacle resize must follow local X");
      // The box grows by 1 m about a fixed left edge, so its centre shifts by half a metre along
      // the turned axis. The raw pos therefore cannot be compared; the middle of the left edge is
      // taken to world coordinates for both boxes instead.
      const PlanPoint leftEdge = toWorld(b, {b.pos.x, b.pos.y + 0.5f});
      const PlanPoint unchanged = toWorld(rotatedBox(), {3.0f, 3.5f});
      dumpUiFailure(app, frame, planDistance(leftEdge, unchanged) <= 0.02f,
                    "Rotated resize moved the opposite edge");
      // With the walls gone, none can stand between the camera and the box when it is pressed at
      // 2749.
      app.document.project.walls.clear();
      app.document.project.openings.clear();
      app.mainWindow.viewMode = ViewMode::scene;
      refreshScene(app);
      break;
    }
    case 2749:
      app.input.alt = true;
      pressMouseAt(app, worldToScreen(app, footprintCentre(box(app)), 0.8f));
      break;
    case 2750: simulatedCursor += glm::vec2(40.0f, 0.0f); break;
    // Escape goes down while the mouse button is still held, so the drag is cancelled before the
    // release at 2752 could complete it.
    case 2751: setKey(app.input, kScancodeEscape, true); break;
    case 2752:
      app.input.alt = false;
      releaseMouse(app);
      setKey(app.input, kScancodeEscape, false);
      break;
    case 2753:
      // A kind of -1 means that no drag is running. The single undo entry expected below is the
      // resize from 2742 to 2744; a second would come from the cancelled drag.
      dumpUiFailure(app, frame, app.sceneView.sceneDrag.kind == -1 && !app.document.editPending,
                    "Escape did not cancel 3D drag");
      dumpUiFailure(app, frame, app.document.undoStack.size() == 1,
                    "Cancelled 3D drag created an undo entry");
      break;
    default: break;
  }
}

}  // namespace

// Shared by the chapters: `at` matters in step 0 and `move` in step 1, and other steps do nothing.
// The move is relative, so the cursor must not be changed between those two calls.
void dragStep(App& app, std::int32_t step, glm::vec2 at, glm::vec2 move) {
  if (step == 0) pressMouseAt(app, at);
  if (step == 1) simulatedCursor += move;
  if (step == 2) releaseMouse(app);
}

// The yaw of -1 is the reference for the orbit checks, which compare with -0.9 or with -1 itself;
// change them together.
void aimSceneCamera(App& app, float distance) {
  app.renderer.camera.yaw = -1.0f;
  app.renderer.camera.pitch = 0.8f;
  app.renderer.camera.distance = distance;
  app.renderer.camera.pan = {0.0f, 0.0f, 0.0f};
}

// Call this after writing into the project directly, since the plan geometry is kept apart from
// the project and would otherwise still describe the old elements.
void refreshScene(App& app) {
  refreshPlanGeometry(app.document.planGeometry, app.document.project);
  updateField(app);
}

float planDistance(PlanPoint a, PlanPoint b) { return glm::distance(a, b); }

// `corner` is the corner before any rotation. A new id is made on each call, so boxes with equal
// names remain separate elements; yaw and appearance are left to the caller.
FurnitureObject sceneBox(std::string name, PlanPoint corner, glm::vec2 size, float height) {
  FurnitureObject o;
  o.id = newUuid();
  o.name = std::move(name);
  o.pos = corner;
  o.size = size;
  o.height = height;
  o.epsilon = 2.0f;
  o.sigma = 0.008f;
  o.fieldEnabled = true;
  return o;
}

// The last range is open at the top, but frames after 2753 match no case there and do nothing.
void driveSceneEditDrags(App& app, std::int32_t frame) {
  if (frame == 2700) setUp(app);
  if (frame >= 2702 && frame <= 2731) sceneDrags(app, frame);
  if (frame >= 2733 && frame <= 2739) orbitWithoutEditing(app, frame);
  if (frame >= 2740) rotatedResizeAndEscape(app, frame);
}

}  // namespace pelk
