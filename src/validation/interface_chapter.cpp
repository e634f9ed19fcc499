// Frames 2100 to 2166 of "--ui-test-interface": the Build emitter tool against the emitter
// inspector, the help button and its reference, a visibility switch by mouse and keyboard, an
// obstacle selected, dragged, deleted, hidden and cancelled with the mouse, its four resize
// handles, a right-button pan of the 3D camera and the 1024 x 1024 coverage map.
#include <fmt/format.h>

#include <cmath>
#include <filesystem>

#include "app/app.hpp"
#include "app/app_coverage.hpp"
#include "app/app_edit.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_selection.hpp"
#include "app/app_undo.hpp"
#include "app/app_workspace.hpp"
#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/help_window_state.hpp"
#include "app/inspector_state.hpp"
#include "app/plan_editing.hpp"
#include "app/scene_view_state.hpp"
#include "app/view_mode.hpp"
#include "field2d/convergence_study.hpp"
#include "files/builtin_projects.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "radio/reception.hpp"
#include "render/renderer.hpp"
#include "ui/widgets/item_record.hpp"
#include "validation/failure_capture.hpp"
#include "validation/interface_chapters.hpp"
#include "validation/simulated_input.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// The installed interface library's Tab reaches text fields only: the keyboard moves off the
// clicked switch and back with the arrow keys, and Space then activates it.
constexpr int32_t kScancodeDown = 81;
constexpr int32_t kScancodeUp = 82;

ImGuiID toolIdentifier = 0;  // the Build activity's emitter tool, read at frame 2101

// The corner is off the grid so that the checks can tell a click from a drag: a click must leave
// it at (4.03, 3.02), while a drag must bring it to whole coordinates.
FurnitureObject mouseBox() {
  FurnitureObject box;
  box.id = "mouse-box";
  box.name = "Mouse box";
  box.pos = {4.03f, 3.02f};
  box.size = {1.0f, 1.0f};
  box.height = 1.0f;
  box.epsilon = 2.0f;
  box.sigma = 0.008f;
  box.fieldEnabled = true;
  return box;
}

float distance(glm::vec2 a, glm::vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// With no furniture the result is a point far outside the plan, so a distance check fails with its
// own message instead of reading an empty vector. boxSize does the same.
PlanPoint boxCorner(App& app) {
  return app.document.project.furniture.empty() ? PlanPoint{-1e9f, -1e9f}
                                              : app.document.project.furniture[0].pos;
}
glm::vec2 boxSize(App& app) {
  return app.document.project.furniture.empty() ? glm::vec2(-1e9f)
                                              : app.document.project.furniture[0].size;
}

// The identifiers of the controls labelled `key`, in drawing order.
std::vector<ImGuiID> identifiersOf(std::string_view key) {
  // The part of a label after "##" is not shown, so it is cut off before comparing: "Emitter##2"
  // matches "Emitter". Without "##", find returns npos and substr keeps the whole label.
  std::vector<ImGuiID> found;
  for (const RecordedItem& item : recordedItems()) {
    const std::string_view label = item.label;
    if (label.substr(0, label.find("##")) == key) found.push_back(item.id);
  }
  return found;
}

// Presses, releases and checks fall on separate frames so that the interface sees a full click
// before its effect is tested. The keyboard part relies on the focus left by the last mouse click,
// so the order of the frames matters.
void toolbarAndSwitches(App& app, std::int32_t frame) {
  switch (frame) {
    case 2100: app.inspector.inspectorTab = 0; break;
    case 2101: {
      // Read before the emitter is selected below, so the first match is taken as the drawing
      // tool. Its identifier is kept for the comparison at frame 2104.
      const std::vector<ImGuiID> tools = identifiersOf("Emitter");
      toolIdentifier = tools.empty() ? 0 : tools.front();
      dumpUiFailure(app, frame, toolIdentifier != 0, "BUILD Emitter tool was not rendered");
      select(app, ElementKind::emitter, 0, app.document.project.primarySource.id);
      app.inspector.inspectorTab = 0;
      break;
    }
    case 2102:
      pressMouseAt(app, recordedControlCentre(app, frame, "Advanced settings"));
      break;
    case 2103:
    case 2105:
    case 2108:
    case 2111:
      releaseMouse(app);
      break;
    case 2104: {
      // The selection panel above the drawing tools now draws the source view's selector.
      const std::vector<ImGuiID> emitters = identifiersOf("Emitter");
      // Two matches are needed, since one alone could be just the tool. The panel is drawn above
      // the tools, so its selector comes first; 0 stands for not found and fails the next check.
      const ImGuiID sourceView = emitters.size() > 1 ? emitters.front() : 0;

      dumpUiFailure(app, frame, sourceView != 0, "Source view Emitter inspector was not opened");
      dumpUiFailure(app, frame, sourceView != toolIdentifier,
                    "BUILD Emitter conflicts with Source view Emitter ID");
      pressMouseAt(app, app.mainWindow.topBarAnchors.helpButton);
      break;
    }
    case 2106:
      dumpUiFailure(app, frame, app.help.helpWindowOpen, "Help button did not open reference");
      // The path is relative, so the run has to start in the folder that holds docs. The size test
      // rejects a file that is present but almost empty.
      dumpUiFailure(app, frame, std::filesystem::file_size("docs/interface-reference.md") > 1000,
                    "Reference documentation missing");
      app.help.helpWindowOpen = false;
      break;
    case 2107:
      pressMouseAt(app, recordedControlCentre(app, frame, "Visibility"));
      break;
    case 2110:
      pressMouseAt(app, recordedControlCentre(app, frame, "Structure"));
      break;
    case 2113:
      // The mouse click has turned the switch off, so the keyboard has to turn it on again. The
      // check at frame 2119 therefore expects the opposite value and cannot pass on the mouse
      // click's result.
      dumpUiFailure(app, frame, !app.plan.showStructure, "Display switch did not turn off structure");
      setKey(app.input, kScancodeDown, true);
      break;
    case 2114: setKey(app.input, kScancodeDown, false); break;
    case 2115:
    // Pressed on 2115 and released on 2116, which brings the focus back to the switch that the
    // Down key left.
    case 2116: setKey(app.input, kScancodeUp, frame == 2115); break;
    case 2117: setKey(app.input, kScancodeSpace, true); break;
    case 2118: setKey(app.input, kScancodeSpace, false); break;
    case 2119:
      dumpUiFailure(app, frame, app.plan.showStructure, "Display switch keyboard activation failed");
      // The key stays down past the end of this function; obstacleMouseEditing releases it on
      // frame 2120.
      setKey(app.input, kScancodeEscape, true);
      writeSummaryFile("interface-ui.txt",
                       "Toolbar help and packaged reference, display switch mouse and keyboard "
                       "activation passed.\n");
      break;
    default:
      break;
  }
}

// Puts one obstacle through a click, a drag, Delete, a click while hidden and a cancelled drag.
// The steps build on one another: after the redo at frame 2125 the box covers (5, 4) to (6, 5),
// and the later frames press and check there.
void obstacleMouseEditing(App& app, std::int32_t frame) {
  // Serves both as the end of the first drag and as the point where the moved box is pressed
  // later.
  const PlanPoint inside{5.25f, 4.25f};
  switch (frame) {
    case 2120:
      setKey(app.input, kScancodeEscape, false);
      resetProject(app, apartmentSample(), false);
      app.mainWindow.viewMode = ViewMode::plan;
      app.waveField.fieldPlaying = true;
      app.plan.tool = 0;
      beginEdit(app.document);
      app.document.project.furniture = {mouseBox()};
      changed(app);
      commitEdit(app.document);
      // Putting the box in place is an edit of its own. Its undo entry is removed so that the
      // drag's entry can be counted as the only one.
      app.document.undoStack.clear();
      break;
    case 2122:
      // This point is (0.22, 0.23) from the box's corner. Moving the cursor by (1, 1) takes the
      // corner to (5.03, 4.02), which snaps to (5, 4); a drag that put the corner under the cursor
      // would lose that offset.
      pressMouseAt(app, planToScreen(app, {4.25f, 3.25f}));
      break;
    case 2123:
      dumpUiFailure(app, frame,
                    app.selection.selectedFurniture == 0 && app.plan.canvasDrag == PlanDrag::furniture,
                    "Obstacle mouse selection failed");
      dumpUiFailure(app, frame, distance(boxCorner(app), {4.03f, 3.02f}) < 0.001f,
                    "Clicking an off-grid obstacle moved it before dragging");
      simulatedCursor = planToScreen(app, inside);
      break;
    case 2124:
    case 2127:
    case 2133:
      releaseMouse(app);
      break;
    case 2125:
      dumpUiFailure(app, frame, distance(boxCorner(app), {5.0f, 4.0f}) < 0.01f,
                    "Obstacle drag jumped or failed");
      dumpUiFailure(app, frame, app.document.undoStack.size() == 1,
                    "Obstacle drag must create one undo entry");
      // Undo has to return to the off-grid start, not to a snapped one, and redo to the snapped
      // end.
      undo(app);
      dumpUiFailure(app, frame, distance(boxCorner(app), {4.03f, 3.02f}) < 0.01f,
                    "Obstacle undo failed");
      redo(app);
      dumpUiFailure(app, frame, distance(boxCorner(app), {5.0f, 4.0f}) < 0.01f,
                    "Obstacle redo failed");
      break;
    case 2126:
    case 2132:
    case 2135:
      pressMouseAt(app, planToScreen(app, inside));
      break;
    case 2128:
    case 2129: setKey(app.input, kScancodeDelete, frame == 2128); break;
    case 2130:
      dumpUiFailure(app, frame, app.document.project.furniture.empty(),
                    "Selected obstacle Delete key failed");
      // Brings the deleted box back before its layer is hidden, so the press at frame 2132 falls
      // on an obstacle that exists but must not react.
      undo(app);
      app.plan.showFurniture = false;
      break;
    case 2134:
      dumpUiFailure(app, frame,
                    app.selection.selectedFurniture == -1 && app.plan.canvasDrag == PlanDrag::none,
                    "Hidden furniture captured mouse");
      app.plan.showFurniture = true;
      break;
    case 2136:
      simulatedCursor = planToScreen(app, {6.25f, 5.25f});
      break;
    // Escape goes down while the mouse button is still held. The release on the next frame must
    // then not commit the move towards (6, 5).
    case 2137: setKey(app.input, kScancodeEscape, true); break;
    case 2138:
      setKey(app.input, kScancodeEscape, false);
      releaseMouse(app);
      break;
    case 2139:
      dumpUiFailure(
          app, frame,
          distance(boxCorner(app), {5.0f, 4.0f}) < 0.01f && app.plan.canvasDrag == PlanDrag::none,
          "Escape failed to cancel obstacle drag");
      writeSummaryFile("obstacle-mouse.txt",
                       "PASS: mouse selection, offset-preserving drag, one-step undo/redo, "
                       "Delete, hidden-layer picking, Escape cancellation.\n");
      break;
    default:
      break;
  }
}

// A handle drag: press at `from` on frame `first`, cursor to `to`, release (or Escape).
bool handleDrag(App& app, std::int32_t frame, std::int32_t first, PlanPoint from, PlanPoint to,
                bool cancel) {
  if (frame == first) pressMouseAt(app, planToScreen(app, from));
  if (frame == first + 1) simulatedCursor = planToScreen(app, to);
  if (frame == first + 2) {
    // A cancelled drag leaves both Escape and the mouse button down; resizeHandles releases them
    // on frame 2156.
    if (cancel)
      setKey(app.input, kScancodeEscape, true);
    else
      releaseMouse(app);
  }
  // True during the three frames of the drag, which lets the caller skip its checks. Outside them
  // the call does nothing, so several drags can stand in one condition.
  return frame >= first && frame <= first + 2;
}

// Drags one edge handle at a time, pressing at the middle of the edge, and checks the result three
// frames after the press. It starts from the box at (5, 4) with size (1, 1) that
// obstacleMouseEditing leaves. The press points follow from the sizes reached so far, so changing
// one drag shifts those after it.
void resizeHandles(App& app, std::int32_t frame) {
  if (frame == 2140) {
    app.mainWindow.viewMode = ViewMode::plan;
    app.plan.tool = 0;
  }
  if (handleDrag(app, frame, 2141, {6.0f, 4.5f}, {7.0f, 4.5f}, false) ||
      handleDrag(app, frame, 2145, {6.0f, 4.0f}, {6.0f, 3.0f}, false) ||
      handleDrag(app, frame, 2149, {5.0f, 4.0f}, {8.0f, 4.0f}, false) ||
      handleDrag(app, frame, 2153, {6.0f, 5.0f}, {6.0f, 6.0f}, true))
    return;
  // The right edge goes from x = 6 to 7, so the width becomes 2 and the corner must stay where it
  // was.
  if (frame == 2144)
    dumpUiFailure(app, frame,
                  distance(boxSize(app), {2.0f, 1.0f}) < 0.01f &&
                      distance(boxCorner(app), {5.0f, 4.0f}) < 0.01f,
                  "Right resize handle failed");
  if (frame == 2148) {
    // The top edge is the one with the smaller y. Pulling it from 4 to 3 adds one unit of height
    // and moves the corner to (5, 3), while the lower edge stays at y = 5.
    dumpUiFailure(app, frame,
                  distance(boxSize(app), {2.0f, 2.0f}) < 0.01f &&
                      distance(boxCorner(app), {5.0f, 3.0f}) < 0.01f,
                  "Top resize handle failed");
    // Undo must give (2, 1), the size after the first drag. Returning to (1, 1) would mean that
    // two resizes had shared one entry.
    undo(app);
    dumpUiFailure(app, frame, distance(boxSize(app), {2.0f, 1.0f}) < 0.01f, "Resize undo failed");
    redo(app);
    // Selects the box again after undo and redo, as the next drag needs its handles.
    select(app, ElementKind::furniture, 0, app.document.project.furniture[0].id);
  }
  if (frame == 2152) {
    // The left edge is pulled to x = 8, past the right edge at 7. The width must stop at 0.05 with
    // the corner at 6.95, so that 6.95 + 0.05 still gives 7. The width is read before the undo
    // below restores the full size.
    const float width = boxSize(app).x;
    dumpUiFailure(app, frame,
                  std::fabs(width - 0.05f) < 0.001f &&
                      std::fabs(boxCorner(app).x + width - 7.0f) < 0.001f,
                  "Left handle minimum/opposite anchor failed");
    undo(app);
    select(app, ElementKind::furniture, 0, app.document.project.furniture[0].id);
  }
  if (frame == 2156) {
    // Lets go of what the cancelled drag left down, then checks that the lower edge is back at y =
    // 5, which keeps the size at (2, 2).
    setKey(app.input, kScancodeEscape, false);
    releaseMouse(app);
    dumpUiFailure(app, frame, distance(boxSize(app), {2.0f, 2.0f}) < 0.01f,
                  "Bottom resize cancellation failed");
  }
}

// Sixteen cells of the 1024 x 1024 map against the CPU model, the mip chain, the 256 study
// readback and a save and reopen.
void highDetailCoverage(App& app, std::int32_t frame) {
  app.renderer.createCoverageTextures(1024);
  updateField(app);
  // If the map is still being refined after updateField, the powers are read back here at the
  // renderer's resolution, so that the checks below work on the detailed map.
  if (app.renderer.coverageRefining())
    app.coverage.coveragePowers =
        app.renderer.readCoverage(app.renderer.coverageResolution);
  const std::vector<float>& levels = app.coverage.coveragePowers;
  dumpUiFailure(app, frame, levels.size() == 1048576, "High-detail map was not calculated");
  const GlTexture& texture = app.renderer.coverage.powerField;
  // Halving 1024 down to 1 takes ten steps, which with the full size makes 11 levels.
  dumpUiFailure(app, frame, texture.width == 1024 && glTextureLevels(texture) == 11,
                "Coverage mip chain missing");
  const std::array<float, 4> b = app.coverage.coveragePreviewBounds;
  const float height = app.document.project.currentReceiver.position.z;
  // The rows are 137, 388, 639 and 890 and the columns 113, 370, 627 and 884, which spreads the
  // sixteen samples over the map.
  for (int r = 137; r < 1024; r += 251)
    for (int c = 113; c < 1024; c += 257) {
      // The half cell moves the sample to the cell's centre: column 113 lies at 113.5 / 1024,
      // about 0.111 of the width. The bounds hold the minimum x and y first, then the maximum.
      const PlanPoint p{b[0] + (float(c) + 0.5f) / 1024.0f * (b[2] - b[0]),
                        b[1] + (float(r) + 0.5f) / 1024.0f * (b[3] - b[1])};
      const float cpu = combinedReceivedPower(app.document.project, p, height);
      // The map is stored row by row, so the row is multiplied by the width of 1024.
      dumpUiFailure(app, frame, std::fabs(levels[std::size_t(r) * 1024 + c] - cpu) < 0.25f,
                    "High-resolution coverage disagrees with CPU");
    }
  // 256 x 256 is 65536 values, and this size must not follow the map's own resolution of 1024.
  dumpUiFailure(app, frame, app.renderer.readCoverage(256).size() == 65536,
                "Comparison snapshot resolution changed");
  // Copied before reopening replaces the camera. It is the pan left by the right-button drag, so a
  // camera reset to a zero pan would be noticed.
  const glm::vec3 target = app.renderer.camera.pan;
  const std::filesystem::path saved = validationPath("resize-pan-coverage.pelk");
  saveProjectTo(app, saved);
  openWorkspace(app, saved);
  // The pan is compared exactly, so the saved numbers must read back to the same floats. The size
  // (2, 2) is the one left by the resize checks.
  dumpUiFailure(app, frame,
                app.renderer.camera.pan == target &&
                    app.renderer.coverageResolution == 1024 &&
                    distance(boxSize(app), {2.0f, 2.0f}) < 0.01f,
                "Resize, camera or map detail did not survive save/reopen");
  app.mainWindow.viewMode = ViewMode::split;
  app.plan.showCoverage = true;
}

void panAndCoverage(App& app, std::int32_t frame) {
  OrbitCamera& camera = app.renderer.camera;
  switch (frame) {
    case 2157:
      app.mainWindow.viewMode = ViewMode::scene;
      camera.pan = {0.0f, 0.0f, 0.0f};
      // Fixed values that the check at frame 2162 compares exactly: a pan must leave both
      // untouched, so no margin is needed.
      camera.yaw = 0.75f;
      camera.pitch = 0.8f;
      break;
    case 2159:
      simulatedCursor = app.sceneView.sceneViewportCentre;
      setMouseButton(app.input, MouseButton::right, true);
      break;
    case 2160:
      simulatedCursor += glm::vec2(40.0f, 20.0f);
      break;
    case 2161: setMouseButton(app.input, MouseButton::right, false); break;
    case 2162:
      // The direction of the pan in space depends on the view angles, so the sum of the three
      // absolute parts is tested instead of a single axis.
      dumpUiFailure(app, frame,
                    std::fabs(camera.pan.x) + std::fabs(camera.pan.y) + std::fabs(camera.pan.z) >
                            0.1f &&
                        camera.yaw == 0.75f && camera.pitch == 0.8f,
                    "Right drag did not pan independently of orbit");
      break;
    case 2163:
      // Runs after the pan, because its save and reopen check uses the moved camera.
      highDetailCoverage(app, frame);
      break;
    case 2166:
      writeSummaryFile("resize-pan-coverage.txt",
                       "PASS: four resize edges, opposite anchor, minimum size, undo/redo, Escape; "
                       "right-button 3D pan; 1024 map/11 mips, CPU agreement, 256 study readback; "
                       "workspace round-trip.\n");
      break;
    default:
      break;
  }
}

}  // namespace

// The ranges must run in order, as each part goes on from the state the one before has left: the
// Escape key held from 2119, the moved box for the resize handles, and the resized box for the
// save and reopen check.
void driveInterfaceEditing(App& app, std::int32_t frame) {
  if (frame < 2120)
    toolbarAndSwitches(app, frame);
  else if (frame < 2140)
    obstacleMouseEditing(app, frame);
  else if (frame < 2157)
    resizeHandles(app, frame);
  else
    panAndCoverage(app, frame);
}

}  // namespace pelk
