// "--blank-startup-test", frames 0 to 19: what a user sees at the first start. The window's
// icons and its full screen over the monitor (where a display is present), the blank project
// with the normal display defaults, its save and reopen, an emitter and a receiver placed with
// the mouse on the plan, undo and redo, the sidebar that widens for a long name, and the window
// restored from full screen.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

#include "app/app.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_selection.hpp"
#include "app/app_undo.hpp"
#include "app/app_workspace.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/plan_editing.hpp"
#include "app/preferences_state.hpp"
#include "app/shell_state.hpp"
#include "app/view_mode.hpp"
#include "app/view_settings.hpp"
#include "i18n/translation.hpp"
#include "model/elements.hpp"
#include "model/project.hpp"
#include "platform/gl/gl_context.hpp"
#include "platform/window/application_icons.hpp"
#include "platform/window/window_events.hpp"
#include "radio/ray_paths.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/topics.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

// Sends simulated mouse input before a frame is drawn and checks the outcome after a later one.
// The emitter is pressed at frame 6, released at 7 and checked at 9; the receiver follows at 10,
// 11 and 13. All checks work on the one open document, so each relies on what the previous left
// there: the receiver check also expects the emitter. Without a main window the icon and
// full-screen checks are left out and the topic ends early.
constexpr PlanPoint kPlacement{3.0f, 3.0f};
constexpr const char* kLongName = "Armoire de rangement et equipements de communication";

// Coverage on, the wave animation on, and the two rendering defaults.
bool displayDefaults(App& app) {
  // Materials are compared with a fresh ViewSettings, so they follow a changed default, while the
  // section position is held to the fixed value 0.5.
  const ViewSettings defaults;
  return app.plan.showCoverage && app.viewSettings.visible &&
         app.viewSettings.rendering.materials == defaults.rendering.materials &&
         app.viewSettings.rendering.sectionPosition == 0.5f;
}

// Checks the emitter flag and the count separately, so an extra source without a primary one also
// counts as not empty.
bool emptyProject(const Project& p) {
  return p.walls.empty() && p.openings.empty() && p.furniture.empty() && !p.hasEmitter &&
         !p.hasReceiver && p.emitterCount() == 0;
}

// Opening the file replaces the document, so whatever the caller checks next was read from disk
// and is not left over in memory.
void saveAndReopen(App& app, const char* name) {
  const std::filesystem::path path = validationPath(name);
  saveProjectTo(app, path);
  openWorkspace(app, path);
}

// The window carries the icons the program loads, large then small, and covers its whole
// monitor without a frame.
void checkStartupWindow(App& app) {
  // Dereferences the main window, which is null in a run without a display; callers test it first,
  // here and in the other window checks.
  const GlContext& window = *app.shell.mainWindow;
  const std::vector<IconImage> carried = mainWindowIcons(window);
  const ApplicationIcons loaded = loadApplicationIcons();
  expect(carried.size() == 2 && carried[0] == loaded.large && carried[1] == loaded.small,
         "Application window icons are missing or inconsistent");
}

void checkStartupFullscreen(App& app) {
  const GlContext& window = *app.shell.mainWindow;
  expect(app.shell.fullscreenActive && !mainWindowFramed(window), "Startup is not fullscreen");
  const WindowRect at = glWindowRect(window);
  const WindowRect monitor = mainWindowDisplayBounds(window);
  // The width test keeps an empty monitor rectangle from matching an equally empty window.
  expect(monitor.width > 0 && at.x == monitor.x && at.y == monitor.y &&
             at.width == monitor.width && at.height == monitor.height,
         "Fullscreen does not cover monitor");
}

void checkWindowedRestore(App& app) {
  setFullscreen(app.shell, false);
  expect(!app.shell.fullscreenActive && mainWindowFramed(*app.shell.mainWindow),
         "Windowed mode restore failed");
  // Returns to full screen, so the check leaves the window as it found it.
  setFullscreen(app.shell, true);
}

// The state is examined and captured before the save and reopen, since afterwards it would show
// the reopened file and not the first start.
void checkEmptyStart(App& app) {
  if (app.shell.mainWindow) checkStartupWindow(app);
  expect(emptyProject(app.document.project) && app.document.project.name == "Untitled project" &&
             !app.mainWindow.activityChooserOpen && app.mainWindow.viewMode == ViewMode::split &&
             displayDefaults(app),
         "Blank startup regression");
  if (app.shell.mainWindow) checkStartupFullscreen(app);
  captureScreenshot(app.renderer, validationPath("blank-startup.bmp"));
  saveAndReopen(app, "empty-project.pelk");
  // Paths are traced to the placement point at the current receiver's height, a position that
  // exists even while hasReceiver is false. With no emitter the list must be empty.
  expect(
      !app.document.project.hasEmitter && !app.document.project.hasReceiver &&
          tracePaths(app.document.project, kPlacement, app.document.project.currentReceiver.position.z)
              .empty(),
      "Empty project did not round-trip");
  app.renderer.dispatchCoverage(app.document.project, std::nullopt);
  const std::vector<float> coverage = app.renderer.readCoverage(256);
  // Levels of -200 dBm or less count as no energy at all.
  expect(std::all_of(coverage.begin(), coverage.end(), [](float dbm) { return dbm <= -200.0f; }),
         "Empty project emits RF energy");
  // The clicks at frames 6 and 10 are aimed at the plan, so it has to be on screen by then.
  app.mainWindow.viewMode = ViewMode::plan;
}

void checkPlacedDevices(App& app) {
  expect(app.document.project.hasReceiver && app.document.project.emitterCount() == 1,
         "Receiver placement failed");
  saveAndReopen(app, "placed-devices.pelk");
  expect(app.document.project.hasReceiver && app.document.project.emitterCount() == 1,
         "Placed devices not saved");
  // Starting a new project after devices were placed shows that the display defaults return with
  // it; the 3D view is then captured empty at frame 15.
  resetProject(app, blankProject(), false);
  app.mainWindow.viewMode = ViewMode::scene;
  expect(displayDefaults(app), "New project display defaults regression");
}

void addLongNamedObject(App& app) {
  app.mainWindow.viewMode = ViewMode::plan;
  FurnitureObject object;
  object.id = "long-label";
  object.name = kLongName;
  object.pos = {2.0f, 2.0f};
  object.size = {1.0f, 0.6f};
  app.document.project.furniture.push_back(object);
  discardEdit(app.document);
  // The object was just appended, so its index is the size less one: 0 in the blank project left
  // by frame 13.
  select(app, ElementKind::furniture, int32_t(app.document.project.furniture.size()) - 1, object.id);
  // The larger text makes the name wider still. The flag announces the new scale, and the width is
  // measured four frames later, at frame 19.
  app.preferences.textScale = 1.25f;
  app.preferences.textScaleChanged = true;
}

// The sidebar must hold the name with 70 pixels to spare and leave at least 300 for the rest. With
// a name of 500 on a display of 1280, widths from 570 to 980 pass. The name is measured translated
// and with the current font, as it is shown.
void checkAdaptiveSidebar(App& app) {
  const float nameWidth = ImGui::CalcTextSize(translate(kLongName)).x;
  const float display = ImGui::GetIO().DisplaySize.x;
  expect(app.mainWindow.sidebarContentWidth >= nameWidth + 70.0f &&
             app.mainWindow.sidebarContentWidth <= display - 300.0f,
         fmt::format(
             "Adaptive sidebar width regression (sidebar {:g} px, name {:g} px, display {:g} px)",
             app.mainWindow.sidebarContentWidth, nameWidth, display));
  captureScreenshot(app.renderer, validationPath("adaptive-sidebar.bmp"));
}

}  // namespace

// Press and release fall in separate frames, so the interface sees a button held and then let go.
// The begin and end calls enclose every frame, including those without input.
void blankStartupStep(App& app, const StartupOptions&, std::int32_t& frame) {
  beginInputStep(app);
  switch (frame) {
    case 6:
    case 10:
      app.plan.tool = frame == 6 ? kToolEmitter : kToolReceiver;
      pressMouseAt(app, planToScreen(app, kPlacement));
      break;
    case 7:
    case 11:
      releaseMouse(app);
      break;
    default:
      break;
  }
  endInputStep(app);
}

void blankStartupAfterFrame(App& app, const StartupOptions&, std::int32_t frame) {
  switch (frame) {
    case 5:
      checkEmptyStart(app);
      break;
    case 9:
      expect(app.document.project.emitterCount() == 1 && !app.document.project.hasReceiver,
             "Emitter placement failed");
      undo(app);
      expect(app.document.project.emitterCount() == 0, "Emitter placement undo failed");
      // The redo is needed beyond its own test: the check at frame 13 expects the emitter to be
      // there.
      redo(app);
      break;
    case 13:
      checkPlacedDevices(app);
      break;
    case 15:
      captureScreenshot(app.renderer, validationPath("empty-3d.bmp"));
      addLongNamedObject(app);
      break;
    case 19:
      checkAdaptiveSidebar(app);
      if (app.shell.mainWindow) checkWindowedRestore(app);
      printSummaryLine(
          "PASS: blank start, empty project round trip without RF energy, emitter and receiver "
          "placed on the plan with undo and redo, saved and reopened, new-project display defaults "
          "and the adaptive sidebar.");
      if (app.shell.mainWindow) {
        printSummaryLine(
            "PASS: blank start-up window: both icons, full screen over the monitor and the "
            "windowed restore.");
        // With a window the run ends by asking the main loop to quit; the other branch ends the
        // topic and states which checks were not made.
        app.shell.loopQuitRequested = true;
      } else {
        endTopicEarly(app,
                      "Blank start-up: the window icons and the full-screen checks need a window; "
                      "the run without a display does not make them.");
      }
      break;
    default:
      break;
  }
}

}  // namespace pelk
