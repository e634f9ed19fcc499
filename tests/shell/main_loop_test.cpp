#include "shell/main_loop.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "shell/interface_setup.hpp"
#include "platform/window/window_events.hpp"

namespace pelk {
namespace {

constexpr unsigned kLoopTestSeconds = 120;

// The shell of a headless run, set up as the entry does it.
struct GpuShell : ::testing::Test {
  ShellSession session;

  void start(bool window = false) {
    alarm(kLoopTestSeconds);  // a loop that never sees its quit fails instead of hanging
    prepareWindowEvents();
    pollWindowEvents();
    session.context = window ? createWindowGlContext({}) : createHeadlessGlContext(320, 200);
    session.app = std::make_unique<App>();
    session.app->renderer.initialize(session.context);
    session.app->shell.activeRenderer = &session.app->renderer;
    setupInterface("", session.context, session.interfaceBackend);
  }
  void TearDown() override {
    alarm(0);
    if (session.app) shutDownShell(session);
  }

  // Runs the loop until a quit request posted after `seconds`; returns the loop's own time.
  double runLoopFor(double seconds) {
    std::thread quitLater([seconds] {
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      postQuitRequest();
    });
    const auto begin = std::chrono::steady_clock::now();
    runMainLoop(session);
    const auto end = std::chrono::steady_clock::now();
    quitLater.join();
    return std::chrono::duration<double>(end - begin).count();
  }
};

double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// An idle window costs one frame per display refresh, not as many as the processor can draw,
// also where the driver has no vertical sync (a virtual X server with software GL); a picture
// it already shows is not drawn again, and out of sight it draws nothing and only waits for
// events. `make test` runs this under a virtual X server when no display is set.
TEST_F(GpuShell, IdleWindowDrawsOneFramePerRefreshAndNothingOutOfSight) {
  if (!windowSystemAvailable()) GTEST_SKIP() << "no display";
  start(true);
  const double hz = glPresentationHz(session.context);
  ASSERT_GT(hz, 0.0);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first second" : "idle second");
    session.app->shell.scriptFrame = 0;
    const double before = processorSeconds();
    const double seconds = runLoopFor(1.0);
    const double cores = (processorSeconds() - before) / seconds;
    // The first second also compiles the interface shaders, which on a loaded machine can take
    // most of it.
    if (run == 1) {
      EXPECT_GE(session.app->shell.scriptFrame, 5);
    }
    EXPECT_LE(session.app->shell.scriptFrame, int(hz * seconds * 1.1) + 3)
        << hz << " Hz over " << seconds << " s";
    // Drawing every frame again took 0.8 cores of software GL here; the first second also
    // compiles the interface shaders.
    if (run == 1) {
      EXPECT_LT(cores, 0.4);
    }
  }

  SDL_HideWindow(static_cast<SDL_Window*>(glWindowHandle(session.context)));
  session.app->shell.scriptFrame = 0;
  runLoopFor(0.5);  // the wait ends with the quit request, or the alarm ends the test
  EXPECT_EQ(session.app->shell.scriptFrame, 0);
}

TEST_F(GpuShell, CloseRequestEndsTheLoopThroughTheOrdinaryShutdown) {
  start();
  session.app->shell.scriptFrame = 0;
  postCloseRequest();
  runMainLoop(session);
  // One frame decided on the request (nothing to save), the next drain found the quit.
  EXPECT_EQ(session.app->shell.scriptFrame, 1);
  EXPECT_FALSE(session.app->mainWindow.closeRequested);
  shutDownShell(session);
  EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
  EXPECT_FALSE(session.app);
}

TEST_F(GpuShell, UnsavedWorkKeepsTheLoopRunningUntilTheUserAnswers) {
  start();
  session.app->document.modified = true;
  session.app->shell.scriptFrame = 0;
  postCloseRequest();
  // Stands for a topic's end, so the loop stops after one frame.
  session.app->shell.loopQuitRequested = true;
  runMainLoop(session);
  EXPECT_EQ(session.app->shell.scriptFrame, 1);
  EXPECT_FALSE(pollWindowEvents().quitRequested);
}

// A topic's in-frame checks run inside the interface frame, after the App's windows, with the
// frame's script counter; a window they begin is drawn with that frame.
TEST_F(GpuShell, InFrameChecksRunInsideTheInterfaceFrame) {
  start();
  struct Seen {
    bool withinFrame = false;
    std::int32_t frame = -1;
    int appWindowsActive = 0;
  } seen;
  session.hooks.duringFrame = [&seen](App&, const StartupOptions&, std::int32_t frame) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    seen.withinFrame = g.WithinFrameScope;
    seen.frame = frame;
    for (const ImGuiWindow* window : g.Windows)
      if (window->Active) ++seen.appWindowsActive;
    ImGui::Begin("In-frame check");
    ImGui::End();
  };
  session.app->shell.scriptFrame = 7;
  session.app->shell.loopQuitRequested = true;
  runMainLoop(session);
  EXPECT_TRUE(seen.withinFrame);
  EXPECT_EQ(seen.frame, 7);
  EXPECT_GT(seen.appWindowsActive, 0);
  const ImGuiWindow* check = ImGui::FindWindowByName("In-frame check");
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->LastFrameActive, ImGui::GetFrameCount());
}

}  // namespace
}  // namespace pelk
