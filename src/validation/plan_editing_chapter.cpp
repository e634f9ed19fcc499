// Frames 0 to 51 of the plain interface run: the snapping rules (Alt bypass, grid vertices beside
// off-grid and oblique walls at four grid steps and three zooms, junctions, the moving vertex,
// object edges), then the editing flow on a new blank project: a closed wall chain with its live
// room area, a door, a router drag with Ctrl+Z and Ctrl+Y, an opening deleted and restored, and a
// shared corner dragged.
#include <fmt/format.h>
#include <imgui.h>
#include <glm/geometric.hpp>

#include <cmath>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/edit_commands.hpp"
#include "app/plan_editing.hpp"
#include "app/plan_picking.hpp"
#include "app/scene_selector_state.hpp"
#include "app/selection_state.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "validation/failure_capture.hpp"
#include "validation/fixture_project.hpp"
#include "validation/plain_run.hpp"
#include "validation/simulated_input.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Plays a scripted user on the plan, one small action per frame, and checks the outcome in a later
// step. The first three frames call the snapping function directly on temporary walls and then put
// the document, zoom, selection and drag back. The remaining frames go through simulated mouse and
// keyboard input, so a press, its release and the check of its effect mostly fall in successive
// frames. Each stage builds on the plan left by the one before: the door needs the wall chain, and
// the corner drag needs the restored walls. Moving a frame number therefore means moving those
// that follow it.
bool near(PlanPoint a, PlanPoint b, float tolerance) { return glm::distance(a, b) <= tolerance; }

// Fixes the last two arguments, so the walls of the snapping cases differ only in id and end
// points.
Wall plainWall(const char* id, PlanPoint a, PlanPoint b) {
  return fixtureWall(id, a, b, 0.18f, 2.7f);
}

// Rounds each coordinate to its nearest multiple of the step: with step 0.1, (-0.44, 0.07) becomes
// (-0.4, 0.1).
PlanPoint onGrid(PlanPoint p, float step) {
  return {std::round(p.x / step) * step, std::round(p.y / step) * step};
}

// Tries 4 steps, 3 zooms and 4 points, 48 cases in all. It overwrites the grid and the zoom and
// leaves the last values behind, so the caller sets both again before its next check.
void checkGridVertices(App& app, std::int32_t frame) {
  for (const float step : {0.1f, 0.5f, 1.0f, 0.3048f})
    for (const float zoom : {12.0f, 48.0f, 240.0f})
      for (const PlanPoint p : {PlanPoint{-0.44f, 0.07f}, PlanPoint{0.13f, 0.07f},
                                PlanPoint{0.05f, 0.14f}, PlanPoint{0.61f, 0.39f}}) {
        app.document.project.grid = step;
        app.plan.planZoom = zoom;
        const PlanPoint snapped =
            snapPoint(app.plan, app.selection, app.document.project, app.input, p, true);
        // The result is compared with its own rounding, not with that of the input point: any grid
        // vertex passes, even one that is not the nearest.
        dumpUiFailure(app, frame, near(snapped, onGrid(snapped, step), 1e-5f),
                      "A wall or midpoint pulled a wall vertex off-grid");
      }
}

void checkSnapping(App& app, std::int32_t frame) {
  // Tested first because a held Alt makes snapping return the raw point, which would upset the
  // expectations below for the wrong reason.
  dumpUiFailure(app, frame, !ImGui::GetIO().KeyAlt, "Alt release did not restore snapping");
  // A full copy, since the walls and grid are replaced below. Zoom, selection and drag live
  // outside the project and are saved separately.
  const Project project = app.document.project;
  const float zoom = app.plan.planZoom;
  const int32_t selected = app.selection.selectedWall;
  const PlanDrag drag = app.plan.canvasDrag;
  Project& p = app.document.project;
  app.selection.selectedWall = -1;
  app.plan.canvasDrag = PlanDrag::none;
  // The first wall runs at y = 0.07, which is off the grid at each of the four steps, and the
  // point (0.13, 0.07) lies exactly on it: the strongest pull away from the grid.
  p.walls = {plainWall("off-grid", {-0.3f, 0.07f}, {3.2f, 0.07f}),
             plainWall("oblique", {-0.4f, -0.2f}, {2.7f, 1.9f})};
  checkGridVertices(app, frame);
  p.grid = 0.1f;
  app.plan.planZoom = 48.0f;
  p.walls = {plainWall("junction", {0.0f, 0.0f}, {4.0f, 0.0f}),
             plainWall("connected", {0.0f, 0.0f}, {0.0f, 3.0f})};
  // The nearest grid vertex to (0.16, 0.02) is (0.2, 0), yet the corner shared by the two walls at
  // (0, 0) has to win.
  dumpUiFailure(
      app, frame,
      near(snapPoint(app.plan, app.selection, app.document.project, app.input, {0.16f, 0.02f}, true),
           {0.0f, 0.0f}, 1e-6f),
      "Existing grid junction lost magnetic snapping");
  // Same point, but now end A of the first wall is being dragged. Its old corner must no longer
  // attract it, although the second wall also ends there, so the grid vertex (0.2, 0) is expected.
  app.selection.selectedWall = 0;
  app.plan.canvasDrag = PlanDrag::wallEndA;
  dumpUiFailure(
      app, frame,
      near(snapPoint(app.plan, app.selection, app.document.project, app.input, {0.16f, 0.02f}, true),
           {0.2f, 0.0f}, 1e-6f),
      "Moving vertex snapped back to itself");
  app.selection.selectedWall = -1;
  app.plan.canvasDrag = PlanDrag::none;
  p.grid = 0.5f;
  // With the last argument false the point drops onto the wall at y = 0 but keeps x = 1.13, which
  // is off the 0.5 grid.
  dumpUiFailure(
      app, frame,
      near(snapPoint(app.plan, app.selection, app.document.project, app.input, {1.13f, 0.07f}, false),
           {1.13f, 0.0f}, 1e-5f),
      "Object wall-edge snapping changed");
  // With the argument true the same point also rounds along the wall: 1.13 / 0.5 is 2.26, so x
  // becomes 1.0.
  dumpUiFailure(
      app, frame,
      near(snapPoint(app.plan, app.selection, app.document.project, app.input, {1.13f, 0.07f}, true),
           {1.0f, 0.0f}, 1e-5f),
      "Wall vertex ignored the grid beside an edge");
  // Assigning the copy back restores the walls and grid in one step; the editing frames then start
  // from the state found on entry.
  app.document.project = project;
  app.plan.planZoom = zoom;
  app.selection.selectedWall = selected;
  app.plan.canvasDrag = drag;
  writeSummaryFile("wall-snapping.txt",
                   "PASS: Alt bypass/release, 48 decimal/metric/imperial grid and zoom cases, "
                   "off-grid/oblique geometry, grid junctions, moving-vertex exclusion and "
                   "unchanged object edge snapping.\n");
}

// Alt set in one frame is looked for in the interface library's state in the next, so pressing,
// checking with release, and checking the release take three frames.
void snapping(App& app, std::int32_t frame) {
  switch (frame) {
    case 0: app.input.alt = true; break;
    case 1: {
      const PlanPoint p{-1.13f, -2.17f};
      dumpUiFailure(
          app, frame,
          ImGui::GetIO().KeyAlt &&
              near(snapPoint(app.plan, app.selection, app.document.project, app.input, p, true), p,
                   1e-6f) &&
              near(snapPoint(app.plan, app.selection, app.document.project, app.input, p, false), p, 1e-6f),
          "Alt must bypass wall and object snapping");
      app.input.alt = false;
      break;
    }
    case 2: checkSnapping(app, frame); break;
    default: break;
  }
}

// The plan points pressed and released, in order, from frame 10 to frame 19.
constexpr PlanPoint kChain[] = {{0.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 3.0f}, {0.0f, 3.0f},
                                {0.04f, 0.07f}};

// Converts at the moment of the press, so the click follows the current pan and zoom of the plan.
void press(App& app, PlanPoint p) { pressMouseAt(app, planToScreen(app, p)); }
// Looks the control up by its key rather than by fixed coordinates, so a changed layout does not
// break the script.
void pressControl(App& app, std::int32_t frame, const char* key) {
  pressMouseAt(app, recordedControlCentre(app, frame, key));
}
PlanPoint emitterAt(App& app) { return app.document.project.primarySource.pos; }

void checkChain(App& app, std::int32_t frame) {
  const Project& p = app.document.project;
  dumpUiFailure(app, frame, p.walls.size() == 4, "Continuous wall chain failed");
  // The last chain point was pressed at (0.04, 0.07), so this tight tolerance holds only if it
  // snapped to the start of the first wall.
  dumpUiFailure(app, frame, near(p.walls.back().b, p.walls.front().a, 1e-6f),
                "Closing wall did not snap to the starting grid vertex");
  const PlanGeometry& g = refreshPlanGeometry(app.document.planGeometry, p);
  // The expected area is 3.82 times 2.82: the 4 by 3 outline less 0.18 in each direction. The room
  // count comes first so that an empty list is never indexed.
  dumpUiFailure(app, frame, g.rooms.size() == 1 && std::fabs(g.rooms[0].area - 10.7724) < 0.002,
                "Live interior-area update failed");
}

void checkCornerDrag(App& app, std::int32_t frame) {
  clearSelection(app.selection, app.selector);
  int ends = 0;
  // Counts wall ends at the new corner. A closed chain has two there, one from each neighbouring
  // wall; a count of 1 means that the walls came apart.
  for (const Wall& w : app.document.project.walls)
    ends += int(near(w.a, {-0.5f, 0.0f}, 0.001f)) + int(near(w.b, {-0.5f, 0.0f}, 0.001f));
  dumpUiFailure(app, frame, ends == 2, "Dragging corner did not preserve endpoint connectivity");
  const PlanGeometry& g = refreshPlanGeometry(app.document.planGeometry, app.document.project);
  dumpUiFailure(app, frame, g.rooms.size() == 1, "Corner move broke room detection");
}

// Ctrl and the key down in `first`, up in the frame after.
void ctrlKey(App& app, std::int32_t frame, std::int32_t first, int32_t scancode) {
  // Called on each frame but acts on two: with first = 32 the keys go down at 32 and up at 33, and
  // the result is checked at 34.
  if (frame == first || frame == first + 1) sendCtrlKey(app, scancode, frame == first);
}

void editingFlow(App& app, std::int32_t frame) {
  Project& p = app.document.project;
  if (frame >= 10 && frame <= 19) {
    // Odd frames press the next chain point, even frames release.
    if ((frame - 10) % 2 == 0) {
      if (frame == 10)
        dumpUiFailure(app, frame, app.plan.tool == kToolWalls, "Wall tool was not selected");
      // Frame 10 presses point 0, frame 12 point 1, and so on to frame 18 with point 4, near the
      // start.
      press(app, kChain[(frame - 10) / 2]);
    } else {
      releaseMouse(app);
    }
    return;
  }
  ctrlKey(app, frame, 32, kScancodeZ);
  ctrlKey(app, frame, 35, kScancodeY);
  ctrlKey(app, frame, 43, kScancodeZ);
  switch (frame) {
    case 5: pressControl(app, frame, "##new_project"); break;
    case 6:
    case 9:
    case 23:
    case 25:
    case 27:
    case 30:
    case 39:
    case 47: releaseMouse(app); break;
    case 7:
      dumpUiFailure(app, frame, p.walls.empty() && !p.hasEmitter && !p.hasReceiver,
                    "New blank did not clear the plan");
      // The blank project has no emitter, so one is put in by hand for the router drag. This
      // writes to the project directly, hence the call to changed() afterwards.
      p.hasEmitter = true;
      p.hasReceiver = false;
      p.extraReceivers.clear();
      p.primarySource = Source{};
      changed(app);
      break;
    case 8: pressControl(app, frame, "Walls"); break;
    case 20:
    // Escape goes down at frame 20 and up at 21, after the closing click and before the chain is
    // counted.
    case 21: setKey(app.input, kScancodeEscape, frame == 20); break;
    case 22:
      checkChain(app, frame);
      pressControl(app, frame, "Door");
      break;
    // The point (2, 0) is the middle of the chain's first wall, so the door has a wall to sit in.
    case 24: press(app, {2.0f, 0.0f}); break;
    case 26:
      dumpUiFailure(app, frame, p.openings.size() == 1, "Door placement failed");
      pressControl(app, frame, "Select / move");
      break;
    case 28: press(app, {2.0f, 2.0f}); break;
    // Only the cursor moves here; the button pressed at (2, 2) stays down until frame 30, which
    // makes this a drag.
    case 29: simulatedCursor = planToScreen(app, {3.0f, 2.0f}); break;
    case 31:
    case 37:
      dumpUiFailure(app, frame, near(emitterAt(app), {3.0f, 2.0f}, 0.001f),
                    frame == 31 ? "Router drag failed" : "Ctrl+Y did not redo router drag");
      break;
    case 34:
      dumpUiFailure(app, frame, near(emitterAt(app), {2.0f, 2.0f}, 0.001f),
                    "Ctrl+Z did not undo router drag");
      break;
    // Clicks the door again to select it, since the Delete key at frame 40 acts on the selection.
    case 38: press(app, {2.0f, 0.0f}); break;
    case 40:
    case 41: setKey(app.input, kScancodeDelete, frame == 40); break;
    case 42: dumpUiFailure(app, frame, p.openings.empty(), "Selected opening was not deleted"); break;
    case 45: dumpUiFailure(app, frame, p.openings.size() == 1, "Undo did not restore opening"); break;
    case 46: press(app, {0.0f, 1.5f}); break;
    case 48: press(app, {0.0f, 0.0f}); break;
    case 49: simulatedCursor = planToScreen(app, {-0.5f, 0.0f}); break;
    // The drag ends at a point off the expected corner (-0.5, 0), so the check at frame 51 also
    // needs the snap to work during a drag.
    case 50: simulatedCursor = planToScreen(app, {-0.44f, 0.07f}); break;
    case 51:
      releaseMouse(app);
      checkCornerDrag(app, frame);
      break;
    default: break;
  }
}

}  // namespace

// Frames 3 and 4 match no case in the editing flow and pass idle before the first click at frame
// 5.
void drivePlanEditingChapter(App& app, std::int32_t frame) {
  if (frame <= 2)
    snapping(app, frame);
  else
    editingFlow(app, frame);
}

}  // namespace pelk
