// Frames 2806 to 2843 of the scene-editing chapter: the hinge and swing switches of a door are
// independent undo steps in English and French and survive the file text; each of the four
// orientations is picked in 3D at 70 % of its leaf and framed with the leaf; a duplicate keeps the
// orientation, and the reversed door slides along its wall in 3D.
#include <fmt/format.h>

#include <cmath>

#include "app/app.hpp"
#include "app/app_selection.hpp"
#include "app/app_selection_edit.hpp"
#include "app/app_undo.hpp"
#include "app/app_workspace.hpp"
#include "app/edit_commands.hpp"
#include "app/inspector_state.hpp"
#include "app/scene_selector_state.hpp"
#include "app/scene_view_state.hpp"
#include "app/selection_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "files/project_json.hpp"
#include "i18n/translation.hpp"
#include "model/elements.hpp"
#include "model/picking.hpp"
#include "model/project.hpp"
#include "model/selection_edit.hpp"
#include "render/renderer.hpp"
#include "validation/failure_capture.hpp"
#include "validation/fixture_project.hpp"
#include "validation/multi_selection_run.hpp"
#include "validation/scene_edit_chapters.hpp"
#include "validation/simulated_input.hpp"
#include "validation/ui_id_audit.hpp"

namespace pelk {
namespace {

constexpr std::int32_t kEnglish = 1;
constexpr std::int32_t kFrench = 0;
constexpr const char* kDoor = "door-swing";
// The switch is looked up by this English text in the French frames too (2815 and 2818 pass the
// same constants), so the two labels act as keys and must match the names the controls are
// recorded under.
constexpr const char* kFlip = "Hinge on right";
constexpr const char* kReverse = "Reverse swing (in/out)";
constexpr float kOutlineTolerance = 0.01f;  // m

// The door's centre of 0.5 is a fraction of the wall, here x = 4 on a wall 8 m long. Frame 2843
// measures the slide from that value, so change both together.
Project doorFixture() {
  Project p;
  const Wall wall = fixtureWall("door-wall", {0.0f, 3.0f}, {8.0f, 3.0f}, 0.18f, 2.7f);
  p.walls = {wall};
  p.openings = {fixtureOpening(kDoor, wall, 0.5f, 1.2f, 2.05f, false)};
  return p;
}

// Fetched anew on each call, so a check that follows an undo or redo reads the door as it then
// stands.
const Opening& door(App& app) { return app.document.project.openings.at(0); }

void selectDoor(App& app) { select(app, ElementKind::opening, 0, kDoor); }

DoorLeaf leaf(App& app) {
  return openingLeaf(app.document.project.walls.at(0), door(app), 0.0f);
}

// For a hinge at (1, 1) and a tip at (1, 2) this gives (1, 1.7). A point that far out is well away
// from the hinge on the wall, so a press there tests the leaf and not the door's box.
PlanPoint leafPoint(App& app) {
  const DoorLeaf l = leaf(app);
  return l.hinge + 0.7f * (l.tip - l.hinge);
}

// Whether one of the outline's points (plan x, height, plan y) stands over plan point p. The
// leaf's free end is the point that tells: its hinge lies on the wall, inside the door's box.
bool containsPointNear(const std::vector<glm::vec3>& points, PlanPoint p, float tolerance) {
  // Height (q.y) is ignored, so a point at the foot or the head of the leaf will do. The tolerance
  // holds per axis: with 0.01, a point 0.009 off on both axes still counts.
  for (const glm::vec3& q : points)
    if (std::fabs(q.x - p.x) <= tolerance && std::fabs(q.z - p.y) <= tolerance) return true;
  return false;
}

// Tests both flags and the exact undo depth together, so a click that also changes the other
// switch, or that leaves two undo entries, fails here.
void checkFlags(App& app, std::int32_t frame, bool flip, bool reverse, std::size_t undo,
                const char* message) {
  const Opening& o = door(app);
  dumpUiFailure(app, frame,
                o.flip == flip && o.reverseSwing == reverse &&
                    app.document.undoStack.size() == undo,
                message);
}

void setUp(App& app) {
  resetProject(app, doorFixture(), false);
  app.mainWindow.viewMode = ViewMode::split;
  app.inspector.inspectorTab = 0;
  app.plan.fitPlanRequested = true;
  app.sceneView.moveObjectsMode = false;
  app.viewSettings.visible = app.viewSettings.clean = app.viewSettings.revealInterior = false;
  aimSceneCamera(app, 10.0f);
  interfaceLanguage = kEnglish;
  selectDoor(app);
  refreshScene(app);
}

// A click takes three frames: press, release, check, as in 2808, 2809 and 2810. Nothing happens in
// 2807 and 2811, which lets the interface run once with the new project or language before the
// next press looks up a control.
void swingToggles(App& app, std::int32_t frame) {
  switch (frame) {
    case 2806: setUp(app); break;
    case 2808:
    case 2815: pressMouseAt(app, recordedControlCentre(app, frame, kReverse)); break;
    case 2812:
    case 2818: pressMouseAt(app, recordedControlCentre(app, frame, kFlip)); break;
    case 2809:
    case 2813:
    case 2816:
    case 2819: releaseMouse(app); break;
    case 2810:
      checkFlags(app, frame, false, true, 1, "Swing toggle must be independent and undoable");
      // Undo followed by redo puts the stack back to one entry, which the count of 2 expected at
      // 2814 builds on. The door is then selected again for the press on its next switch.
      undo(app);
      dumpUiFailure(app, frame, !door(app).reverseSwing, "Swing-side Undo failed");
      redo(app);
      dumpUiFailure(app, frame, door(app).reverseSwing, "Swing-side Redo failed");
      selectDoor(app);
      captureValidationImage(app, "door-swing-en.bmp");
      interfaceLanguage = kFrench;
      break;
    case 2814: {
      checkFlags(app, frame, true, true, 2, "Hinge toggle changed the swing side");
      const Project copy = projectFromJson(projectToJson(app.document.project));
      dumpUiFailure(app, frame, copy.openings.at(0).flip && copy.openings.at(0).reverseSwing,
                    "Door orientation roundtrip failed");
      captureValidationImage(app, "door-swing-fr.bmp");
      break;
    }
    case 2817: checkFlags(app, frame, true, false, 3, "French swing toggle failed"); break;
    // Both switches are off again after four clicks and four undo entries. The pitch goes up from
    // the 0.8 of aimSceneCamera to 1.25, and the later 3D presses of this chapter use that steeper
    // view.
    case 2820:
      checkFlags(app, frame, false, false, 4, "French hinge toggle failed");
      app.mainWindow.viewMode = ViewMode::scene;
      app.renderer.camera.pitch = 1.25f;
      break;
    default: break;
  }
}

void fourOrientations(App& app, std::int32_t frame) {
  // Four frames serve one orientation. Frame 2832 gives 10 / 4 = 2 with remainder 2: the release
  // for orientation 2, reversed but not flipped. The last pass leaves the door flipped and
  // reversed, as duplicateAndMove needs.
  const std::int32_t o = (frame - 2822) / 4;
  switch ((frame - 2822) % 4) {
    case 0: {
      // Without clearing the selection, a door still selected from the pass before would satisfy
      // the picking check even if the click missed. The flags are written straight into the
      // project, so the scene has to be refreshed before the press.
      clearSelection(app.selection, app.selector);
      Opening& d = app.document.project.openings.at(0);
      d.flip = (o & 1) != 0;
      d.reverseSwing = (o & 2) != 0;
      refreshScene(app);
      break;
    }
    case 1: pressMouseAt(app, worldToScreen(app, leafPoint(app), 1.0f)); break;
    case 2: releaseMouse(app); break;
    default:
      dumpUiFailure(app, frame, app.selection.selectedOpening == 0,
                    "3D picking missed one of the four door orientations");
      dumpUiFailure(app, frame,
                    containsPointNear(selectionShapes(app.selection, app.document.project),
                                      leaf(app).tip, kOutlineTolerance),
                    "Framing omitted the reversed leaf");
      captureValidationImage(app, fmt::format("door-swing-3d-{}.bmp", o));
      break;
  }
}

void duplicateAndMove(App& app, std::int32_t frame) {
  const Project& p = app.document.project;
  switch (frame) {
    case 2838: {
      app.selection.multiSelection = {{ElementKind::opening, kDoor}};
      editSelection(app, SelectionEditMode::duplicate, {0.0f, 0.0f});
      // The size is tested before the index, so a duplicate that was not made counts as a failed
      // check instead of a read past the end.
      const auto reversed = [&](std::size_t i) {
        return p.openings.size() > i && p.openings[i].flip && p.openings[i].reverseSwing;
      };
      dumpUiFailure(app, frame, p.openings.size() == 2 && reversed(1),
                    "Door duplication lost orientation");
      undo(app);
      dumpUiFailure(app, frame, p.openings.size() == 1 && p.openings[0].reverseSwing,
                    "Duplication Undo failed");
      redo(app);
      dumpUiFailure(app, frame, p.openings.size() == 2 && reversed(1), "Duplication Redo failed");
      // Takes the copy away again, so that the drag below deals with one door at index 0.
      undo(app);
      selectDoor(app);
      app.sceneView.moveObjectsMode = true;
      break;
    }
    case 2840: pressMouseAt(app, worldToScreen(app, leafPoint(app), 1.0f)); break;
    case 2841: simulatedCursor += glm::vec2(45.0f, 0.0f); break;
    case 2842: releaseMouse(app); break;
    case 2843:
      // The limit of 0.005 is a fraction of the wall: 4 cm on 8 m. It tells a real slide from
      // rounding, while the check after the undo allows just 1e-5.
      dumpUiFailure(app, frame,
                    app.selection.selectedOpening == 0 &&
                        std::fabs(door(app).center - 0.5f) > 0.005f && door(app).reverseSwing,
                    "Reversed leaf could not move in 3D");
      undo(app);
      dumpUiFailure(app, frame, std::fabs(door(app).center - 0.5f) <= 1e-5f,
                    "Reversed movement Undo failed");
      dumpUiFailure(app, frame, findIdCollisions(recordedItems()).empty(),
                    "Door orientation ImGui error");
      break;
    default: break;
  }
}

}  // namespace

// Expects the frames one after another from 2806, since each range starts from the door, camera
// and undo stack that the one before left behind. Frame 2821 does nothing.
void driveSceneEditDoors(App& app, std::int32_t frame) {
  if (frame >= 2806 && frame <= 2820) swingToggles(app, frame);
  if (frame >= 2822 && frame <= 2837) fourOrientations(app, frame);
  if (frame >= 2838 && frame <= 2843) duplicateAndMove(app, frame);
}

}  // namespace pelk
