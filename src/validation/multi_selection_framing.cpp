// Frames 129 to 137: framing a group ("Focus on selection", F) keeps every selected solid inside
// the plan canvas and the 3D view for a tall, turned object far from the rest, for a narrow and a
// wide view and nine camera orientations each, changes neither project nor history, survives the
// workspace JSON, and a view that is not shown frames once it is drawn.
#include <glm/vec3.hpp>

#include <array>
#include <cmath>
#include <stdexcept>

#include "app/app.hpp"
#include "app/app_workspace.hpp"
#include "app/scene_selector_state.hpp"
#include "app/scene_view.hpp"
#include "app/scene_view_state.hpp"
#include "app/selection_state.hpp"
#include "app/view_commands.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "app/workspace_json.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "model/identifiers.hpp"
#include "model/plan_analysis.hpp"
#include "model/project.hpp"
#include "render/renderer.hpp"
#include "render/scene_render.hpp"
#include "validation/camera_navigation.hpp"
#include "validation/multi_selection_run.hpp"
#include "validation/simulated_input.hpp"

namespace pelk {
namespace {

// Checks the framing by projecting the points of the selected solids and comparing them with the
// edges of each view. Frame 129 calls the fit functions directly on a wide group, for each canvas
// size and camera orientation, then installs a small fixture with only the plan shown. The
// following frames press F, confirm that the 3D framing waits, show the split view and check both
// views. The points under test are kept in one shared list, which has to match the current focus
// whenever a view is checked.
constexpr std::array<glm::vec2, 2> kCanvasSizes = {glm::vec2(240, 800), glm::vec2(1200, 400)};
// Three yaws by three pitches give nine orientations for each canvas size, so the two sizes make
// the 18 cases named in the final message.
constexpr std::array<float, 3> kYaws = {0.0f, 0.8f, 2.5f};
constexpr std::array<float, 3> kPitches = {0.12f, 0.7f, 1.5f};
constexpr float kPlanMargin = 0.08f;   // of the canvas on each side
// Normalized device coordinates run from -1 to 1, so 0.83 leaves 17 % of the half-extent free on
// each side. On a view 1200 px wide that is 0.17 * 600 = 102 px.
constexpr float kSceneExtent = 0.83f;  // of the half-extent of the view

// Filled from the wide group in frame 129 and replaced in frame 133 by the points the F key
// produced.
std::vector<glm::vec3> framingPoints;

// Reads the matrix left by the last render, so the scene must be drawn after a camera change and
// before this call. The negated condition also rejects NaN, for which both comparisons are false.
// Depth is not tested.
bool insideScene(App& app) {
  for (const glm::vec3& p : framingPoints) {
    const glm::vec3 ndc = ndcOf(app.renderer.viewProjection, p);
    if (!(std::abs(ndc.x) < kSceneExtent && std::abs(ndc.y) < kSceneExtent)) return false;
  }
  return true;
}

// Applies the plan's own transform, zoom first and then pan, to x and z; the height y plays no
// part in the plan. With a margin of 0.08 on a canvas of 240 by 800, a point must land between
// 19.2 and 220.8 px across and between 64 and 736 px down.
bool insidePlan(App& app, glm::vec2 size, float margin) {
  for (const glm::vec3& p : framingPoints) {
    const glm::vec2 px = glm::vec2(p.x, p.z) * app.plan.planZoom + app.plan.planPan;
    if (!(px.x >= margin * size.x && px.x <= (1.0f - margin) * size.x &&
          px.y >= margin * size.y && px.y <= (1.0f - margin) * size.y))
      return false;
  }
  return true;
}

// Draws at the tested size so that the renderer's viewProjection matches the fitted camera and the
// aspect ratio. Without it insideScene would judge the previous orientation.
void renderAt(App& app, glm::vec2 size) {
  SceneRenderInputs inputs;
  inputs.width = int32_t(size.x);
  inputs.height = int32_t(size.y);
  inputs.showCoverage = false;
  inputs.view = sceneRenderView(app.viewSettings);
  app.renderer.renderScene(app.document.project,
                         refreshPlanGeometry(app.document.planGeometry, app.document.project), inputs);
}

// Fits again for each orientation, since the outline of the group changes with the viewing
// direction. On failure the capture comes before the throw, while the camera that clipped the
// group is still set.
void checkSceneFraming(const MultiSelectionRun& run, glm::vec2 size) {
  App& app = run.app;
  for (const float yaw : kYaws)
    for (const float pitch : kPitches) {
      app.renderer.camera.yaw = yaw;
      app.renderer.camera.pitch = pitch;
      fitSceneToSelection(app.renderer, app.sceneView, size);
      renderAt(app, size);
      if (insideScene(app)) continue;
      captureMultiSelectFailure(run);
      throw std::runtime_error("3D group framing clipped selected geometry");
    }
}

// Adds a tall, turned copy of the first desk far from the others, frames the group at both sizes,
// then leaves the fixture and the camera ready for the F key.
void frameWideGroup(const MultiSelectionRun& run) {
  App& app = run.app;
  app.document.project = groupFixture();
  FurnitureObject tall = app.document.project.furniture.at(0);
  // The copy would otherwise share its identifier with the desk it was made from, and selection
  // goes by identifier.
  tall.id = newUuid();
  tall.pos = {70.0f, 60.0f};
  tall.size = {8.0f, 2.0f};
  tall.height = 9.0f;
  tall.yaw = 43.0f;  // degrees
  app.document.project.furniture.push_back(tall);
  refreshPlanGeometry(app.document.planGeometry, app.document.project);
  app.selection.multiSelection = elementList(app.document.project);
  // Both snapshots are taken after the group is built, so a difference later can come only from
  // the framing.
  const std::string json = currentJson(app);
  const std::size_t undoCount = app.document.undoStack.size();
  framingPoints = selectionShapes(app.selection, app.document.project);
  app.sceneView.focusPoints = framingPoints;
  for (const glm::vec2 size : kCanvasSizes) {
    fitPlanToSelection(app.plan, app.sceneView, size);
    dumpMultiSelectFailure(run, insidePlan(app, size, kPlanMargin),
                           "Plan group framing clipped selected geometry");
    checkSceneFraming(run, size);
  }
  dumpMultiSelectFailure(run, currentJson(app) == json && app.document.undoStack.size() == undoCount,
                         "Focus altered project/history");
  // The workspace stores the camera distance as zoom. The distance compared here is the one left
  // by the last fit, on the wide canvas at the last yaw and pitch.
  const WorkspaceState read = workspaceFromJson(workspaceToJson(app));
  dumpMultiSelectFailure(run, read.view.zoom == app.renderer.camera.distance,
                         "Wide group camera did not serialize");
  // Replaces the wide group and shows the plan alone, so that the 3D view is hidden when F is
  // pressed.
  installGroupFixture(app, ViewMode::plan);
  app.viewSettings.visible = false;
  app.plan.showCoverage = false;
  // The loop over the orientations left the camera at its last yaw and pitch.
  app.renderer.camera.yaw = 0.8f;
  app.renderer.camera.pitch = 0.7f;
  selectBothDesks(app);
}

}  // namespace

void groupFramingSegment(const MultiSelectionRun& run) {
  App& app = run.app;
  switch (run.frame) {
    case 129: frameWideGroup(run); break;
    case 131: setKey(app.input, kScancodeF, true); break;
    case 132: setKey(app.input, kScancodeF, false); break;
    case 133:
      // The visible plan must already have used its request, while the hidden 3D view still holds
      // its own.
      dumpMultiSelectFailure(run, app.sceneView.sceneRefitPending && !app.plan.planRefitPending,
                             "Focus did not defer hidden 3D framing");
      // Takes the points the shortcut stored, so the checks two frames later judge this focus and
      // not the wide group.
      framingPoints = app.sceneView.focusPoints;
      app.mainWindow.viewMode = ViewMode::split;
      break;
    case 135:
      dumpMultiSelectFailure(run, !app.sceneView.sceneRefitPending && !app.plan.planRefitPending,
                             "Split view did not consume pending group framing");
      dumpMultiSelectFailure(run, insideScene(app), "Split view focus clipped group");
      // Uses the canvas size of the real split view with no margin, so a point may lie exactly on
      // the edge.
      dumpMultiSelectFailure(run, insidePlan(app, app.plan.planCanvasSize, 0.0f),
                             "Split view plan clipped group");
      app.selector.sceneSelectorOpen = false;
      break;
    case 137:
      captureValidationImage(app, "group-focus.bmp");
      writeMultiSelectLine(
          "PASS: group focus bounds, rotated/tall furniture, wide spans, narrow/wide viewports, "
          "18 camera orientations/aspects, workspace roundtrip, F shortcut and hidden-view "
          "framing.\n",
          false);
      break;
    default: break;
  }
}

}  // namespace pelk
