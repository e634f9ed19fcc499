#include "shell/main_loop.hpp"

#include <imgui.h>

#include <functional>
#include <vector>

#include "app/preference_commands.hpp"
#include "app/shell_state.hpp"
#include "app/validation_hooks.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "interface/remembered_sections.hpp"
#include "interface/skin.hpp"
#include "platform/gl/gl_objects.hpp"
#include "platform/window/window_events.hpp"
#include "profiling/profile_counters.hpp"
#include "render/interface_damage.hpp"
#include "shell/interface_setup.hpp"
#include "shell/window_input.hpp"
#include "ui/floating_windows.hpp"
#include "ui/main_views.hpp"

namespace pelk {
namespace {

// Drains the window's events; true when the loop is to quit.
bool drainWindowEvents(ShellSession& session) {
  App& app = *session.app;
  const WindowEvents events = pollWindowEvents();
  // A validation run gives all the input itself.
  if (!session.options.testMode) applyWindowInput(app.input, session.inputQueue, events);
  for (const auto& file : events.droppedFiles) app.shell.droppedFiles.push_back(file);
  try {
    if (events.fullscreenToggled) setFullscreen(app.shell, !app.shell.fullscreenActive);
    if (events.resized && !events.minimised && app.shell.activeRenderer)
      app.shell.activeRenderer->resizeBackBuffer();
  } catch (...) {
    // Rethrown by the loop on this thread once the queue is drained.
    app.shell.pendingWindowException = std::current_exception();
  }
  if (events.exposed) session.shownFrame = 0;
  if (events.closeRequested) app.mainWindow.closeRequested = true;
  if (session.guard && pollActivationRequest(*session.guard)) raiseMainWindow(session.context);
  return events.quitRequested;
}

// From the platform frame to ImGui::Render; a topic's step comes before the App takes its input,
// its in-frame checks after the App's windows.
void buildInterfaceFrame(ShellSession& session, bool topicStep,
                         const std::function<void()>& extraWindows) {
  App& app = *session.app;
  startInterfaceFrame(session.context);
  if (topicStep) session.hooks.beforeFrame(app, session.options, app.shell.scriptFrame);
  copyInputToInterface(app.input);
  resetFrameTextCaches();
  registerImGuiLocalization();
  applyPendingLayout(app.preferences, app.mainWindow, layoutCommands(app));
  refreshImguiFontAtlas(session.interfaceBackend);
  applySkin();
  ImGui::NewFrame();
  app.frame();
  if (topicStep) session.hooks.duringFrame(app, session.options, app.shell.scriptFrame);
  if (extraWindows) extraWindows();
  ImGui::Render();
}

void drawInterfaceFrame(ShellSession& session) {
  App& app = *session.app;
  buildInterfaceFrame(session, true, {});

  ImGuiIO& io = ImGui::GetIO();
  if ((io.WantSaveIniSettings || rememberedSectionsChanged) && savePreferences(app)) {
    io.WantSaveIniSettings = false;
    rememberedSectionsChanged = false;
  }
  // An idle window shows the same picture frame after frame. Drawing and presenting it again
  // changes nothing on screen but costs a software GL device most of a core at 60 Hz, so the
  // back buffer keeps it and the frame only waits for the next refresh.
  const ImDrawData& drawData = *ImGui::GetDrawData();
  const std::uint64_t signature =
      hasGlWindow(session.context)
          ? imguiFrameSignature(session.interfaceBackend, drawData, app.renderer.backBufferTarget)
          : 0;
  const bool shown = signature != 0 && signature == session.shownFrame;
  if (!shown) {
    ProfileScope scope(kProfileInterfaceDraw);
    // The window draws again only the parts of the picture that changed.
    Renderer& r = app.renderer;
    std::vector<PixelRect> changed;
    if (signature != 0) {
      changed = imguiChangedRects(session.interfaceBackend.lastFrame, session.interfaceBackend,
                                  drawData, r.backBufferTarget.width, r.backBufferTarget.height,
                                  glTextureContentVersion(r.backBuffer.handle.name));
    }
    if (signature == 0 || !changed.empty()) {
      r.clearBackBuffer(changed);
      renderImguiDrawData(session.interfaceBackend, drawData, r.backBufferTarget, changed);
    }
    ImguiFrameCopy& last = session.interfaceBackend.lastFrame;
    last.valid = last.valid && signature != 0;
    last.targetVersion = glTextureContentVersion(r.backBuffer.handle.name);
    if (scope.active) finishGl();
  }
  session.hooks.afterFrame(app, session.options, app.shell.scriptFrame);
  tickExport(app.video, app.waveField, app.mainWindow, app.renderer);
  if (shown) {
    waitForNextGlFrame(session.context);
  } else {
    ProfileScope scope(kProfilePresent);
    app.renderer.present();
    if (scope.active) finishGl();
  }
  releaseFrameGlTextures();
  session.shownFrame = signature;
}

void releaseInterfaceAndWindow(ShellSession& session) {
  if (session.app) {
    session.app->shell.oneShotInterfaceFrame = nullptr;
    session.app->shell.activeRenderer = nullptr;
  }
  shutdownInterface(session.context, session.interfaceBackend);
  // The App's renderer draws with the window's GL context, so the App goes first; the shell's
  // window and full-screen state go with it.
  session.app.reset();
  releaseFrameGlTextures();
  session.context = GlContext{};
}

}  // namespace

void runMainLoop(ShellSession& session) {
  App& app = *session.app;
  for (;;) {
    const bool quit = drainWindowEvents(session);
    if (app.shell.pendingWindowException) {
      std::exception_ptr failure = app.shell.pendingWindowException;
      app.shell.pendingWindowException = nullptr;
      std::rethrow_exception(failure);
    }
    if (quit) return;
    if (mainWindowOutOfSight(session.context) && !app.mainWindow.closeRequested) {
      tickExport(app.video, app.waveField, app.mainWindow, app.renderer);
      // Any event (a restore, a close, an activation) ends the pause early.
      waitForWindowEvents(kMinimisedPauseMs);
      continue;
    }
    drawInterfaceFrame(session);
    startInputFrame(app.input);  // this frame consumed its clicks, presses and wheel
    const bool topicEnded =
        app.shell.loopQuitRequested || scriptEndsAfterFrame(session.options, app.shell.scriptFrame);
    ++app.shell.scriptFrame;
    if (topicEnded) return;
  }
}

void shutDownShell(ShellSession& session) {
  if (session.app) {
    savePreferences(*session.app);
    if (session.app->recovery.recoveryStore) session.app->recovery.recoveryStore->removeMarker();
  }
  releaseInterfaceAndWindow(session);
  if (session.guard) releaseSingleInstance(*session.guard);
}

void provideOneShotInterfaceFrames(ShellSession& session) {
  session.app->shell.oneShotInterfaceFrame = [&session](App& app,
                                                       const std::function<void()>& extraWindows) {
    pollWindowEvents();  // the run gives all the input itself
    buildInterfaceFrame(session, false, extraWindows);
    app.renderer.clearBackBuffer();
    renderImguiDrawData(session.interfaceBackend, *ImGui::GetDrawData(),
                        app.renderer.backBufferTarget);
    releaseFrameGlTextures();
    startInputFrame(app.input);
  };
}

void tearDownAfterOneShot(ShellSession& session) {
  releaseInterfaceAndWindow(session);
  if (session.guard) releaseSingleInstance(*session.guard);
}

}  // namespace pelk
