#include "shell/main_loop.hpp"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "profiling/profile_counters.hpp"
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

  // Runs the loop until a quit request posted after `seconds`.
  void runLoopFor(double seconds) {
    std::thread quitLater([seconds] {
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      postQuitRequest();
    });
    runMainLoop(session);
    quitLater.join();
  }
};

// The frames the interface drew and presented while the loop ran `frames` frames.
struct DrawnFrames {
  std::uint64_t drawn = 0;
  std::uint64_t presented = 0;
};

DrawnFrames runFrames(ShellSession& session, int frames) {
  ProfileCounters& counters = profileCounters();
  const bool wasEnabled = counters.enabled;
  counters.enabled = true;
  const std::uint64_t drawn = counters.categories[kProfileInterfaceDraw].calls;
  const std::uint64_t presented = counters.categories[kProfilePresent].calls;
  session.app->shell.scriptFrame = 0;
  session.hooks.afterFrame = [frames](App& app, const StartupOptions&, std::int32_t frame) {
    if (frame + 1 >= frames) app.shell.loopQuitRequested = true;
  };
  runMainLoop(session);
  session.app->shell.loopQuitRequested = false;
  counters.enabled = wasEnabled;
  return {counters.categories[kProfileInterfaceDraw].calls - drawn,
          counters.categories[kProfilePresent].calls - presented};
}

// An idle window draws a picture once: the frames after it show nothing new, so they are
// neither drawn nor presented again (the pacer gives them one display refresh each); out of
// sight the loop draws nothing and only waits for events. `make test` runs this under a virtual
// X server when no display is set.
TEST_F(GpuShell, AnIdleWindowIsDrawnOnceAndNothingOutOfSight) {
  if (!windowSystemAvailable()) GTEST_SKIP() << "no display";
  start(true);
  ASSERT_GT(glPresentationHz(session.context), 0.0);
  // The first frames compile the interface's shaders and settle its layout.
  constexpr int kChunk = 10;
  bool settled = false;
  for (int chunk = 0; chunk < 60 && !settled; ++chunk)
    settled = runFrames(session, kChunk).drawn == 0;
  ASSERT_TRUE(settled) << "the idle window was drawn again in every " << kChunk << " frames";
  const DrawnFrames idle = runFrames(session, 60);
  EXPECT_EQ(idle.drawn, 0u);
  EXPECT_EQ(idle.presented, 0u);
  // A change is drawn and presented once.
  session.app->mainWindow.status = "Changed";
  const DrawnFrames changed = runFrames(session, 10);
  EXPECT_EQ(changed.drawn, 1u);
  EXPECT_EQ(changed.presented, 1u);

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
