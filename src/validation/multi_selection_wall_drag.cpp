// Frames 190 to 207: two connected walls of a closed room dragged with the mouse from a grab
// point off the grid move by whole grid steps; the walls joined to them stretch while their far
// ends stay, the room stays closed, the gesture is one undo step; Escape puts everything back
// and Alt places the group freely.
#include <algorithm>
#include <glm/geometric.hpp>
#include <string>

#include "app/app.hpp"
#include "app/app_undo.hpp"
#include "app/app_workspace.hpp"
#include "app/edit_commands.hpp"
#include "app/preferences_state.hpp"
#include "app/recovery_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "files/project_json.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "validation/camera_navigation.hpp"
#include "validation/multi_selection_run.hpp"
#include "validation/simulated_input.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// On the "bottom" wall but 0.03 off its axis, and not on the 0.5 m grid in either direction.
// Snapping that used the pointer's position in place of its travel would show up as an offset.
constexpr PlanPoint kGrab{1.13f, 0.03f};
constexpr float kNear = 0.001f;

// A 4 x 3 m room and a wall branching off the corner of "right" and "top", on a 0.5 m grid.
Project wallGroupFixture() {
  Project p = blankProject();
  p.grid = 0.5f;
  // Plain names serve as ids, so wallOf can find a wall after an edit. The outline walls run end
  // to start, and "branch" starts at the corner (4, 3) where "right" ends and "top" begins.
  p.walls = {fixtureWall("bottom", {0, 0}, {4, 0}), fixtureWall("right", {4, 0}, {4, 3}),
             fixtureWall("top", {4, 3}, {0, 3}), fixtureWall("left", {0, 3}, {0, 0}),
             fixtureWall("branch", {4, 3}, {6, 3})};
  return p;
}

// Kept apart from the group fixture, and filled by setUp at frame 190. The checks below compare
// the App with it.
Project& fixtureStore() {
  static Project fixture;
  return fixture;
}

// Returns a reference into the given project, so it must not be kept across an edit, undo or redo.
// An unknown id throws, which makes a lost wall a failure in itself.
const Wall& wallOf(const Project& project, const char* id) {
  const auto found = std::find_if(project.walls.begin(), project.walls.end(),
                                  [&](const Wall& w) { return w.id == id; });
  if (found == project.walls.end()) throw std::runtime_error("Wall group fixture lost a wall");
  return *found;
}

bool near(PlanPoint p, PlanPoint q) { return glm::length(p - q) <= kNear; }

void selectGroup(App& app) {
  selectElements(app, {{ElementKind::wall, "bottom"}, {ElementKind::wall, "right"}});
}

// The fixture is stored before the reset that copies it, and the walls are selected after the
// reset, which leaves nothing selected. Fixed text scale, zoom and pan keep the simulated pointer
// positions repeatable.
void setUp(App& app) {
  closeAllWindows(app);
  app.mainWindow.paletteOpen = false;
  app.recovery.recoveryWindowOpen = false;
  app.preferences.textScale = 1.0f;
  app.preferences.textScaleChanged = true;
  fixtureStore() = wallGroupFixture();
  resetProject(app, fixtureStore(), false);
  selectGroup(app);
  app.mainWindow.viewMode = ViewMode::plan;
  app.waveField.fieldPlaying = false;
  app.viewSettings.visible = false;
  app.viewSettings.clean = false;
  app.plan.showCoverage = false;
  app.plan.showStructure = true;
  app.plan.fitPlanRequested = false;
  app.plan.planZoom = 60.0f;
  app.plan.planPan = {80.0f, 90.0f};
}

// Works only when the project is one undo step away from the fixture. It leaves the edit applied
// again.
void checkUndoRedo(const MultiSelectionRun& run, const char* undoMessage,
                   const char* redoMessage) {
  App& app = run.app;
  const std::string after = currentJson(app);
  undo(app);
  dumpMultiSelectFailure(run, currentJson(app) == projectToJson(fixtureStore()), undoMessage);
  redo(app);
  dumpMultiSelectFailure(run, currentJson(app) == after, redoMessage);
}

void checkGridDrag(const MultiSelectionRun& run) {
  App& app = run.app;
  const Project& p = app.document.project;
  const Project& fixture = fixtureStore();
  // The pointer travelled from (1.13, 0.03) to (2.25, 0.84), that is (1.12, 0.81). On a 0.5 grid
  // this rounds to two steps each way, so the corner at (0, 0) has to land on (1, 1).
  dumpMultiSelectFailure(run, near(wallOf(p, "bottom").a, {1, 1}),
                         "Off-grid mouse grab changed group grid offset");
  // "top", "branch" and "left" are not selected, yet their ends at the moved corners have to
  // follow: the corner at (4, 3) is shared by three walls, the one at (0, 0) by two.
  dumpMultiSelectFailure(run,
                         near(wallOf(p, "right").b, wallOf(p, "top").a) &&
                             near(wallOf(p, "right").b, wallOf(p, "branch").a) &&
                             near(wallOf(p, "bottom").a, wallOf(p, "left").b),
                         "Mouse group drag disconnected shared corners");
  // The unselected walls stretch, so their other ends, (0, 3) and (6, 3), stay where the fixture
  // has them. One history entry covers both move frames of the gesture.
  dumpMultiSelectFailure(run,
                         near(wallOf(p, "top").b, wallOf(fixture, "top").b) &&
                             near(wallOf(p, "branch").b, wallOf(fixture, "branch").b) &&
                             analyzePlan(p).rooms.size() == 1 && app.document.undoStack.size() == 1,
                         "Mouse group stretch changed far endpoints, closure or history");
  checkUndoRedo(run, "Mouse wall group Undo failed", "Mouse wall group Redo failed");
  // Undo and redo ended on the dragged state. This returns to the fixture and selects the pair
  // again for the second grab at frame 198.
  undo(app);
  selectGroup(app);
}

void grab(App& app) { pressMouseAt(app, planToScreen(app, kGrab)); }
void moveTo(App& app, PlanPoint p) { simulatedCursor = planToScreen(app, p); }

}  // namespace

void wallGroupDragSegment(const MultiSelectionRun& run) {
  App& app = run.app;
  switch (run.frame) {
    case 190: setUp(app); break;
    case 192:
    case 198: grab(app); break;
    // A first move of (0.63, 0.63), which would snap to (0.5, 0.5), before the final one. The
    // result checked at 196 holds only if the travel is measured from the grab and not added up
    // from frame to frame.
    case 193: moveTo(app, {1.76f, 0.66f}); break;
    case 194: moveTo(app, {2.25f, 0.84f}); break;
    case 195:
    case 206: releaseMouse(app); break;
    case 196: checkGridDrag(run); break;
    // About (1.9, 1.0) away from the grab, well over a grid step, so there is a real change for
    // Escape to take back.
    case 199: moveTo(app, {3.03f, 1.03f}); break;
    // The button is still held here; it is released at 201, after Escape, and must not bring the
    // move back.
    case 200: setKey(app.input, kScancodeEscape, true); break;
    case 201:
      setKey(app.input, kScancodeEscape, false);
      releaseMouse(app);
      break;
    // The entry from the first drag was undone at frame 196, so an empty stack shows that the
    // cancelled gesture added none.
    case 202:
      dumpMultiSelectFailure(
          run, currentJson(app) == projectToJson(fixtureStore()) && app.document.undoStack.empty(),
          "Wall group Escape did not restore adjoining geometry/history");
      break;
    // Alt is set a frame before the grab and stays set until the checks at 207, so it covers the
    // press, the move and the release.
    case 203:
      selectGroup(app);
      app.input.alt = true;
      break;
    case 204:
      app.input.alt = true;
      grab(app);
      break;
    // Travel of (0.25, 0.15) from the grab, less than a grid step. With snapping the second part
    // would become 0, so finding the corner at (0.25, 0.15) proves free placement.
    case 205: moveTo(app, {1.38f, 0.18f}); break;
    case 207: {
      const Project& p = app.document.project;
      dumpMultiSelectFailure(run,
                             near(wallOf(p, "bottom").a, {0.25f, 0.15f}) &&
                                 near(wallOf(p, "right").b, wallOf(p, "top").a),
                             "Alt group movement snapped or disconnected adjoining walls");
      checkUndoRedo(run, "Alt wall group Undo failed", "Alt wall group Redo failed");
      app.input.alt = false;
      // Goes to the summary of the grid snapping checks and not to "multiselect.txt", where the
      // other segments shown here write.
      appendSummaryLine("group-grid-snapping.txt",
                        "PASS: real mouse wall-group drag from off-grid grab, repeated drag "
                        "frames, shared junction stretch, fixed far endpoints, room closure, "
                        "atomic Undo/Redo, Escape rollback and Alt free placement.\n");
      break;
    }
    default: break;
  }
}

}  // namespace pelk
