/*
 * Ties the ImGui context, the optional window backend and the renderer backend into one lifetime.
 * Setup creates the context first; shutdown releases both backends before destroying it. Each
 * frame start must come before ImGui::NewFrame.
 */
#include "shell/interface_setup.hpp"

#include <imgui.h>

#include <chrono>

#include "interface/interface_context.hpp"
#include "platform/gl/gl_context.hpp"
#include "platform/window/interface_backend.hpp"
#include "render/imgui_renderer.hpp"

namespace pelk {

namespace {

// Shared by successive headless frames; a zero count means none has run yet, so the first gets
// 1/60 s.
std::chrono::steady_clock::time_point lastHeadlessFrame{};

}  // namespace

void setupInterface(const std::string& layoutText, const GlContext& context,
                    ImguiRenderer& backend, const InterfaceFonts& fonts) {
  createInterfaceContext(layoutText, fonts);
  if (hasGlWindow(context)) startInterfaceWindowBackend(context);
  initializeImguiRenderer(backend);
}

void startInterfaceFrame(const GlContext& context) {
  if (hasGlWindow(context)) {
    newInterfaceWindowFrame();
    return;
  }
  ImGuiIO& io = ImGui::GetIO();
  int width = 0;
  int height = 0;
  glDrawableSize(context, width, height);
  io.DisplaySize = ImVec2(float(width), float(height));
  io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
  const auto now = std::chrono::steady_clock::now();
  const float seconds =
      lastHeadlessFrame.time_since_epoch().count() == 0
          ? 1.0f / 60.0f
          : std::chrono::duration<float>(now - lastHeadlessFrame).count();
  // Two equal clock readings would give 0, while ImGui expects a positive step between frames.
  io.DeltaTime = seconds > 0.0f ? seconds : 1.0f / 60.0f;
  lastHeadlessFrame = now;
}

void shutdownInterface(const GlContext& context, ImguiRenderer& backend) {
  // A repeated call finds no context and stops here.
  if (!ImGui::GetCurrentContext()) return;
  shutdownImguiRenderer(backend);
  if (hasGlWindow(context)) stopInterfaceWindowBackend();
  ImGui::DestroyContext();
  titleFont = nullptr;
  smallFont = nullptr;
  monoFont = nullptr;
}

}  // namespace pelk
