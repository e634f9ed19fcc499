// Frames 380 to 859 of the close-camera run: zoom by a vertical middle-button drag in the plan
// and in the 3D view, in the three layouts and at three sensitivities. Each pixel zooms
// strictly, ten pixels zoom by exp(0.08 sensitivity) about the press position, the return drag
// restores the view, a horizontal drag and the released button do nothing, the gesture keeps
// its viewport, and the limits, the project and the workspace hold.
#include <glm/common.hpp>

#include <fmt/format.h>
#include <imgui.h>

#include <array>
#include <cmath>

#include "app/app.hpp"
#include "app/app_selection.hpp"
#include "app/app_workspace.hpp"
#include "app/edit_commands.hpp"
#include "app/preferences_state.hpp"
#include "app/scene_view_state.hpp"
#include "app/selection_state.hpp"
#include "app/view_settings.hpp"
#include "app/workspace_json.hpp"
#include "files/project_json.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "render/renderer.hpp"
#include "validation/camera_navigation.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr std::int32_t kFirstFrame = 380;
constexpr std::int32_t kPassFrames = 60;
constexpr std::int32_t kPasses = 8;
// The pass number alone selects the case: pass / 2 chooses plan or 3D, its parity the language and
// clean display, and pass % 3 the sensitivity. Pass 5, for example, drives the plan of the split
// layout at sensitivity 3.0.
constexpr std::array<ViewMode, kPasses> kViewModes = {
    ViewMode::plan,  ViewMode::plan,  ViewMode::scene, ViewMode::scene,
    ViewMode::split, ViewMode::split, ViewMode::split, ViewMode::split};
constexpr std::array<float, 3> kSensitivities = {0.25f, 1.0f, 3.0f};
constexpr glm::vec3 kObjectCentre{3.1f, 0.1f, 3.1f};

// A gesture spans many frames and step runs once per frame, so the values that later steps compare
// against are kept here. Nothing resets them between passes; step 5 overwrites the press values
// before they are checked.
struct SmoothZoomRun {
  glm::vec2 anchor{0.0f};
  glm::vec2 pointer{0.0f};
  glm::vec2 planAnchor{0.0f};
  glm::vec3 worldAnchor{0.0f};
  // m0 is the magnification at the first press and mp the one last recorded, which separates the
  // change over a gesture from the change of one frame.
  float m0 = 0.0f;
  float mp = 0.0f;
  OrbitCamera c;
  glm::vec2 planPan{0.0f};
  float planZoom = 0.0f;
  glm::vec2 s0{0.0f};
  std::string baseline;
};
SmoothZoomRun run;

Project smoothZoomFixture(const std::string& name) {
  Project p = wallRoomProject();
  p.furniture = {smallFurniture("smooth", name, {3.0f, 3.0f}, {0.2f, 0.2f, 0.2f})};
  return p;
}

void pointerTo(glm::vec2 at) {
  run.pointer = at;
  simulatedCursor = at;
}

// The pointer jumps to the anchor in the same step as the button goes down. That jump must not
// count as a drag, which steps 6 and 20 check.
void press(App& app) {
  pointerTo(run.anchor);
  setMouseButton(app.input, MouseButton::middle, true);
}

void release(App& app) { setMouseButton(app.input, MouseButton::middle, false); }

// "previous" is a magnification, so in 3D it compares with 1 / zoom and not with zoom itself.
void appendTrace(App& app, int pass, int stepIndex) {
  const ImGuiIO& io = ImGui::GetIO();
  appendResultLine(
      "smooth-zoom-trace.txt",
      fmt::format("{} {} scale {:.6g} zoom {:.6g} previous {:.6g} mouse {:.6g},{:.6g} "
                  "delta {:.6g} down {}\n",
                  pass, stepIndex, app.plan.planZoom, app.renderer.camera.distance, run.mp,
                  io.MousePos.x, io.MousePos.y, io.MouseDelta.y, io.MouseDown[2] ? 1 : 0));
}

void checkUnchangedWork(App& app, bool cleanDisplay, std::string_view message) {
  expect(projectToJson(app.document.project) == run.baseline && app.document.undoStack.empty() &&
             selectedElementId(app.selection, app.document.project) == "smooth" &&
             app.viewSettings.clean == cleanDisplay,
         message);
}

void step(App& app, int pass, int stepIndex) {
  const bool plan = (pass / 2) % 2 == 0;
  const bool split = kViewModes[size_t(pass)] == ViewMode::split;
  const bool odd = pass % 2 == 1;
  const float sensitivity = kSensitivities[size_t(pass % 3)];
  OrbitCamera& camera = app.renderer.camera;
  // A magnification that grows on zooming in for both views; a 3D distance of 2.0 gives 0.5. It is
  // read before the switch, so it shows the effect of input from earlier frames, not of this step.
  const float m = plan ? app.plan.planZoom : 1.0f / camera.distance;
  switch (stepIndex) {
    case 0:
      startNavigationPass(app, smoothZoomFixture(odd ? "Objet" : "Object"),
                          kViewModes[size_t(pass)], odd ? 0 : 1);
      app.preferences.smoothZoomSensitivity = sensitivity;
      app.viewSettings.clean = odd;
      app.sceneView.moveObjectsMode = odd;
      app.plan.showRoomLabels = false;
      camera.yaw = 0.75f;
      camera.pitch = 0.8f;
      select(app, ElementKind::furniture, 0, "smooth");
      focusSelection(app);
      break;
    case 2:
      if (plan) {
        app.plan.planZoom = 80.0f;
        // The object centre is at 3.1 on both plan axes and 3.1 * 80 = 248 pixels, so this pan
        // puts it at 62% and 37% of the canvas. It must be off centre: a zoom about the canvas
        // centre would then move it and fail the anchor check.
        app.plan.planPan = glm::vec2(0.62f, 0.37f) * app.plan.planCanvasSize - glm::vec2(248.0f);
        app.plan.fitPlanRequested = false;
      } else {
        camera.distance = 2.0f;
      }
      break;
    case 3:
      if (!plan)
        app.renderer.panCamera(0.12f * app.sceneView.sceneViewportSize.x,
                             -0.13f * app.sceneView.sceneViewportSize.y,
                             app.sceneView.sceneViewportSize.y);
      break;
    case 5:
      if (plan) {
        // The anchor is floored to a whole pixel and the plan point computed back from that pixel.
        // Using 3.1 directly would bring up to a pixel of rounding into a check that allows 0.01.
        run.anchor = glm::floor(app.plan.planPan + app.plan.planCanvasPos + 3.1f * app.plan.planZoom);
        run.planAnchor = (run.anchor - app.plan.planCanvasPos - app.plan.planPan) / app.plan.planZoom;
      } else {
        run.anchor = glm::floor(sceneScreenPoint(app, kObjectCentre));
        // A pixel fixes just a ray, so the depth of the object centre is supplied to pick one
        // world point on it.
        run.worldAnchor =
            sceneUnproject(app, run.anchor, ndcOf(app.renderer.viewProjection, kObjectCentre).z);
      }
      run.m0 = run.mp = m;
      run.planPan = app.plan.planPan;
      run.planZoom = app.plan.planZoom;
      run.c = camera;
      run.baseline = projectToJson(app.document.project);
      // Cleared so that the flag required in step 18 must have been set during the drag.
      app.document.modified = false;
      press(app);
      break;
    case 17:
      release(app);
      break;
    case 18: {
      // Ten pixels of travel must give a ratio of exp(0.02) = 1.0202 at sensitivity 0.25,
      // exp(0.08) = 1.0833 at 1 and exp(0.24) = 1.2712 at 3. The release one step earlier must not
      // have changed it.
      expect(std::abs(m / run.m0 - std::exp(0.08f * sensitivity)) < 1e-5f,
             "Smooth zoom ignores sensitivity or changes the wrong amount");
      if (plan) {
        const glm::vec2 shown =
            app.plan.planPan + app.plan.planCanvasPos + app.plan.planZoom * run.planAnchor;
        expect(std::abs(shown.x - run.anchor.x) < 0.01f && std::abs(shown.y - run.anchor.y) < 0.01f,
               "Smooth 2D zoom moved its initial anchor");
      } else {
        const glm::vec2 shown = sceneScreenPoint(app, run.worldAnchor);
        expect(std::abs(shown.x - run.anchor.x) < 0.1f && std::abs(shown.y - run.anchor.y) < 0.1f,
               "Smooth 3D zoom moved its initial anchor");
      }
      // The document must be marked modified although the project text is the same, because the
      // view is part of the saved workspace. checkUnchangedWork does not look at that flag.
      expect(projectToJson(app.document.project) == run.baseline && app.document.undoStack.empty() &&
                 selectedElementId(app.selection, app.document.project) == "smooth" &&
                 app.document.modified,
             "Smooth zoom edited objects, lost selection or failed to mark workspace changes");
      break;
    }
    case 19:
      run.mp = m;
      press(app);
      break;
    case 32:
      // Ten pixels up and ten down cancel in the exponent, so the tolerances here cover rounding.
      expect(std::abs(m / run.m0 - 1.0f) < 1e-5f, "Smooth zoom round trip drifted magnification");
      if (plan)
        expect(std::abs(app.plan.planPan.x - run.planPan.x) < 0.02f &&
                   std::abs(app.plan.planPan.y - run.planPan.y) < 0.02f,
               "Smooth 2D round trip drifted position");
      else
        for (int c = 0; c < 3; ++c)
          expect(std::abs(camera.pan[c] - run.c.pan[c]) < 1e-4f,
                 "Smooth 3D round trip drifted position");
      break;
    case 33:
    case 37:
      run.c = camera;
      run.planPan = app.plan.planPan;
      run.planZoom = app.plan.planZoom;
      run.mp = m;
      press(app);
      break;
    case 34:
      pointerTo(run.anchor + glm::vec2(20.0f, 0.0f));
      break;
    case 35:
    case 39:
    case 45:
    case 49:
    case 53:
      if (stepIndex == 45)
        setMouseButton(app.input, MouseButton::right, false);
      else
        release(app);
      break;
    case 36:
      // Compared exactly, since a sideways move should not enter the arithmetic; a tolerance would
      // hide a slow drift.
      expect(m == run.mp && app.plan.planPan == run.planPan && camera.pan == run.c.pan &&
                 camera.yaw == run.c.yaw && camera.pitch == run.c.pitch,
             "Horizontal middle drag panned, orbited or zoomed the view");
      break;
    case 38: {
      // The pointer leaves the viewport sideways but also rises 10 pixels, so a captured gesture
      // still has something to zoom by. In the split layout it lands in the middle of the other
      // view, which step 40 requires to be untouched; otherwise it goes 25 pixels past the right
      // edge.
      float x = 0.0f;
      if (split)
        x = plan ? app.sceneView.sceneViewportMin.x + app.sceneView.sceneViewportSize.x * 0.5f
                 : app.plan.planCanvasPos.x + app.plan.planCanvasSize.x * 0.5f;
      else
        x = plan ? app.plan.planCanvasPos.x + app.plan.planCanvasSize.x + 25.0f
                 : app.sceneView.sceneViewportMin.x + app.sceneView.sceneViewportSize.x + 25.0f;
      pointerTo({x, run.anchor.y - 10.0f});
      break;
    }
    case 40:
      expect(m > run.mp, "Middle zoom stopped when leaving its viewport");
      if (plan)
        expect(camera.distance == run.c.distance && camera.pan == run.c.pan,
               "2D middle drag changed the other viewport");
      else
        expect(app.plan.planZoom == run.planZoom && app.plan.planPan == run.planPan,
               "3D middle drag changed the other viewport");
      run.mp = m;
      break;
    case 41:
      pointerTo(run.anchor + glm::vec2(0.0f, -30.0f));
      break;
    case 42:
      expect(m == run.mp, "Smooth zoom continued after button release");
      break;
    case 43:
      run.planPan = app.plan.planPan;
      // The plan pan is already in pixels; in 3D the shift has to be measured on the projected
      // object centre.
      if (!plan) run.s0 = sceneScreenPoint(app, kObjectCentre);
      run.mp = m;
      pointerTo(run.anchor);
      setMouseButton(app.input, MouseButton::right, true);
      break;
    case 44:
      pointerTo(run.anchor + glm::vec2(15.0f, 8.0f));
      break;
    case 46:
      expect(m == run.mp, "Right drag changed zoom");
      if (plan) {
        expect(std::abs(app.plan.planPan.x - run.planPan.x - 15.0f) < 0.01f &&
                   std::abs(app.plan.planPan.y - run.planPan.y - 8.0f) < 0.01f,
               "Right 2D pan failed after smooth zoom");
      } else {
        const glm::vec2 s1 = sceneScreenPoint(app, kObjectCentre);
        expect(std::abs(s1.x - run.s0.x - 15.0f) < 0.1f && std::abs(s1.y - run.s0.y - 8.0f) < 0.1f,
               "Right pan failed after smooth zoom");
      }
      break;
    case 47:
    case 51:
      press(app);
      break;
    case 48:
      // Dividing by the sensitivity gives the same exponent in each pass, 0.008 * 5000 = 40, with
      // 20000 pixels at 0.25 and about 1667 at 3.0. A factor of exp(40) runs far past the limit,
      // so step 50 can compare with the clamped value exactly.
      pointerTo(run.anchor + glm::vec2(0.0f, -5000.0f / sensitivity));
      break;
    case 50:
      expect(plan ? app.plan.planZoom == 240.0f : camera.distance == 0.25f,
             "Smooth zoom-in limit failed");
      break;
    case 52:
      pointerTo(run.anchor + glm::vec2(0.0f, 5000.0f / sensitivity));
      break;
    case 54: {
      expect(plan ? app.plan.planZoom == 0.01f : camera.distance == 10000.0f,
             "Smooth zoom-out limit failed");
      checkUnchangedWork(app, odd, "Middle zoom altered geometry, history, selection or clean display");
      const Viewpoint asViewpoint{"", camera.yaw, camera.pitch, camera.distance, camera.pan};
      expect(std::isfinite(app.plan.planPan.x) && std::isfinite(app.plan.planPan.y) &&
                 viewpointValid(asViewpoint),
             "Smooth zoom produced invalid camera coordinates");
      break;
    }
    case 55: {
      const WorkspaceState restored = workspaceFromJson(workspaceToJson(app));
      // The names cross over: the workspace's zoom is the 3D distance and its scale is the plan
      // zoom. The driven view is still at its zoom-out limit, so that extreme has to survive the
      // JSON too.
      expect(restored.view.zoom == camera.distance && restored.view.scale == app.plan.planZoom &&
                 restored.view.cameraPan == camera.pan,
             "Smooth camera state did not persist");
      break;
    }
    case 56:
      appendSummaryLine("smooth-zoom.txt",
                        fmt::format("PASS {}{} / {}: ten one-pixel steps in each direction, "
                                    "initial anchor, round trip, horizontal no-op, viewport "
                                    "capture, release, right pan, zoom limits, selection/geometry/"
                                    "history and workspace persistence.\n",
                                    split ? "Split / " : "", plan ? "2D" : "3D",
                                    odd ? "French" : "English"));
      break;
    default:
      break;
  }
  if (stepIndex == 6)
    expect(m == run.m0 && app.plan.planPan == run.planPan && camera.pan == run.c.pan,
           "Middle-button press jumped the view before movement");
  if (stepIndex >= 7 && stepIndex <= 16) {
    expect(m > run.mp, "One-pixel upward middle drag did not smoothly zoom in");
    run.mp = m;
  }
  // The comparison converts to 1.0 or 0.0, so the pointer rises one pixel in steps 6 to 15 and
  // stays in step 16. The ten moves are seen one frame later, in steps 7 to 16.
  if (stepIndex >= 6 && stepIndex <= 16) pointerTo(run.pointer - glm::vec2(0.0f, stepIndex < 16));
  if (stepIndex == 20) {
    expect(m == run.mp, "Second middle-button press jumped the view");
    pointerTo(run.pointer + glm::vec2(0.0f, 1.0f));
  }
  if (stepIndex >= 21 && stepIndex <= 30) {
    expect(m < run.mp, "One-pixel downward middle drag did not smoothly zoom out");
    run.mp = m;
    // Step 20 made the first downward move and steps 21 to 29 make nine more; step 30 sees the
    // last one and releases.
    if (stepIndex < 30)
      pointerTo(run.pointer + glm::vec2(0.0f, 1.0f));
    else
      release(app);
  }
}

}  // namespace

void driveSmoothZoomTest(App& app, std::int32_t frame) {
  if (frame < kFirstFrame || frame >= kFirstFrame + kPasses * kPassFrames) return;
  // Frame 500 is 120 frames in, so it becomes pass 2, step 0; frame 859 is pass 7, step 59.
  const int pass = (frame - kFirstFrame) / kPassFrames;
  const int stepIndex = (frame - kFirstFrame) % kPassFrames;
  beginInputStep(app);
  // Written before step runs, so a line holds the values about to be checked, with mp still from
  // an earlier frame.
  if (stepIndex >= 5 && stepIndex <= 32) appendTrace(app, pass, stepIndex);
  step(app, pass, stepIndex);
  endInputStep(app);
}

}  // namespace pelk
