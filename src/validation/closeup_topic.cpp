// Frames 5 to 61 of the close-camera run, a pass in the 3D view in English and one in the split
// view in French: wheel close-up to the 0.25 m limit and out to 10 km, focus on a 10 cm object,
// the close camera kept by a saved viewpoint, orbit, precise object movement with undo and redo,
// and a pixel-accurate right-drag pan.
#include <fmt/format.h>

#include <cmath>

#include "app/app.hpp"
#include "app/app_selection.hpp"
#include "app/app_undo.hpp"
#include "app/app_workspace.hpp"
#include "app/edit_commands.hpp"
#include "app/scene_view_state.hpp"
#include "app/view_tools_state.hpp"
#include "app/workspace_json.hpp"
#include "files/project_json.hpp"
#include "interface/input_frame.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/camera_navigation.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Plays a script of 27 frames twice, once per pass, against the running application.
// driveCloseupTest turns the frame into a pass and a step and calls step between beginInputStep
// and endInputStep; one step sends wheel, pointer or button input and a later one checks what came
// of it. The file-level run carries the fixture, camera and screen points between frames, so the
// steps depend on their order. captureCloseupFrame takes one picture near the end of each pass.
constexpr std::int32_t kPassFrames = 27;
// The passes cover frames 5 to 31 and 35 to 61; on frames 32 to 34 passOf returns -1 and nothing
// is driven.
constexpr std::array<std::int32_t, 2> kPassStart = {5, 35};

// Values one step records for a later one: fixture is the untouched project, saved the camera
// before a drag, p and c the press points, q0 the object's place on screen before the pan.
struct CloseupRun {
  Project fixture;
  OrbitCamera saved;
  glm::vec2 p{0.0f};
  glm::vec2 q0{0.0f};
  glm::vec2 c{0.0f};
};
CloseupRun run;

// Centre of the first furniture item's box, half its footprint and half its height from pos; plan
// y becomes world z.
glm::vec2 objectScreenPoint(App& app) {
  const FurnitureObject& o = app.document.project.furniture.front();
  return sceneScreenPoint(app, {o.pos.x + o.size.x * 0.5f, o.height * 0.5f, o.pos.y + o.size.y * 0.5f});
}

glm::vec2 viewportCentre(App& app) {
  return app.sceneView.sceneViewportMin + app.sceneView.sceneViewportSize * 0.5f;
}

void wheelAtCentre(App& app, float notches) { wheelAt(app, viewportCentre(app), notches); }

void setButton(App& app, MouseButton button, bool down) {
  setMouseButton(app.input, button, down);
}

void pointerTo(glm::vec2 at) { simulatedCursor = at; }

void step(App& app, int pass, int stepIndex) {
  OrbitCamera& camera = app.renderer.camera;
  // Text form of the untouched fixture, with which later steps prove that nothing moved. Step 0
  // skips it because it is about to build the fixture.
  const std::string fixtureJson = stepIndex == 0 ? "" : projectToJson(run.fixture);
  switch (stepIndex) {
    case 0:
      run.fixture = smallObjectProject("closeup", pass == 0 ? "Small object" : "Petit objet");
      // Set before startNavigationPass receives the fixture; step 15 measures the drag against
      // this 0.1 m cell.
      run.fixture.grid = 0.1f;
      startNavigationPass(app, run.fixture, pass == 0 ? ViewMode::scene : ViewMode::split,
                          pass == 0 ? 1 : 0);
      app.plan.showFurniture = true;
      app.sceneView.moveObjectsMode = false;
      camera = OrbitCamera{};
      camera.distance = 5.0f;
      break;
    case 2:
      wheelAtCentre(app, 8.0f);
      break;
    case 3:
      expect(camera.distance < 2.5f, "3D wheel cannot zoom closer than the old five-metre limit");
      wheelAtCentre(app, 100.0f);
      break;
    case 4:
      expect(std::abs(camera.distance - 0.25f) < 1e-6f, "3D close-up zoom limit is incorrect");
      // One notch back out must land between 0.25 and 0.3, which rules out a jump away from the
      // limit.
      wheelAtCentre(app, -1.0f);
      break;
    case 5:
      expect(camera.distance > 0.25f && camera.distance < 0.3f,
             "Cannot zoom out smoothly from the close-up limit");
      select(app, ElementKind::furniture, 0, "closeup");
      expect(focusSelection(app), "Cannot focus small furniture");
      break;
    case 6: {
      expect(camera.distance >= 0.25f && camera.distance < 1.0f,
             "Focus on small furniture still uses a wide camera extent");
      app.viewTools.tourViewpoints = {
          Viewpoint{"Close-up", camera.yaw, camera.pitch, camera.distance, camera.pan}};
      const WorkspaceState restored = workspaceFromJson(workspaceToJson(app));
      // Exact equality: the camera's numbers have to survive the trip to JSON and back unrounded.
      // The restored viewpoint is then put into the camera, so the following steps run on it.
      const bool kept = restored.view.zoom == camera.distance &&
                        restored.view.viewpoints.size() == 1 &&
                        restored.view.viewpoints.front().zoom == camera.distance;
      expect(kept, "Close-up camera lost during project/viewpoint persistence");
      const Viewpoint& v = restored.view.viewpoints.front();
      camera.yaw = v.yaw;
      camera.pitch = v.pitch;
      camera.distance = v.zoom;
      camera.pan = v.pan;
      run.saved = camera;
      break;
    }
    case 7:
      // Press, move and release take a frame each. The press lands on the object itself while
      // moveObjectsMode is off, so the drag must orbit and leave the project as it was.
      run.p = objectScreenPoint(app);
      pointerTo(run.p);
      setButton(app, MouseButton::left, true);
      break;
    case 8:
      pointerTo(run.p + glm::vec2(20.0f, -8.0f));
      break;
    case 9:
      setButton(app, MouseButton::left, false);
      break;
    case 10:
      expect(projectToJson(app.document.project) == fixtureJson && camera.yaw != run.saved.yaw,
             "Close-up camera drag moved furniture or failed to orbit");
      expect(focusSelection(app), "Close-up refocus failed");
      break;
    case 12:
      run.saved = camera;
      app.sceneView.moveObjectsMode = true;
      run.p = objectScreenPoint(app);
      pointerTo(run.p);
      app.input.alt = true;
      setButton(app, MouseButton::left, true);
      break;
    case 13:
      pointerTo(run.p + glm::vec2(17.0f, 11.0f));
      break;
    case 14:
      setButton(app, MouseButton::left, false);
      app.input.alt = false;
      break;
    case 15: {
      const PlanPoint moved = app.document.project.furniture.front().pos;
      const PlanPoint start = run.fixture.furniture.front().pos;
      const float d = std::hypot(moved.x - start.x, moved.y - start.y);
      // With Alt held the object must move by less than one 0.1 m grid cell, and the whole drag
      // must make a single undo entry.
      expect(d > 0.001f && d < 0.1f && app.document.undoStack.size() == 1,
             "Precise close-up object drag failed");
      expect(camera.yaw == run.saved.yaw && camera.pitch == run.saved.pitch &&
                 camera.pan == run.saved.pan,
             "Close-up object movement changed the camera");
      const std::string movedJson = projectToJson(app.document.project);
      undo(app);
      expect(projectToJson(app.document.project) == fixtureJson, "Close-up movement Undo failed");
      redo(app);
      expect(projectToJson(app.document.project) == movedJson, "Close-up movement Redo failed");
      // Puts the object back at its start, since step 19 compares the project with the fixture
      // again.
      undo(app);
      break;
    }
    case 16:
      run.q0 = objectScreenPoint(app);
      run.c = viewportCentre(app);
      pointerTo(run.c);
      setButton(app, MouseButton::right, true);
      break;
    case 17:
      pointerTo(run.c + glm::vec2(31.0f, -17.0f));
      break;
    case 18:
      setButton(app, MouseButton::right, false);
      break;
    case 19: {
      const glm::vec2 q1 = objectScreenPoint(app);
      // The pointer moved 31 pixels right and 17 up, and the object must follow within a tenth of
      // a pixel; up is negative, hence + 17.
      expect(std::abs(q1.x - run.q0.x - 31.0f) < 0.1f && std::abs(q1.y - run.q0.y + 17.0f) < 0.1f,
             "Close-up right-drag pan lost precision");
      expect(projectToJson(app.document.project) == fixtureJson,
             "Close-up pan changed scene geometry");
      wheelAtCentre(app, 200.0f);
      break;
    }
    case 20:
      expect(std::abs(camera.distance - 0.25f) < 1e-6f,
             "Repeated close-up wheel input escaped the zoom limit");
      wheelAtCentre(app, -200.0f);
      break;
    case 21:
      // From 0.25 m, 200 notches out run into the upper limit, which must be exactly 10000.
      // Selecting and focusing again brings the object back into view for the capture at step 25.
      expect(camera.distance == 10000.0f, "Close-up change broke the maximum zoom extent");
      select(app, ElementKind::furniture, 0, "closeup");
      focusSelection(app);
      break;
    case 26:
      appendSummaryLine("close-camera.txt",
                        fmt::format("PASS {}: wheel close-up, minimum/maximum limits, small-object "
                                    "focus, saved camera/viewpoint, orbit, precise movement, "
                                    "Undo/Redo and pixel-accurate right pan.\n",
                                    pass == 0 ? "3D / English" : "Split / French"));
      break;
    // Steps 1, 11 and 22 to 25 send no input and just let frames pass.
    default:
      break;
  }
}

int passOf(std::int32_t frame) {
  for (int pass = 0; pass < 2; ++pass)
    if (frame >= kPassStart[size_t(pass)] && frame < kPassStart[size_t(pass)] + kPassFrames)
      return pass;
  return -1;
}

}  // namespace

void driveCloseupTest(App& app, std::int32_t frame) {
  const int pass = passOf(frame);
  if (pass < 0) return;
  beginInputStep(app);
  step(app, pass, frame - kPassStart[size_t(pass)]);
  endInputStep(app);
}

void captureCloseupFrame(App& app, std::int32_t frame) {
  // The frame before each pass's last step is the one its PASS line describes.
  const int pass = passOf(frame);
  // kPassFrames - 2 is step 25, so the captures fall on frames 30 and 60.
  if (pass < 0 || frame - kPassStart[size_t(pass)] != kPassFrames - 2) return;
  captureScreenshot(app.renderer,
                    validationPath(pass == 0 ? "closeup-3d-en.bmp" : "closeup-split-fr.bmp"));
}

}  // namespace pelk
