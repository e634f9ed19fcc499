// Frames 18 to 55: the plan and the scene selector with the mouse and the keyboard. Ctrl-click
// adds, a drag moves the whole group as one undo step, a drag from empty floor selects what the
// rectangle encloses, Shift and Ctrl in the selector select a range and toggle a row, Escape
// cancels a drag, Ctrl+D and Delete act on the group.
#include <glm/geometric.hpp>

#include <algorithm>

#include "app/app.hpp"
#include "app/app_undo.hpp"
#include "app/edit_commands.hpp"
#include "app/scene_selector_state.hpp"
#include "app/selection_state.hpp"
#include "i18n/translation.hpp"
#include "interface/input_frame.hpp"
#include "model/project.hpp"
#include "validation/multi_selection_run.hpp"
#include "validation/simulated_input.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Feeds mouse and key events to the plan and the selector over successive frames and checks the
// selection, the project and the undo stack in between. Input set in one frame is judged in a
// later one, so a click takes a press and a release frame, and a drag has a move between them.
// Each edit is undone or cancelled before the next stage, which brings the project back to the
// fixture and lets the same desk positions serve throughout. The selection does not always come
// back with it, so it is set anew where a stage needs it.
constexpr PlanPoint kDeskACentre{2.5f, 2.5f};
constexpr PlanPoint kDeskBCentre{4.5f, 2.5f};
// The drag starts at desk A's centre, so the group moves by (3.5 - 2.5, 3.5 - 2.5) = (1, 1).
constexpr PlanPoint kDragTarget{3.5f, 3.5f};

void pressPlan(App& app, PlanPoint p) { pressMouseAt(app, planToScreen(app, p)); }
// Leaves the button as it is, so between a press and a release this continues a drag.
void movePlan(App& app, PlanPoint p) { simulatedCursor = planToScreen(app, p); }

// Needs the selector to be open and drawn already, because the click position is the point
// recorded for that row.
void pressRow(const MultiSelectionRun& run, const std::string& id) {
  const std::map<std::string, glm::vec2>& rows = run.app.selector.selectorRowPoints;
  const auto point = rows.find(id);
  dumpMultiSelectFailure(run, point != rows.end(), "Scene selector did not list the desk");
  pressMouseAt(run.app, point->second);
}

// The pointer refers into the project's own list and is valid only until that list changes. An
// unknown identifier gives nullptr.
const FurnitureObject* furnitureById(const Project& project, const std::string& id) {
  const auto found = std::find_if(project.furniture.begin(), project.furniture.end(),
                                  [&](const FurnitureObject& f) { return f.id == id; });
  return found == project.furniture.end() ? nullptr : &*found;
}

bool cornerNear(const Project& project, const std::string& id, PlanPoint corner) {
  const FurnitureObject* object = furnitureById(project, id);
  // A missing desk counts as a failure, and the tolerance of 0.001 absorbs rounding from the
  // conversion between screen and plan.
  return object && glm::length(object->pos - corner) <= 0.001f;
}

// Both corners must have moved by (1, 1), desk A to (3, 3) and desk B to (5, 3), so their distance
// of 2 is kept. The undo is part of the check and also puts the desks back for the rectangle that
// follows.
void checkGroupDrag(const MultiSelectionRun& run) {
  App& app = run.app;
  dumpMultiSelectFailure(run,
                         cornerNear(app.document.project, deskAId(), {3, 3}) &&
                             cornerNear(app.document.project, deskBId(), {5, 3}),
                         "Mouse group drag lost relative positions");
  // A count of one covers the whole gesture; a step for each mouse movement or for each desk would
  // give more.
  dumpMultiSelectFailure(run, app.document.undoStack.size() == 1,
                         "Mouse group drag was not one undo step");
  undo(app);
  dumpMultiSelectFailure(run, currentJson(app) == fixtureJson(),
                         "Mouse drag undo failed");
}

}  // namespace

void planSelectionSegment(const MultiSelectionRun& run) {
  App& app = run.app;
  // Taken before the switch, so cases that change the selection still compare the count the frame
  // started with.
  const std::size_t selected = app.selection.multiSelection.size();
  switch (run.frame) {
    case 18:
      // Ctrl stays down over both clicks until frame 21, so the second desk is added to the first.
      app.input.ctrl = true;
      pressPlan(app, kDeskACentre);
      break;
    case 19: releaseMouse(app); break;
    case 20: pressPlan(app, kDeskBCentre); break;
    case 21:
      releaseMouse(app);
      app.input.ctrl = false;
      break;
    case 22: dumpMultiSelectFailure(run, selected == 2, "Plan Ctrl-click failed"); break;
    // A plain press on a desk that is already selected must keep the group, since the drag that
    // starts here has to carry both desks.
    case 23: pressPlan(app, kDeskACentre); break;
    case 24: movePlan(app, kDragTarget); break;
    case 25: releaseMouse(app); break;
    case 26: checkGroupDrag(run); break;
    // Starts on empty floor and goes to (6, 4), a rectangle that takes in both desks at their
    // original places.
    case 28: pressPlan(app, {1.0f, 1.0f}); break;
    case 29: movePlan(app, {6.0f, 4.0f}); break;
    case 30: releaseMouse(app); break;
    case 31:
      dumpMultiSelectFailure(run, selected == 2, "Plan rectangle selection failed");
      // Opened two frames before the first row is pressed, so that the rows have been drawn and
      // their points recorded.
      app.selector.sceneSelectorOpen = true;
      break;
    case 32: clearSelection(app.selection, app.selector); break;
    // This plain click sets the start of the range that the Shift-click on desk B completes.
    case 33: pressRow(run, deskAId()); break;
    case 34: releaseMouse(app); break;
    case 35:
      app.input.shift = true;
      pressRow(run, deskBId());
      break;
    case 36:
      // The key is set again so that it is still down in the frame of the release.
      app.input.shift = true;
      releaseMouse(app);
      break;
    case 37:
      app.input.shift = false;
      dumpMultiSelectFailure(run, selected == 2, "Scene tree Shift range selection failed");
      app.input.ctrl = true;
      // Desk A belongs to the range just selected, so the Ctrl-click removes it and leaves desk B
      // alone, a count of one.
      pressRow(run, deskAId());
      break;
    case 38:
      app.input.ctrl = true;
      releaseMouse(app);
      break;
    case 39:
      app.input.ctrl = false;
      dumpMultiSelectFailure(run, selected == 1 && isSelected(app.selection, deskBId()),
                             "Scene Ctrl toggle failed");
      captureValidationImage(app, "multiselect-tree.bmp");
      app.selector.sceneSelectorOpen = false;
      selectBothDesks(app);
      break;
    case 41: pressPlan(app, kDeskACentre); break;
    case 42: movePlan(app, kDragTarget); break;
    // Pressed while the button still holds the dragged group. The release in the next frame must
    // then not commit the movement.
    case 43: setKey(app.input, kScancodeEscape, true); break;
    case 44:
      setKey(app.input, kScancodeEscape, false);
      releaseMouse(app);
      break;
    case 45:
      dumpMultiSelectFailure(run, currentJson(app) == fixtureJson(),
                             "Escape did not cancel group drag");
      // The same Escape both restores the desks and empties the selection.
      dumpMultiSelectFailure(run, app.selection.multiSelection.empty(),
                             "Escape did not clear selection");
      writeMultiSelectLine(
          "PASS: group move/copy/delete, wall-opening binding, atomic undo/redo, serialization, "
          "invalid move rollback, Ctrl-click, rectangle, Shift range, tree Ctrl toggle, drag "
          "cancellation.\n",
          true);
      break;
    case 46:
      selectBothDesks(app);
      sendCtrlKey(app, kScancodeD, true);
      break;
    case 47: sendCtrlKey(app, kScancodeD, false); break;
    case 48:
      // Two desks and their two copies make four, with two elements selected afterwards.
      dumpMultiSelectFailure(run, app.document.project.furniture.size() == 4 && selected == 2,
                             "Ctrl+D did not duplicate the group");
      undo(app);
      dumpMultiSelectFailure(run, currentJson(app) == fixtureJson(),
                             "Keyboard duplicate undo failed");
      // Delete acts on the current selection, so both original desks are selected again after the
      // undo.
      selectBothDesks(app);
      break;
    case 49: setKey(app.input, kScancodeDelete, true); break;
    case 50: setKey(app.input, kScancodeDelete, false); break;
    case 51:
      // The fixture has no furniture besides the two desks, so deleting the group must leave the
      // list empty.
      dumpMultiSelectFailure(run, app.document.project.furniture.empty(),
                             "Delete key did not delete the group");
      undo(app);
      dumpMultiSelectFailure(run, currentJson(app) == fixtureJson(),
                             "Keyboard group delete undo failed");
      selectBothDesks(app);
      app.selector.sceneSelectorOpen = true;
      // French is set two frames before its capture; English follows in the same way, so each
      // picture shows a panel drawn in its own language.
      interfaceLanguage = 0;
      break;
    case 53:
      captureValidationImage(app, "multiselect-fr.bmp");
      interfaceLanguage = 1;
      break;
    case 55:
      captureValidationImage(app, "multiselect-en.bmp");
      writeMultiSelectLine("PASS: Ctrl+D, Delete key and undo; French/English group UI captures.\n",
                           false);
      break;
    default: break;
  }
}

}  // namespace pelk
