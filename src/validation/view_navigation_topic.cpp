// Frames 65 to 114 of the close-camera run: the top bar's "2D", "3D" and "Split" buttons switch
// the viewport without touching the plan's zoom and pan, the project or the undo history, and an
// explicit fit still frames the plan; in English, then in French.
#include <fmt/format.h>

#include <string>

#include "app/app.hpp"
#include "app/view_mode.hpp"
#include "files/project_json.hpp"
#include "validation/camera_navigation.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr std::int32_t kFirstFrame = 65;
// The first pass takes frames 65 to 89 and the second 90 to 114.
constexpr std::int32_t kPassFrames = 25;
// These values and the pan are exact in binary floating point, so a view that is left alone still
// holds precisely the same numbers.
constexpr float kZoom = 111.25f;
constexpr glm::vec2 kPan{95.5f, -72.25f};

// Project text taken at step 2 of a pass and compared by each viewCheck of that pass; the second
// pass replaces it.
std::string rememberedProject;

void pressViewButton(App& app, int mode) {
  // The index follows the buttons: 0 is the plan, 1 the scene and 2 the split view, as the checks
  // after each press expect.
  pressMouseAt(app, app.mainWindow.topBarAnchors.viewButtons[std::size_t(mode)]);
}

void viewCheck(App& app, ViewMode expectedMode) {
  expect(app.mainWindow.viewMode == expectedMode, "View-mode button did not switch the viewport");
  expect(planViewIs(app, kZoom, kPan), "Switching views reset the 2D zoom or pan");
  expect(projectToJson(app.document.project) == rememberedProject && app.document.undoStack.empty(),
         "Switching views changed scene geometry/history");
}

// Each switch takes three frames: press, release, check. The route is plan, scene, plan, split,
// scene, split, plan, so each view is entered twice and the buttons are also tried without passing
// through the plan in between.
void step(App& app, int pass, int k) {
  switch (k) {
    case 0:
      startNavigationPass(app, wallRoomProject(), ViewMode::plan, pass == 0 ? 1 : 0);
      break;
    case 2:
      app.plan.planZoom = kZoom;
      app.plan.planPan = kPan;
      // A fit still pending from the start of the pass would replace the zoom and pan just set,
      // and the later checks would then blame the view buttons.
      app.plan.fitPlanRequested = false;
      rememberedProject = projectToJson(app.document.project);
      break;
    case 3:
    case 12:
      pressViewButton(app, 1);
      break;
    case 6:
    case 17:
      pressViewButton(app, 0);
      break;
    case 9:
    case 14:
      pressViewButton(app, 2);
      break;
    case 4:
    case 7:
    case 10:
    case 13:
    case 15:
    case 18:
      releaseMouse(app);
      break;
    case 5:
      viewCheck(app, ViewMode::scene);
      break;
    case 8:
    case 19:
      viewCheck(app, ViewMode::plan);
      break;
    case 11:
    case 16:
      viewCheck(app, ViewMode::split);
      break;
    // The request gets two frames to be served. Step 22 then wants both signs of it: a zoom that
    // differs from kZoom and a request flag that has been cleared.
    case 20: app.plan.fitPlanRequested = true; break;
    case 22:
      expect(app.plan.planZoom != kZoom && !app.plan.fitPlanRequested,
             "Explicit Fit no longer frames the plan");
      appendSummaryLine("view-navigation.txt",
                        fmt::format("PASS {}: actual 2D/3D/Split buttons preserve exact 2D zoom "
                                    "and pan through repeated round trips; explicit Fit works; "
                                    "geometry/history unchanged.\n",
                                    pass == 0 ? "English" : "French"));
      break;
    default:
      break;
  }
}

}  // namespace

void driveViewNavigationTest(App& app, std::int32_t frame) {
  // Frames outside both passes return before the input step begins, so other parts of the run keep
  // their own input.
  if (frame < kFirstFrame || frame >= kFirstFrame + 2 * kPassFrames) return;
  beginInputStep(app);
  // Frame 90 gives pass 1 and step 0, which starts the French pass with a new project.
  step(app, (frame - kFirstFrame) / kPassFrames, (frame - kFirstFrame) % kPassFrames);
  endInputStep(app);
}

}  // namespace pelk
