#pragma once
// The program's own main loop on the apartment sample for the window benchmarks: a real window
// when a display is set, else the headless back buffer, with the coverage shown.
#include <fmt/format.h>

#include <functional>
#include <memory>
#include <string>

#include "bench_timing.hpp"

#include "app/app.hpp"
#include "files/builtin_projects.hpp"
#include "platform/gl/gl_context.hpp"
#include "platform/window/window_events.hpp"
#include "render/embedded_programs.hpp"
#include "render/gpu_profiler.hpp"
#include "shell/interface_setup.hpp"
#include "shell/main_loop.hpp"
#include "shell/process_entry.hpp"

namespace pelk {

// The median device time of each pass of the 3D scene since the profiler's samples were cleared.
inline void printScenePassMedians(App& app) {
  GpuProfiler& profiler = app.renderer.profiler;
  collectTimestampQueries(profiler);
  std::string line = "  3D scene passes, median ms:";
  for (int p = 0; p < kProfiledPasses; ++p) {
    if (profiler.passSamples[size_t(p)].empty()) continue;
    line += fmt::format(" {} {:.1f}", kScenePassNames[size_t(p)],
                        median(profiler.passSamples[size_t(p)]));
  }
  fmt::print("{}\n", line);
}

struct WindowBenchHooks {
  std::function<void(App&)> before, after;  // around each frame
  bool linkAhead = true;  // as the program does: the late scene programs linked on a worker
};

// Runs until a hook asks the loop to quit. Prints the device, the form of the window and `view`.
inline void runApartmentWindow(ViewMode viewMode, const char* view, const WindowBenchHooks& hooks) {
  ShellSession session;
  session.options.testMode = true;
  session.hooks.beforeFrame = [&](App& app, const StartupOptions&, int32_t&) { hooks.before(app); };
  session.hooks.duringFrame = [](App&, const StartupOptions&, int32_t) {};
  session.hooks.afterFrame = [&](App& app, const StartupOptions&, int32_t) { hooks.after(app); };
  prepareWindowEvents();
  pollWindowEvents();
  const bool window = windowSystemAvailable();
  session.context = window ? createWindowGlContext({}) : createHeadlessGlContext(1500, 940);
  session.app = std::make_unique<App>();
  App& app = *session.app;
  if (window) app.shell.mainWindow = &session.context;
  app.document.project = apartmentSample();
  discardEdit(app.document);
  app.mainWindow.activityChooserOpen = false;
  app.mainWindow.viewMode = viewMode;
  app.plan.showCoverage = true;
  app.renderer.initialize(session.context);
  if (hooks.linkAhead) startLateScenePrograms(session.context);
  app.renderer.createCoverageTextures(kStartCoverageResolution);
  app.shell.activeRenderer = &app.renderer;
  fmt::print("{}{}, {} view\n", app.renderer.deviceReport(), window ? "window" : "headless", view);
  setupInterface("", session.context, session.interfaceBackend);
  app.shell.scriptFrame = 0;
  runMainLoop(session);
  shutDownShell(session);
  fmt::print("load average at end: {}\n", loadAverage());
}

}  // namespace pelk
