// Frames 115 to 218 of the close-camera run: wheel zoom in the 3D view anchored at an off-centre
// pointer, through both distance limits without drift, leaving the plan framing, the project and
// the history alone; in the split view also the plan's own anchored wheel zoom.
#include <glm/common.hpp>

#include <fmt/format.h>

#include <cmath>

#include "app/app.hpp"
#include "app/app_selection.hpp"
#include "app/edit_commands.hpp"
#include "app/scene_view_state.hpp"
#include "files/project_json.hpp"
#include "model/elements.hpp"
#include "render/renderer.hpp"
#include "validation/camera_navigation.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr std::int32_t kFirstFrame = 115;
// Step 23 is the last one with work, so a pass needs at least 24 frames.
constexpr std::int32_t kPassFrames = 26;
constexpr glm::vec3 kObjectCentre{4.05f, 0.05f, 3.06f};

// Values carried between frames, because a wheel turn is sent in one step and checked in a later
// one. `a` is the camera before a zoom and `b` the camera at a distance limit; steps 17 and 18
// reuse `a` and `planZoom` for the plan's zoom.
struct CursorZoomRun {
  std::string baseline;
  glm::vec2 anchor{0.0f};
  glm::vec3 world{0.0f};
  glm::vec2 planPixel{0.0f};
  glm::vec2 planPoint{0.0f};
  OrbitCamera a;
  OrbitCamera b;
  float planZoom = 0.0f;
  glm::vec2 planPan{0.0f};
};
CursorZoomRun run;

// Projects the stored world point through the present camera. If the zoom is anchored properly,
// the point still falls on the pointer's pixel, to within 0.08 px on each axis.
void checkCursorAnchor(App& app) {
  const glm::vec2 screen = sceneScreenPoint(app, run.world);
  expect(std::abs(screen.x - run.anchor.x) < 0.08f && std::abs(screen.y - run.anchor.y) < 0.08f,
         "3D wheel zoom moved the point under the cursor");
}

bool sameOffset(const OrbitCamera& a, const OrbitCamera& b) { return a.pan == b.pan; }

// Most steps first check the wheel turn sent by the step before and then send the next one, so the
// cases depend on their order.
void step(App& app, int pass, int stepIndex) {
  // Passes 0 and 1 show the 3D view alone, 2 and 3 the split view. Odd passes use French and the
  // move-objects mode, and yaw and pitch grow with the pass, so each pass looks from another
  // direction.
  const bool split = pass >= 2;
  OrbitCamera& camera = app.renderer.camera;
  switch (stepIndex) {
    case 0: {
      const bool english = pass % 2 == 0;
      startNavigationPass(app,
                          smallObjectProject("anchor", english ? "Small object" : "Petit objet"),
                          split ? ViewMode::split : ViewMode::scene, english ? 1 : 0);
      app.sceneView.moveObjectsMode = pass % 2 == 1;
      camera.yaw = 0.2f + 0.8f * float(pass);
      camera.pitch = 0.35f + 0.3f * float(pass);
      select(app, ElementKind::furniture, 0, "anchor");
      focusSelection(app);
      run.baseline = projectToJson(app.document.project);
      break;
    }
    case 3:
      camera.distance = 2.0f;
      break;
    case 4:
      // Shifts the view by 18% of its width and 16% of its height, so the object leaves the
      // centre; a zoom about the view's centre would then fail the anchor checks.
      app.renderer.panCamera(0.18f * app.sceneView.sceneViewportSize.x,
                           -0.16f * app.sceneView.sceneViewportSize.y,
                           app.sceneView.sceneViewportSize.y);
      break;
    case 5: {
      const glm::vec2 screen = sceneScreenPoint(app, kObjectCentre);
      // The pointer sits on a whole pixel, which is no longer exactly over the object's centre.
      // The world point is therefore computed back from that pixel at the centre's depth.
      run.anchor = glm::floor(screen);
      run.world =
          sceneUnproject(app, run.anchor, ndcOf(app.renderer.viewProjection, kObjectCentre).z);
      run.a = camera;
      run.planZoom = app.plan.planZoom;
      run.planPan = app.plan.planPan;
      wheelAt(app, run.anchor, 4.0f);
      break;
    }
    case 6:
      // Four notches in scale the distance by 1.1 to the power -4, about 0.683, so 2.0 becomes
      // about 1.366.
      expect(std::abs(camera.distance - std::pow(1.1f, -4.0f) * run.a.distance) < 1e-5f,
             "3D cursor zoom changed wheel scaling");
      checkCursorAnchor(app);
      wheelAt(app, run.anchor, -4.0f);
      break;
    case 7:
      checkCursorAnchor(app);
      expect(std::abs(camera.distance - run.a.distance) < 1e-5f,
             "Cursor zoom round trip changed magnification");
      for (int c = 0; c < 3; ++c)
        expect(std::abs(camera.pan[c] - run.a.pan[c]) < 1e-5f,
               "Cursor zoom round trip drifted camera position");
      // From 2.0, a hundred notches would end near 0.00015, far below the limit of 0.25.
      wheelAt(app, run.anchor, 100.0f);
      break;
    case 8:
      expect(camera.distance == 0.25f, "Cursor zoom bypassed close-up limit");
      checkCursorAnchor(app);
      run.b = camera;
      wheelAt(app, run.anchor, 8.0f);
      break;
    case 9:
      checkCursorAnchor(app);
      // The distance cannot shrink further here, so the pan must stay exactly equal; a shift
      // without a zoom would add up with each extra notch.
      expect(sameOffset(camera, run.b), "Wheel input at minimum zoom drifted the camera");
      wheelAt(app, run.anchor, -1.0f);
      break;
    case 10:
      checkCursorAnchor(app);
      // One notch out has left the near limit, at about 0.275; 200 more would pass 10000 by far,
      // so the far limit has to stop them.
      wheelAt(app, run.anchor, -200.0f);
      break;
    case 11:
      expect(camera.distance == 10000.0f, "Cursor zoom bypassed maximum extent");
      checkCursorAnchor(app);
      run.b = camera;
      wheelAt(app, run.anchor, -8.0f);
      break;
    case 12:
      expect(sameOffset(camera, run.b), "Wheel input at maximum zoom drifted the camera");
      checkCursorAnchor(app);
      break;
    case 13:
      expect(projectToJson(app.document.project) == run.baseline && app.document.undoStack.empty(),
             "Cursor zoom changed scene geometry/history");
      expect(app.plan.planZoom == run.planZoom && app.plan.planPan.x == run.planPan.x &&
                 app.plan.planPan.y == run.planPan.y,
             "3D cursor zoom changed the 2D framing");
      // Brings the object back into view after the far limit, before the split view's plan steps.
      focusSelection(app);
      break;
    case 17:
      if (!split) break;
      run.planPixel =
          glm::floor(app.plan.planCanvasPos + glm::vec2(0.32f, 0.64f) * app.plan.planCanvasSize);
      // Undoes the plan's mapping, pixel = canvas position + pan + zoom * point, to find the plan
      // point under the pointer. The next step applies the mapping forwards with the new zoom and
      // pan.
      run.planPoint = (run.planPixel - app.plan.planCanvasPos - app.plan.planPan) / app.plan.planZoom;
      run.a = camera;
      run.planZoom = app.plan.planZoom;
      wheelAt(app, run.planPixel, 2.0f);
      break;
    case 18: {
      if (!split) break;
      // Without a real zoom the anchor check below would pass trivially.
      expect(app.plan.planZoom > run.planZoom, "Split 2D wheel did not zoom");
      const glm::vec2 shown =
          app.plan.planPan + app.plan.planCanvasPos + app.plan.planZoom * run.planPoint;
      expect(std::abs(shown.x - run.planPixel.x) < 0.01f &&
                 std::abs(shown.y - run.planPixel.y) < 0.01f,
             "Split 2D cursor anchor moved");
      expect(camera.distance == run.a.distance && sameOffset(camera, run.a),
             "Split 2D wheel moved the 3D camera");
      break;
    }
    case 23:
      appendSummaryLine("view-navigation.txt",
                        fmt::format("PASS {} / {}: off-centre cursor anchor within 0.08 pixels, "
                                    "zoom round trip, near/far limits without drift, independent "
                                    "2D framing and unchanged geometry/history.\n",
                                    split ? "Split" : "3D",
                                    pass % 2 == 0 ? "English / Camera" : "French / Move objects"));
      break;
    default:
      break;
  }
}

}  // namespace

// Frame 150, for example, is 35 frames in and so runs step 9 of pass 1. Frames outside 115 to 218
// return before any input step begins.
void driveCursorZoomTest(App& app, std::int32_t frame) {
  if (frame < kFirstFrame || frame >= kFirstFrame + 4 * kPassFrames) return;
  beginInputStep(app);
  step(app, (frame - kFirstFrame) / kPassFrames, (frame - kFirstFrame) % kPassFrames);
  endInputStep(app);
}

}  // namespace pelk
