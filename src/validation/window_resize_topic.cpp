// Frames 220 to 379 of the close-camera run: shrinking and growing the real window, F11 to full
// screen and back, and hiding the plan behind the 3D view keep the plan's exact zoom and pan,
// the project and the undo history; an explicit fit still works after it all. Four passes: the
// plan and the split view, each in English and in French. The window is left as it was found.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/app.hpp"
#include "app/shell_state.hpp"
#include "app/view_mode.hpp"
#include "files/project_json.hpp"
#include "interface/input_frame.hpp"
#include "platform/window/window_events.hpp"
#include "validation/camera_navigation.hpp"
#include "validation/topic_steps.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr std::int32_t kFirstFrame = 220;
// Steps within a pass are numbered from 0 to 39, so a new case in step must stay below this. The
// last one in use is 35.
constexpr std::int32_t kPassFrames = 40;
constexpr int kPasses = 4;
// The zoom and both pan values are exact in binary floating point, so they can be compared without
// a tolerance.
constexpr float kZoom = 107.25f;
constexpr glm::vec2 kPan{62.5f, -83.25f};

// The starting state and the window sizes are measured once, in the first pass. The display size
// and the project text are recorded anew at step 3 of each pass.
struct ResizeRun {
  bool startedFullscreen = false;
  WindowRect startPlacement;
  int largeWidth = 0;
  int largeHeight = 0;
  int smallWidth = 0;
  int smallHeight = 0;
  ImVec2 displaySize{0.0f, 0.0f};
  std::string project;
};
ResizeRun run;

const GlContext& window(App& app) {
  expect(app.shell.mainWindow != nullptr, "Cannot capture window placement");
  return *app.shell.mainWindow;
}

void measureDisplay(App& app) {
  run.startedFullscreen = app.shell.fullscreenActive;
  // In full screen the window's current rectangle is that of the monitor, so the windowed
  // placement to return to has to come from the one remembered before full screen.
  run.startPlacement =
      app.shell.fullscreenActive ? placementBeforeFullscreen() : glWindowRect(window(app));
  expect(run.startPlacement.width > 0 && run.startPlacement.height > 0,
         "Cannot capture window placement");
  const WindowRect work = glUsableDisplayArea(window(app));
  expect(work.width > 0 && work.height > 0, "Cannot inspect display size");
  const WindowSizes sizes = resizeTestSizes(work.width, work.height);
  run.largeWidth = sizes.largeWidth;
  run.largeHeight = sizes.largeHeight;
  run.smallWidth = sizes.smallWidth;
  run.smallHeight = sizes.smallHeight;
}

void resize(App& app, int width, int height) {
  expect(resizeMainWindow(window(app), width, height), "Native window resize failed");
}

void sendF11(App& app, bool down) { queueWindowKey(window(app), kScancodeF11, down); }

void checkResizeKeepsView(App& app) {
  // A fit request still pending counts as a failure too, because it would replace the zoom in a
  // later frame.
  expect(planViewIs(app, kZoom, kPan) && !app.plan.fitPlanRequested,
         "Window resize/fullscreen reset the 2D zoom or pan");
  // The undo stack must be empty, not merely unchanged, so no step before this may record an edit.
  expect(projectToJson(app.document.project) == run.project && app.document.undoStack.empty(),
         "Window resize changed scene geometry/history");
}

bool displayIs(ImVec2 size) {
  const ImVec2 now = ImGui::GetIO().DisplaySize;
  return now.x == size.x && now.y == size.y;
}

// Passes 0 and 1 use the plan view, 2 and 3 the split view, with English in the even ones. A
// change to the window is checked three frames later, which gives its events time to reach the
// interface.
void step(App& app, int pass, int k) {
  const ViewMode viewMode = pass < 2 ? ViewMode::plan : ViewMode::split;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  switch (k) {
    case 0:
      // Measured before anything touches the window; after the next two lines its original state
      // could no longer be read.
      if (pass == 0) measureDisplay(app);
      setFullscreen(app.shell, false);
      resize(app, run.largeWidth, run.largeHeight);
      startNavigationPass(app, wallRoomProject(), viewMode, pass % 2 == 0 ? 1 : 0);
      break;
    case 3:
      app.plan.planZoom = kZoom;
      app.plan.planPan = kPan;
      // A fit left over from starting the pass would overwrite the zoom and pan just set, so it is
      // cancelled with them.
      app.plan.fitPlanRequested = false;
      run.project = projectToJson(app.document.project);
      run.displaySize = display;
      break;
    case 4:
    // The second shrink, at step 21, happens while the plan is hidden. The window then stays small
    // until step 0 of the next pass, or until the final restore.
    case 21:
      resize(app, run.smallWidth, run.smallHeight);
      break;
    case 7:
      // Only a smaller size is demanded, not the exact one requested, as the display size need not
      // equal the numbers given to the window.
      expect(display.x < run.displaySize.x && display.y < run.displaySize.y,
             "Native shrink did not reach the application");
      checkResizeKeepsView(app);
      break;
    case 8:
      resize(app, run.largeWidth, run.largeHeight);
      break;
    case 11:
      expect(displayIs(run.displaySize), "Native grow did not restore client size");
      checkResizeKeepsView(app);
      break;
    case 12:
    case 16:
      // Press and release are queued together, so one step makes one toggle: step 12 enters full
      // screen and step 16 leaves it.
      sendF11(app, true);
      sendF11(app, false);
      break;
    case 15: {
      expect(app.shell.fullscreenActive && !mainWindowFramed(window(app)),
             "F11 did not enter fullscreen");
      const WindowRect at = glWindowRect(window(app));
      const WindowRect monitor = mainWindowDisplayBounds(window(app));
      expect(at.x == monitor.x && at.y == monitor.y && at.width == monitor.width &&
                 at.height == monitor.height,
             "Fullscreen does not cover the monitor");
      checkResizeKeepsView(app);
      break;
    }
    case 19:
      expect(!app.shell.fullscreenActive && mainWindowFramed(window(app)),
             "F11 did not restore windowed mode");
      expect(displayIs(run.displaySize), "Fullscreen round trip lost window size");
      checkResizeKeepsView(app);
      break;
    case 20:
      app.mainWindow.viewMode = ViewMode::scene;
      break;
    case 24:
      // Checked first with the plan still hidden, then again at step 27 once it has been shown at
      // the smaller size, since a refit could happen at either moment.
      checkResizeKeepsView(app);
      app.mainWindow.viewMode = viewMode;
      break;
    case 27:
      checkResizeKeepsView(app);
      break;
    case 28: app.plan.fitPlanRequested = true; break;
    case 30:
      // Shows that the earlier checks did not pass merely because fitting had stopped working: the
      // request must be used up and the zoom must move off its set value.
      expect(app.plan.planZoom != kZoom && !app.plan.fitPlanRequested,
             "Explicit Fit no longer works after resize/fullscreen");
      break;
    case 33:
      appendSummaryLine(
          "window-resize.txt",
          fmt::format("PASS {} / {}: native shrink/grow, F11 fullscreen round trip, hidden-plan "
                      "resize/return preserve exact zoom/pan; rendering, explicit Fit and "
                      "geometry/history verified.\n",
                      viewMode == ViewMode::plan ? "2D" : "Split",
                      pass % 2 == 0 ? "English" : "French"));
      break;
    case 35:
      if (pass != kPasses - 1) break;
      // The order matters: full screen is left first so that the placement applies to the normal
      // window, and is entered again only if the run began that way.
      setFullscreen(app.shell, false);
      expect(placeMainWindow(window(app), run.startPlacement),
             "Cannot restore initial window placement");
      if (run.startedFullscreen) setFullscreen(app.shell, true);
      break;
    default:
      break;
  }
}

}  // namespace

WindowSizes resizeTestSizes(int workWidth, int workHeight) {
  WindowSizes sizes;
  // A work area of 1920 by 1040 gives 1500 by 940 and a small size of 1240 by 760. One of 1000 by
  // 700 gives the lower limits, 1000 by 700 and 900 by 620. The small size is below the large one
  // in both directions in every case, which step 7 relies on.
  sizes.largeWidth = std::clamp(workWidth - 80, 1000, 1500);
  sizes.largeHeight = std::clamp(workHeight - 80, 700, 940);
  sizes.smallWidth = std::max(900, sizes.largeWidth - 260);
  sizes.smallHeight = std::max(620, sizes.largeHeight - 180);
  return sizes;
}

void driveWindowResizeTest(App& app, std::int32_t frame) {
  if (frame < kFirstFrame || frame >= kFirstFrame + kPasses * kPassFrames) return;
  // Frame 301 is 81 frames in, which gives pass 2 and step 1.
  step(app, (frame - kFirstFrame) / kPassFrames, (frame - kFirstFrame) % kPassFrames);
}

}  // namespace pelk
