// Frames 892 to 1131 of "--ui-test-render11": the "Furniture labels" layer, judged by the pixels
// of the last frame. With the layer off a furniture name never reaches the image, renamed or
// selected; on, it shows and follows renames; the object stays pickable; the switch sits right
// of "Furniture", answers on its own and is disabled while furniture is hidden; the workspace
// keeps it (on when a saved workspace does not say); the 2D export follows its own flag. Six
// passes of 40 frames: 2D, 3D and split, each in English then French.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>

#include "app/app.hpp"
#include "app/app_selection.hpp"
#include "app/app_workspace.hpp"
#include "app/edit_commands.hpp"
#include "app/scene_selector_state.hpp"
#include "app/selection_state.hpp"
#include "app/workspace_json.hpp"
#include "files/project_json.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "ui/export_frame.hpp"
#include "ui/widgets/item_record.hpp"
#include "validation/camera_navigation.hpp"
#include "validation/label_visibility.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Frame 973 is 81 frames after the first, which makes it step 1 of pass 2: the 3D view in English.
constexpr std::int32_t kFirstFrame = 892;
constexpr std::int32_t kPassFrames = 40;
constexpr int kPasses = 6;
constexpr const char* kObjectId = "label-test";

// State carried from step to step within a pass. Each pass overwrites it, because images are
// comparable only within the same view and language.
struct FurnitureLabelRun {
  std::vector<std::uint8_t> hidden;  // image A: labels off
  std::vector<std::uint8_t> shown;   // image B: labels on
  std::string baseline;
};
FurnitureLabelRun run;

// Integer division pairs the passes: 0 and 1 give value 0, 2 and 3 give 1, 4 and 5 give 2. The
// order of the ViewMode values therefore matters here.
ViewMode viewModeOf(int pass) { return ViewMode(pass / 2); }  // plan, 3D, split, two each

Project furnitureLabelFixture() {
  Project p = wallRoomProject();
  // The table covers (3, 3) to (4, 4) and is 0.7 high; the picking click of step 18 aims at its
  // centre, (3.5, 3.5), and in 3D at its top. Moving it means changing that click too.
  FurnitureObject table = smallFurniture(kObjectId, "Table", {3.0f, 3.0f}, {1.0f, 1.0f, 0.7f});
  table.appearance = 3;
  p.furniture = {table};
  p.notes = {PlanNote{"note", "Note", {6.0f, 4.0f}, false}};
  return p;
}

// The view being drawn: the plan, the 3D viewport, or both side by side at the plan's height.
ScreenRect viewRect(App& app, ViewMode viewMode) {
  const ScreenRect plan = planCanvasRect(app);
  if (viewMode == ViewMode::plan) return plan;
  const ScreenRect scene = sceneViewportRect(app);
  if (viewMode == ViewMode::scene) return scene;
  // The width runs from the plan's left edge to the scene's right edge, so any gap between them is
  // included. With the plan at x = 0 and a scene at x = 610 that is 590 wide, the result is 1200
  // wide.
  return {plan.x, plan.y, scene.x + scene.width - plan.x, plan.height};
}

std::vector<std::uint8_t> capture(App& app, int pass) {
  return captureLabelViewport(app, viewRect(app, viewModeOf(pass)), "Furniture label test readback",
                              "Invalid furniture-label test viewport");
}

// Even passes run in English (1), odd ones in French (0). Room labels are switched off so that
// furniture names are the text under test, and the table is selected so that its name is also
// checked in the selected state. The baseline is taken last, once the fixture is in place.
void setUpPass(App& app, int pass) {
  startLabelPass(app, furnitureLabelFixture(), viewModeOf(pass), pass % 2 == 0 ? 1 : 0);
  app.plan.showRoomLabels = false;
  app.plan.showFurnitureLabels = false;
  select(app, ElementKind::furniture, 0, kObjectId);
  app.plan.tool = 0;
  run.baseline = projectToJson(app.document.project);
}

void rename(App& app, const char* name) {
  // Written straight into the project, without an edit command, so the undo stack stays empty as
  // checkWorkspace() requires.
  app.document.project.furniture.at(0).name = name;
}

// The two switches of the "Visible layers" popup as the last frame drew them.
struct LayerSwitches {
  glm::vec2 furniture;
  glm::vec2 labels;
};
// Needs the popup to be open in the last drawn frame. "Furniture" is looked up in the window that
// holds "Furniture labels", so a control with the same name in another window cannot be taken for
// it.
LayerSwitches layerSwitches() {
  const std::vector<RecordedItem>& items = recordedItems();
  const RecordedItem* labels = findRecordedItem(items, "Furniture labels");
  const RecordedItem* furniture =
      labels ? findRecordedItem(items, "Furniture", labels->window) : nullptr;
  expect(labels && furniture, "The Visible layers popup did not open");
  const auto centre = [](const RecordedItem& item) {
    return glm::vec2((item.min.x + item.max.x) * 0.5f, (item.min.y + item.max.y) * 0.5f);
  };
  return {centre(*furniture), centre(*labels)};
}

void checkWorkspace(App& app) {
  app.plan.showFurnitureLabels = false;
  nlohmann::json saved = workspaceToJson(app);
  const WorkspaceState state = workspaceFromJson(saved);
  expect(!state.view.furnitureLabels, "Furniture labels not serialized");
  // Turned on between saving and restoring, so that the restore has something to change; otherwise
  // the next check would pass even if applyWorkspace() did nothing.
  app.plan.showFurnitureLabels = true;
  WorkspaceState copy = state;
  applyWorkspace(app, copy);
  expect(!app.plan.showFurnitureLabels, "Furniture label visibility not restored");
  // Imitates a workspace saved without this setting: with the key gone, reading must fall back to
  // labels shown.
  saved["view"].erase("furnitureLabels");
  expect(workspaceFromJson(saved).view.furnitureLabels,
         "Older projects no longer show furniture labels by default");
  // Holds only because step 12 gave the table back its first name, and because switching layers is
  // neither a project change nor an undo step.
  expect(projectToJson(app.document.project) == run.baseline && app.document.undoStack.empty(),
         "Furniture label toggle changed geometry or history");
}

void checkExport(App& app) {
  VideoExportJob job;
  job.project = app.document.project;
  job.plan = app.document.planGeometry.geometry;
  job.planMin = {0.0f, 0.0f};
  job.planMax = {8.0f, 6.0f};
  job.view.visible = false;
  job.view.legend = false;
  job.roomLabels = false;
  job.furnitureLabels = false;
  VideoExportSettings settings;
  settings.frameCount = 2;
  // Reference image without names. A rename must leave it identical, and turning on the flag must
  // then change it, all on frame 0 so that time plays no part.
  const std::vector<std::uint8_t> first = renderExportFrame(app.renderer, job, nullptr, settings, 0);
  job.project.furniture.at(0).name = "Canape";
  expect(renderExportFrame(app.renderer, job, nullptr, settings, 0) == first,
         "2D export still shows hidden furniture names");
  job.furnitureLabels = true;
  expect(renderExportFrame(app.renderer, job, nullptr, settings, 0) != first,
         "2D export does not show enabled furniture names");
}

// Changes and readings are two steps apart: what steps 6, 9, 12 and 15 set is read back at 8, 11,
// 14 and 17, because a capture holds the last drawn frame. Steps without a case simply let the
// interface draw.
void step(App& app, int pass, int s, std::int32_t frame) {
  switch (s) {
    case 0: setUpPass(app, pass); break;
    case 5: run.hidden = capture(app, pass); break;
    case 6: rename(app, "Canape"); break;
    case 8:
      // Equal pixels after a rename show that the name itself is not drawn, which a check of the
      // flag alone could not.
      expect(capture(app, pass) == run.hidden, "Hidden furniture name still affects the viewport");
      break;
    case 9: app.plan.showFurnitureLabels = true; break;
    case 11:
      run.shown = capture(app, pass);
      expect(run.shown != run.hidden, "Furniture labels toggle has no visible effect");
      break;
    // Restores the fixture's name, which the label must follow and which the later comparison with
    // the baseline depends on.
    case 12: rename(app, "Table"); break;
    case 14:
      expect(capture(app, pass) != run.shown, "Visible furniture name was not updated");
      break;
    case 15: app.plan.showFurnitureLabels = false; break;
    case 17:
      expect(capture(app, pass) == run.hidden, "Furniture labels did not hide the selected name");
      break;
    case 18:
      // Cleared first, so the selection found at step 20 can only come from the click.
      clearSelection(app.selection, app.selector);
      // Only the pure 3D passes click in the scene; plan and split passes click on the plan.
      pressMouseAt(app, viewModeOf(pass) == ViewMode::scene ? worldToScreen(app, {3.5f, 3.5f}, 0.7f)
                                                            : planToScreen(app, {3.5f, 3.5f}));
      break;
    case 19: releaseMouse(app); break;
    case 20:
      expect(selectedElementId(app.selection, app.document.project) == kObjectId,
             "Furniture cannot be picked with its label hidden");
      break;
    case 21: pressMouseAt(app, recordedControlCentre(app, frame, "Visibility")); break;
    case 22: releaseMouse(app); break;
    case 24: {
      const LayerSwitches at = layerSwitches();
      // Same row to within one pixel, with the label switch on the right.
      expect(std::abs(at.labels.y - at.furniture.y) < 1.0f && at.labels.x > at.furniture.x,
             "Furniture label switch is not next to Furniture");
      captureScreenshot(app.renderer, validationPath(fmt::format("furniture-labels-{}.bmp", pass)));
      break;
    }
    // Labels have been off since step 15, so this click must turn them on and leave the furniture
    // layer on.
    case 25: pressMouseAt(app, layerSwitches().labels); break;
    case 26: releaseMouse(app); break;
    case 27:
      expect(app.plan.showFurnitureLabels && app.plan.showFurniture,
             "Furniture label switch does not respond independently");
      pressMouseAt(app, layerSwitches().furniture);
      break;
    case 28: releaseMouse(app); break;
    case 29:
      expect(!app.plan.showFurniture && app.plan.showFurnitureLabels,
             "Hiding furniture discarded label visibility");
      // Clicks the label switch while furniture is hidden. Step 31 expects the value to be still
      // on, which shows that the disabled switch ignored the click.
      pressMouseAt(app, layerSwitches().labels);
      break;
    case 30: releaseMouse(app); break;
    case 31:
      expect(app.plan.showFurnitureLabels, "Hidden furniture does not disable its label control");
      break;
    case 32: setKey(app.input, kScancodeEscape, true); break;
    case 33:
      setKey(app.input, kScancodeEscape, false);
      checkWorkspace(app);
      break;
    case 35:
      // The export is 2D, so it is checked in the two plan passes only.
      if (viewModeOf(pass) == ViewMode::plan) checkExport(app);
      break;
    case 37:
      appendSummaryLine(
          "furniture-label-visibility.txt",
          fmt::format("PASS {} / {}: final viewport pixels verify hidden/visible/renamed/selected "
                      "names, object picking, adjacent switches, disabled state, saved "
                      "workspace/legacy defaults, export labels and unchanged geometry/history.\n",
                      std::array{"2D", "3D", "Split"}[std::size_t(viewModeOf(pass))],
                      pass % 2 == 0 ? "English" : "French"));
      break;
    default: break;
  }
}

}  // namespace

void driveFurnitureLabelsTest(App& app, std::int32_t frame) {
  // Returns before the input step begins, so frames outside the range leave the simulated input
  // untouched.
  if (frame < kFirstFrame || frame >= kFirstFrame + kPasses * kPassFrames) return;
  beginInputStep(app);
  step(app, (frame - kFirstFrame) / kPassFrames, (frame - kFirstFrame) % kPassFrames, frame);
  endInputStep(app);
}

}  // namespace pelk
