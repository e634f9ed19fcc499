#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "app/validation_hooks.hpp"
#include "shell/window_input.hpp"
#include "platform/gl/gl_context.hpp"
#include "platform/instance.hpp"
#include "render/imgui_renderer.hpp"

namespace pelk {

// What the process entry owns for the whole process. Declared so that everything drawing with
// the GL context is released before the context (the window) itself.
struct ShellSession {
  StartupOptions options;
  ValidationHooks hooks = validationHooksStandIn();
  std::filesystem::path errorFile = "pelk-error.txt";
  std::optional<SingleInstanceGuard> guard;  // normal mode only
  GlContext context;
  std::unique_ptr<App> app;
  ImguiRenderer interfaceBackend;
  InputQueue inputQueue;
  // imguiFrameSignature of the picture the window shows; 0 when unknown.
  std::uint64_t shownFrame = 0;
};

inline constexpr int kMinimisedPauseMs = 20;

// One frame per display refresh until the quit request or a scripted topic's end; failures are
// not caught here.
void runMainLoop(ShellSession& session);

// The orderly end of a loop run: preferences, recovery marker, interface, App, window, guard.
void shutDownShell(ShellSession& session);
// Lets the one-shot run draw whole interface frames (ShellState::oneShotInterfaceFrame).
void provideOneShotInterfaceFrames(ShellSession& session);
// The end of a one-shot run: the same without saving preferences or touching recovery markers.
void tearDownAfterOneShot(ShellSession& session);

}  // namespace pelk
