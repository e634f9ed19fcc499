// Frames 52 to 106 of the plain interface run: the first receiver, the reflections switch with
// its undo, the path inspector and its route table, the pulse clock's buttons, a second emitter
// added, dragged and removed (the primary slot promoted), point inspection, the jump to an
// arrival, and the route table's limits and threshold.
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

#include "app/app.hpp"
#include "app/app_edit.hpp"
#include "app/app_element_edit.hpp"
#include "app/app_undo.hpp"
#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/main_window_state.hpp"
#include "app/plan_editing.hpp"
#include "app/scene_selector_state.hpp"
#include "app/selection_state.hpp"
#include "app/view_settings.hpp"
#include "field2d/convergence_study.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "radio/path_delay.hpp"
#include "ui/view_tools.hpp"
#include "ui/widgets/item_record.hpp"
#include "validation/failure_capture.hpp"
#include "validation/plain_run.hpp"
#include "validation/simulated_input.hpp"

namespace pelk {
namespace {

// Drives the interface with simulated mouse and keys, one call per frame, and checks the outcome
// in the app's state and in the items the last frame drew. A control is pressed in one frame and
// released in the next, and its check comes later still, once the app has handled the input. The
// frames form a chain: later ones rely on the receiver, emitters, time and view settings that
// earlier ones left. Moving a press therefore means moving its release and its check too.
constexpr const char* kRowKey = "##length";  // one per row of the route table
constexpr const char* kArrivalKey = "##arrival_button";

bool near(PlanPoint a, PlanPoint b, float tolerance) { return glm::distance(a, b) <= tolerance; }

// The rows of the route table the last frame drew.
std::vector<glm::vec2> routeRows() {
  std::vector<glm::vec2> rows;
  // The label alone does not identify the table, so the window title must also start with
  // "Receiver paths"; rfind from position 0 is a prefix test. Centres keep the recording order, so
  // rows[1] is the second row.
  for (const RecordedItem& item : recordedItems())
    if (item.label == kRowKey && item.window.rfind("Receiver paths", 0) == 0)
      rows.push_back({(item.min.x + item.max.x) * 0.5f, (item.min.y + item.max.y) * 0.5f});
  return rows;
}
std::size_t rowCount() { return routeRows().size(); }

void pressControl(App& app, std::int32_t frame, const char* key) {
  pressMouseAt(app, recordedControlCentre(app, frame, key));
}

int32_t emitters(App& app) { return app.document.project.emitterCount(); }

// The edit protocol around a change of the project made by the run.
template <typename Change>
void edit(App& app, Change&& change) {
  beginEdit(app.document);
  change(app.document.project);
  changed(app);
  commitEdit(app.document);
}

// Calls the commands directly, so add, undo and redo fit into one frame without mouse input. It
// must leave two emitters, because the drag of frames 81 to 83 and the removals of frame 84 need
// them.
void emitterEdits(App& app, std::int32_t frame) {
  addEmitter(app);
  dumpUiFailure(app, frame,
                emitters(app) == 2 && app.document.project.activeEmitter == 1,
                "Add emitter failed");
  undo(app);
  dumpUiFailure(app, frame, emitters(app) == 1, "Undo add emitter failed");
  redo(app);
  edit(app, [](Project& p) { p.emitterView = EmitterView::allWaves; });
  dumpUiFailure(app, frame, emitters(app) == 2, "Redo add emitter failed");
}

// The drag target (2.5, 2.5) also serves as a marker: the emitter found there later is the former
// second one.
void emitterRemovals(App& app, std::int32_t frame) {
  dumpUiFailure(app, frame, near(app.document.project.emitter(1).pos, {2.5f, 2.5f}, 0.01f),
                "Second emitter drag failed");
  removeEmitter(app);
  dumpUiFailure(app, frame, emitters(app) == 1, "Remove emitter failed");
  undo(app);
  dumpUiFailure(app, frame, emitters(app) == 2 && app.document.project.activeEmitter == 1,
                "Undo remove failed");
  // Removing index 0 is the special case: the primary slot cannot stay empty, so the second
  // emitter has to move into primarySource. A count of one would not show which emitter survived,
  // but the position does.
  edit(app, [](Project& p) { p.activeEmitter = 0; });
  removeEmitter(app);
  dumpUiFailure(
      app, frame,
      emitters(app) == 1 && near(app.document.project.primarySource.pos, {2.5f, 2.5f}, 0.01f),
      "Primary removal promotion failed");
  undo(app);
  dumpUiFailure(app, frame, emitters(app) == 2, "Undo primary removal failed");
}

void receiverAndPaths(App& app, std::int32_t frame) {
  const Project& p = app.document.project;
  const ControlsBarAnchors& bar = app.mainWindow.barAnchors;
  switch (frame) {
    case 52: pressControl(app, frame, "Receiver"); break;
    case 54:
      // The tool must be active before the click below, or no receiver would be placed at (2, 1).
      dumpUiFailure(app, frame, app.plan.tool == kToolReceiver,
                    "Receiver tool target was not visible after the wall selection");
      pressMouseAt(app, planToScreen(app, {2.0f, 1.0f}));
      break;
    case 55:
      releaseMouse(app);
      clearSelection(app.selection, app.selector);
      break;
    case 56:
      dumpUiFailure(app, frame,
                    p.hasReceiver && p.receiverCount() == 1 &&
                        near({p.currentReceiver.position.x, p.currentReceiver.position.y},
                             {2.0f, 1.0f}, 0.001f),
                    "First receiver placement did not establish the reception reference");
      pressControl(app, frame, "Select / move");
      break;
    case 58: pressMouseAt(app, bar.reflectionsSwitch); break;
    case 61:
      dumpUiFailure(app, frame, !p.reflections && app.coverage.receiverPaths.size() == 1,
                    "Reflection toggle did not switch to direct-only");
      // The key goes down here and up in the next frame; frame 63 checks the undo.
      sendCtrlKey(app, kScancodeZ, true);
      break;
    case 62: sendCtrlKey(app, kScancodeZ, false); break;
    case 63:
      dumpUiFailure(app, frame, p.reflections && app.coverage.receiverPaths.size() > 1,
                    "Undo did not restore reflection model");
      break;
    case 64: pressMouseAt(app, bar.inspectPathsButton); break;
    case 66:
      dumpUiFailure(app, frame, app.coverage.receiverPathsOpen && rowCount() > 0,
                    "Path inspector did not open");
      break;
    case 67: {
      const std::vector<glm::vec2> rows = routeRows();
      dumpUiFailure(app, frame, rows.size() > 1, "Path inspector did not open");
      pressMouseAt(app, rows[1]);
      break;
    }
    case 69: {
      // A table row is not an index into receiverPaths: displayedPaths translates it. If it gave
      // {4, 0, 2}, the click on the second row must have set selectedPath to 0.
      const std::vector<int32_t> shown = displayedPaths(app.coverage.receiverPaths, app.viewSettings);
      dumpUiFailure(app, frame, shown.size() > 1 && shown[1] == app.coverage.selectedPath,
                    "Receiver path selection failed");
      break;
    }
    case 72:
      app.coverage.receiverPathsOpen = false;
      // The clock is stopped because the next checks expect exact times, 0 after the restart and 1
      // after one step. A running clock would move on between the frames.
      app.waveField.fieldPlaying = false;
      pressMouseAt(app, bar.restartButton);
      break;
    case 74:
      dumpUiFailure(app, frame, app.waveField.fieldTime == 0.0f, "Restart failed");
      pressMouseAt(app, bar.stepButton);
      break;
    case 76:
      dumpUiFailure(app, frame,
                    std::fabs(app.waveField.fieldTime - 1.0f) < 1e-6f && !app.waveField.fieldPlaying,
                    "Step failed");
      // Forced off so that a single click has to turn it on, whatever the setting was before.
      app.viewSettings.repeat = false;
      pressMouseAt(app, bar.repeatSwitch);
      break;
    case 78: dumpUiFailure(app, frame, app.viewSettings.repeat, "Repeat toggle failed"); break;
    case 80: emitterEdits(app, frame); break;
    // The button stays down while frame 82 moves the cursor, and the release in frame 83 ends the
    // drag.
    case 81: pressMouseAt(app, planToScreen(app, p.emitter(p.activeEmitter).pos)); break;
    case 82: simulatedCursor = planToScreen(app, {2.5f, 2.5f}); break;
    case 84: emitterRemovals(app, frame); break;
    case 53:
    case 57:
    case 59:
    case 65:
    case 68:
    case 73:
    case 75:
    case 77:
    case 83: releaseMouse(app); break;
    default: break;
  }
}

void checkRows(App& app, std::int32_t frame, std::size_t rows, const char* message) {
  dumpUiFailure(app, frame, rowCount() == rows, message);
}

void pointInspection(App& app, std::int32_t frame) {
  // Read anew in each call, so row counts are compared with the current paths.
  const std::size_t paths = app.coverage.receiverPaths.size();
  ViewSettings& view = app.viewSettings;
  switch (frame) {
    case 90:
      // Both flags start opposite to what frame 94 expects, so the inspection itself must open the
      // path window and leave the clean view.
      app.coverage.receiverPathsOpen = false;
      view.clean = true;
      pressControl(app, frame, "Inspect reception");
      break;
    case 92: pressMouseAt(app, planToScreen(app, {2.5f, 1.5f})); break;
    case 94: {
      const Receiver& r = app.document.project.currentReceiver;
      // The allowed error shrinks as the zoom grows: at a planZoom of 100 the receiver may lie
      // 0.02 from the clicked point.
      dumpUiFailure(
          app, frame,
          near({r.position.x, r.position.y}, {2.5f, 1.5f}, 2.0f / app.plan.planZoom) &&
              app.coverage.receiverPathsOpen && view.inspect && !view.clean,
          "Point inspection failed");
      dumpUiFailure(app, frame, rowCount() >= 1 && rowCount() <= 3, "Strongest route table");
      break;
    }
    case 95: pressControl(app, frame, kArrivalKey); break;
    case 97: {
      const int32_t selected = app.coverage.selectedPath;
      // The range test comes first, so && skips the lookup below when selectedPath is negative or
      // past the end.
      const bool valid = selected >= 0 && std::size_t(selected) < paths;
      dumpUiFailure(
          app, frame,
          valid && !app.waveField.fieldPlaying &&
              std::fabs(app.waveField.fieldTime -
                        pathDelayNs(app.coverage.receiverPaths[std::size_t(selected)])) <
                  0.001f,
          "Arrival jump failed");
      break;
    }
    case 99:
      // A limit of 0 shows all rows. The table reflects new settings only when it is next drawn,
      // so each setting is checked a frame later.
      view.pathLimit = 0;
      view.minimumPathDbm = -300.0f;
      break;
    case 100:
      // More than three paths are required, or the full table could not be told from the one to
      // three rows of frame 94.
      dumpUiFailure(app, frame, rowCount() == paths && paths > 3, "All path rows missing");
      view.pathLimit = 5;
      break;
    case 101:
      // Four paths must give four rows, twelve paths five.
      checkRows(app, frame, std::min<std::size_t>(paths, 5), "Top five rows");
      view.pathLimit = 10;
      break;
    case 102:
      checkRows(app, frame, std::min<std::size_t>(paths, 10), "Top ten rows");
      view.minimumPathDbm = 0.0f;
      break;
    case 103:
      checkRows(app, frame, 0, "Threshold did not clear route table");
      // A marker time: with an empty table the arrival button must do nothing, so frame 105
      // expects exactly 5.0. The exact comparison works because the value is stored, not computed,
      // and playback has stopped.
      app.waveField.fieldTime = 5.0f;
      pressControl(app, frame, kArrivalKey);
      break;
    case 105:
      dumpUiFailure(app, frame, app.waveField.fieldTime == 5.0f,
                    "Empty route arrival action was enabled");
      view.minimumPathDbm = -95.0f;
      view.pathLimit = 0;
      break;
    case 106:
      dumpUiFailure(app, frame, rowCount() > 3, "Routes did not return after lowering threshold");
      break;
    case 91:
    case 93:
    case 96:
    case 104: releaseMouse(app); break;
    default: break;
  }
}

}  // namespace

// Frames 85 to 89 match no case in pointInspection and pass without input.
void driveReceptionInspectionChapter(App& app, std::int32_t frame) {
  if (frame <= 84)
    receiverAndPaths(app, frame);
  else
    pointInspection(app, frame);
}

}  // namespace pelk
