#include "app/main_loop.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <unistd.h>

#include "app/interface_setup.hpp"
#include "app/shell_state.hpp"
#include "platform/window/window_events.hpp"

namespace pelk {
namespace {

constexpr unsigned kLoopTestSeconds = 120;

// The shell of a headless run, set up as the entry does it.
struct GpuShell : ::testing::Test {
  ShellSession session;

  void start() {
    alarm(kLoopTestSeconds);  // a loop that never sees its quit fails instead of hanging
    prepareWindowEvents();
    pollWindowEvents();
    session.context = createHeadlessGlContext(320, 200);
    session.app = std::make_unique<App>();
    session.app->renderer.initialize(session.context);
    activeRenderer = &session.app->renderer;
    setupInterface("", session.context, session.interfaceBackend);
  }
  void TearDown() override {
    alarm(0);
    if (session.app) shutDownShell(session);
    loopQuitRequested = false;
  }
};

TEST_F(GpuShell, CloseRequestEndsTheLoopThroughTheOrdinaryShutdown) {
  start();
  scriptFrame = 0;
  postCloseRequest();
  runMainLoop(session);
  // One frame decided on the request (nothing to save), the next drain found the quit.
  EXPECT_EQ(scriptFrame, 1);
  EXPECT_FALSE(session.app->closeRequested);
  shutDownShell(session);
  EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
  EXPECT_EQ(activeRenderer, nullptr);
  EXPECT_FALSE(session.app);
}

TEST_F(GpuShell, UnsavedWorkKeepsTheLoopRunningUntilTheUserAnswers) {
  start();
  session.app->modified = true;
  scriptFrame = 0;
  postCloseRequest();
  loopQuitRequested = true;  // stands for a topic's end, so the loop stops after one frame
  runMainLoop(session);
  EXPECT_EQ(scriptFrame, 1);
  EXPECT_FALSE(pollWindowEvents().quitRequested);
}

}  // namespace
}  // namespace pelk
