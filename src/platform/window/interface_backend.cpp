/*
 * Passes the main window's start, per-frame and stop calls to Dear ImGui's SDL2 backend, which
 * must be started before the other two.
 */
#include "platform/window/interface_backend.hpp"

#include <imgui_impl_sdl.h>

#include "platform/gl/gl_context.hpp"

namespace pelk {

void startInterfaceWindowBackend(const GlContext& window) {
  ImGui_ImplSDL2_InitForOpenGL(static_cast<SDL_Window*>(glWindowHandle(window)),
                               glNativeContext(window));
}

void newInterfaceWindowFrame() { ImGui_ImplSDL2_NewFrame(); }

void stopInterfaceWindowBackend() { ImGui_ImplSDL2_Shutdown(); }

}  // namespace pelk
