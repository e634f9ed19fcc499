// "--blank-startup-test", frames 0 to 19: what a user sees at the first start. The window's
// icons and its full screen over the monitor (where a display is present), the blank project
// with the normal display defaults, its save and reopen, an emitter and a receiver placed with
// the mouse on the plan, undo and redo, the sidebar that widens for a long name, and the window
// restored from full screen.
#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>

#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/main_window_state.hpp"
#include "app/plan_view_state.hpp"
#include "app/preferences_state.hpp"
#include "app/project_commands.hpp"
#include "app/shell_state.hpp"
#include "app/view_settings.hpp"
#include "i18n/translation.hpp"
#include "platform/gl/gl_context.hpp"
#include "platform/window/application_icons.hpp"
#include "platform/window/window_events.hpp"
#include "radio/ray_paths.hpp"
#include "render/renderer.hpp"
#include "render/screenshot.hpp"
#include "ui/panel_records.hpp"
#include "validation/simulated_input.hpp"
#include "validation/topic_steps.hpp"
#include "validation/topics.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr PlanPoint kPlacement{3.0f, 3.0f};
constexpr const char* kLongName = "Armoire de rangement et equipements de communication";

// Coverage on, the wave animation on, and the two rendering defaults.
bool displayDefaults(App& app) {
  const PanelRecords r = panelRecords(app);
  const ViewSettings defaults;
  return r.plan.showCoverage && r.viewSettings.visible &&
         r.viewSettings.rendering.materials == defaults.rendering.materials &&
         r.viewSettings.rendering.sectionPosition == 0.5f;
}

bool emptyProject(const Project& p) {
  return p.walls.empty() && p.openings.empty() && p.furniture.empty() && !p.hasEmitter &&
         !p.hasReceiver && p.emitterCount() == 0;
}

void saveAndReopen(App& app, const char* name) {
  const std::filesystem::path path = validationPath(name);
  saveProjectTo(app, path);
  openWorkspace(app, path);
}

// The window carries the icons the program loads, large then small, and covers its whole
// monitor without a frame.
void checkStartupWindow(App& app) {
  const GlContext& window = *panelRecords(app).shell.mainWindow;
  const std::vector<IconImage> carried = mainWindowIcons(window);
  const ApplicationIcons loaded = loadApplicationIcons();
  expect(carried.size() == 2 && carried[0] == loaded.large && carried[1] == loaded.small,
         "Application window icons are missing or inconsistent");
}

void checkStartupFullscreen(App& app) {
  const PanelRecords r = panelRecords(app);
  const GlContext& window = *r.shell.mainWindow;
  expect(r.shell.fullscreenActive && !mainWindowFramed(window), "Startup is not fullscreen");
  const WindowRect at = glWindowRect(window);
  const WindowRect monitor = mainWindowDisplayBounds(window);
  expect(monitor.width > 0 && at.x == monitor.x && at.y == monitor.y &&
             at.width == monitor.width && at.height == monitor.height,
         "Fullscreen does not cover monitor");
}

void checkWindowedRestore(App& app) {
  const PanelRecords r = panelRecords(app);
  setFullscreen(r.shell, false);
  expect(!r.shell.fullscreenActive && mainWindowFramed(*r.shell.mainWindow),
         "Windowed mode restore failed");
  setFullscreen(r.shell, true);
}

void checkEmptyStart(App& app) {
  const PanelRecords r = panelRecords(app);
  if (r.shell.mainWindow) checkStartupWindow(app);
  expect(emptyProject(r.document.project) && r.document.project.name == "Untitled project" &&
             !r.mainWindow.activityChooserOpen && r.mainWindow.viewMode == ViewMode::split &&
             displayDefaults(app),
         "Blank startup regression");
  if (r.shell.mainWindow) checkStartupFullscreen(app);
  captureScreenshot(r.renderer, validationPath("blank-startup.bmp"));
  saveAndReopen(app, "empty-project.pelk");
  expect(
      !r.document.project.hasEmitter && !r.document.project.hasReceiver &&
          tracePaths(r.document.project, kPlacement, r.document.project.currentReceiver.position.z)
              .empty(),
      "Empty project did not round-trip");
  r.renderer.dispatchCoverage(r.document.project, std::nullopt);
  const std::vector<float> coverage = r.renderer.readCoverage(256);
  expect(std::all_of(coverage.begin(), coverage.end(), [](float dbm) { return dbm <= -200.0f; }),
         "Empty project emits RF energy");
  r.mainWindow.viewMode = ViewMode::plan;
}

void checkPlacedDevices(App& app) {
  const PanelRecords r = panelRecords(app);
  expect(r.document.project.hasReceiver && r.document.project.emitterCount() == 1,
         "Receiver placement failed");
  saveAndReopen(app, "placed-devices.pelk");
  expect(r.document.project.hasReceiver && r.document.project.emitterCount() == 1,
         "Placed devices not saved");
  resetProject(app, blankProject(), false);
  r.mainWindow.viewMode = ViewMode::scene;
  expect(displayDefaults(app), "New project display defaults regression");
}

void addLongNamedObject(App& app) {
  const PanelRecords r = panelRecords(app);
  r.mainWindow.viewMode = ViewMode::plan;
  FurnitureObject object;
  object.id = "long-label";
  object.name = kLongName;
  object.pos = {2.0f, 2.0f};
  object.size = {1.0f, 0.6f};
  r.document.project.furniture.push_back(object);
  discardEdit(r.document);
  select(app, ElementKind::furniture, int32_t(r.document.project.furniture.size()) - 1, object.id);
  r.preferences.textScale = 1.25f;
  r.preferences.textScaleChanged = true;
}

void checkAdaptiveSidebar(App& app) {
  const PanelRecords r = panelRecords(app);
  const float nameWidth = ImGui::CalcTextSize(translate(kLongName)).x;
  const float display = ImGui::GetIO().DisplaySize.x;
  expect(r.mainWindow.sidebarContentWidth >= nameWidth + 70.0f &&
             r.mainWindow.sidebarContentWidth <= display - 300.0f,
         fmt::format(
             "Adaptive sidebar width regression (sidebar {:g} px, name {:g} px, display {:g} px)",
             r.mainWindow.sidebarContentWidth, nameWidth, display));
  captureScreenshot(r.renderer, validationPath("adaptive-sidebar.bmp"));
}

}  // namespace

void blankStartupStep(App& app, const StartupOptions&, std::int32_t& frame) {
  beginInputStep(app);
  switch (frame) {
    case 6:
    case 10:
      panelRecords(app).plan.tool = frame == 6 ? kToolEmitter : kToolReceiver;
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
  const PanelRecords r = panelRecords(app);
  switch (frame) {
    case 5:
      checkEmptyStart(app);
      break;
    case 9:
      expect(r.document.project.emitterCount() == 1 && !r.document.project.hasReceiver,
             "Emitter placement failed");
      undo(app);
      expect(r.document.project.emitterCount() == 0, "Emitter placement undo failed");
      redo(app);
      break;
    case 13:
      checkPlacedDevices(app);
      break;
    case 15:
      captureScreenshot(r.renderer, validationPath("empty-3d.bmp"));
      addLongNamedObject(app);
      break;
    case 19:
      checkAdaptiveSidebar(app);
      if (r.shell.mainWindow) checkWindowedRestore(app);
      printSummaryLine(
          "PASS: blank start, empty project round trip without RF energy, emitter and receiver "
          "placed on the plan with undo and redo, saved and reopened, new-project display defaults "
          "and the adaptive sidebar.");
      if (r.shell.mainWindow) {
        printSummaryLine(
            "PASS: blank start-up window: both icons, full screen over the monitor and the "
            "windowed restore.");
        r.shell.loopQuitRequested = true;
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
