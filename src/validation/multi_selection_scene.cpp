// Frames 56 to 83: the 3D view shares the one selection with the plan and the scene selector;
// Ctrl-click toggles without touching the project, an Alt drag moves a furniture group rigidly as
// one undo step, Escape cancels it, and a group holding a wall is never dragged in 3D.
#include <glm/geometric.hpp>

#include <algorithm>

#include "app/app.hpp"
#include "app/app_undo.hpp"
#include "app/edit_commands.hpp"
#include "app/scene_selector_state.hpp"
#include "app/scene_view_state.hpp"
#include "app/selection_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "field2d/convergence_study.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "render/renderer.hpp"
#include "validation/multi_selection_run.hpp"
#include "validation/simulated_input.hpp"

namespace pelk {
namespace {

// Corner plus half the 1 x 1 m footprint: Desk A at (2, 2) gives (2.5, 2.5) and Desk B at (4, 2)
// gives (4.5, 2.5). These have to follow the fixture if the desks are moved there.
constexpr PlanPoint kDeskACentre{2.5f, 2.5f};
constexpr PlanPoint kDeskBCentre{4.5f, 2.5f};
// One metre from Desk A's centre along both axes, far beyond the 0.2 that checkRigidDrag asks for.
constexpr PlanPoint kDragTarget{3.5f, 3.5f};
// Half the desks' height of 0.8, so the simulated pointer aims at the middle of a desk and not at
// the floor beneath it.
constexpr float kPickHeight = 0.4f;

void pressScene(App& app, PlanPoint p) { pressMouseAt(app, worldToScreen(app, p, kPickHeight)); }
// Moves the cursor only. A button pressed on an earlier frame stays down, which is what makes this
// a drag.
void moveScene(App& app, PlanPoint p) { simulatedCursor = worldToScreen(app, p, kPickHeight); }

void setUp(App& app) {
  installGroupFixture(app, ViewMode::scene);
  app.selector.sceneSelectorOpen = false;
  app.waveField.fieldPlaying = false;
  app.viewSettings = ViewSettings{};
  app.viewSettings.visible = false;
  app.plan.showCoverage = false;
  // A fixed camera makes worldToScreen give the same pointer positions on each run.
  app.renderer.camera.yaw = 0.8f;
  app.renderer.camera.pitch = 0.7f;
  app.renderer.camera.distance = 18.0f;
  app.renderer.camera.pan = {0.0f, 0.0f, 0.0f};
}

// A missing desk gives a corner far outside the plan and no exception, so if one of the two is
// lost the spacing check fails with its own message.
PlanPoint deskCorner(const Project& project, const std::string& id) {
  const auto found = std::find_if(project.furniture.begin(), project.furniture.end(),
                                  [&](const FurnitureObject& f) { return f.id == id; });
  return found == project.furniture.end() ? PlanPoint{1e9f, 1e9f} : found->pos;
}

void checkRigidDrag(const MultiSelectionRun& run) {
  App& app = run.app;
  const Project& fixture = groupFixture();
  const PlanPoint d = deskCorner(app.document.project, deskAId()) - deskCorner(fixture, deskAId());
  const PlanPoint e = deskCorner(app.document.project, deskBId()) - deskCorner(fixture, deskBId());
  dumpMultiSelectFailure(run, glm::length(d) > 0.2f && glm::length(e - d) <= 0.001f,
                         "3D group drag did not preserve spacing");
  // An absolute count is enough, because frame 62 has checked that the history was empty before
  // the drag.
  dumpMultiSelectFailure(run, app.document.undoStack.size() == 1,
                         "3D group drag was not one undo step");
  undo(app);
  dumpMultiSelectFailure(run, currentJson(app) == fixtureJson(), "3D group drag undo failed");
  // Selected anew after the undo, because frames 68 and 70 expect two elements in the split view
  // and in the selector.
  selectBothDesks(app);
  app.mainWindow.viewMode = ViewMode::split;
}

}  // namespace

void sceneSelectionSegment(const MultiSelectionRun& run) {
  App& app = run.app;
  // Read before this frame acts, so it shows the result of the earlier frames.
  const std::size_t selected = app.selection.multiSelection.size();
  switch (run.frame) {
    case 56: setUp(app); break;
    // Ctrl-clicks on A, on B and then on A again. The first two build the pair that frame 62
    // checks; the third takes A out, leaving B alone at frame 74. Press and release fall on
    // separate frames.
    case 58:
    case 60:
    case 72:
      app.input.ctrl = true;
      pressScene(app, run.frame == 60 ? kDeskBCentre : kDeskACentre);
      break;
    case 59:
    case 61:
    case 73:
      releaseMouse(app);
      app.input.ctrl = false;
      break;
    case 62:
      dumpMultiSelectFailure(
          run,
          selected == 2 && isSelected(app.selection, deskAId()) && isSelected(app.selection, deskBId()),
          "3D Ctrl-click did not synchronize selection");
      dumpMultiSelectFailure(run,
                             app.document.project.activeEmitter == groupFixture().activeEmitter &&
                                 app.document.undoStack.empty(),
                             "3D selection changed project or active source");
      break;
    // Three drags start the same way with different outcomes: the one from 63 is completed, the
    // one from 75 is cancelled, and the one from 80 carries a wall in its group and must do
    // nothing.
    case 63:
    case 75:
    case 80:
      app.input.alt = true;
      pressScene(app, kDeskACentre);
      break;
    case 64:
    case 76:
    case 81: moveScene(app, kDragTarget); break;
    // The button goes up while Alt is still set; Alt is cleared after it.
    case 65:
    case 82:
      releaseMouse(app);
      app.input.alt = false;
      break;
    case 66: checkRigidDrag(run); break;
    case 68:
      dumpMultiSelectFailure(run, selected == 2, "Split view lost selection");
      captureValidationImage(app, "multiselect-3d-split.bmp");
      app.selector.sceneSelectorOpen = true;
      break;
    // The fixture has six elements to list: a wall, a door, two desks, an emitter and a receiver.
    case 70:
      dumpMultiSelectFailure(run, selected == 2 && app.selector.selectorRows.size() >= 6,
                             "Scene selector lost 3D selection");
      captureValidationImage(app, "multiselect-3d-tree.bmp");
      app.selector.sceneSelectorOpen = false;
      app.mainWindow.viewMode = ViewMode::scene;
      break;
    case 74:
      dumpMultiSelectFailure(run, selected == 1 && isSelected(app.selection, deskBId()),
                             "3D Ctrl-click did not remove selection");
      // The Ctrl-click left only B selected; the drag that is to be cancelled needs the pair
      // again.
      selectBothDesks(app);
      break;
    // Escape arrives while the button is still down and the button is released a frame later, so
    // the release must not commit what Escape has undone.
    case 77: setKey(app.input, kScancodeEscape, true); break;
    case 78:
      app.input.alt = false;
      setKey(app.input, kScancodeEscape, false);
      releaseMouse(app);
      break;
    // Besides the unchanged project, the drag state has to be cleared, or the next press would
    // start from an unfinished group drag.
    case 79:
      dumpMultiSelectFailure(run, currentJson(app) == fixtureJson() && !app.sceneView.sceneDrag.group,
                             "Escape did not cancel 3D group drag");
      selectElements(app, {{ElementKind::wall, groupFixture().walls.at(0).id},
                           {ElementKind::furniture, deskAId()}});
      break;
    case 83:
      dumpMultiSelectFailure(run, currentJson(app) == fixtureJson(),
                             "3D drag moved a group containing walls");
      writeMultiSelectLine(
          "PASS: 3D Ctrl selection/toggle, shared split/tree selection, rigid group drag, one "
          "undo, Escape rollback, structural movement guard.\n",
          false);
      break;
    default: break;
  }
}

}  // namespace pelk
