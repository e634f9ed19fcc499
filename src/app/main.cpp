// Process entry. Until the process shell arrives: open the main window, clear and present it at
// vertical sync until it is closed.
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

#include "platform/gl/gl_context.hpp"
#include "platform/window/window_events.hpp"
#include "render/renderer.hpp"

int main() {
  if (!pelk::windowSystemAvailable()) {
    std::fputs("No display: PELK needs a window system to show its window.\n", stderr);
    return 0;
  }
  try {
    pelk::GlContext context = pelk::createWindowGlContext({});
    pelk::Renderer renderer;
    renderer.initialize(context);
    for (;;) {
      const pelk::WindowEvents events = pelk::pollWindowEvents();
      if (events.closeRequested) break;
      if (events.minimised) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      if (events.resized) renderer.resizeBackBuffer();
      renderer.clearBackBuffer();
      renderer.present();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
