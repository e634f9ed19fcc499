#include "platform/window/window_events.hpp"

#include <SDL.h>

namespace pelk {

WindowEvents pollWindowEvents() {
  WindowEvents events;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) events.closeRequested = true;
    if (event.type != SDL_WINDOWEVENT) continue;
    switch (event.window.event) {
      case SDL_WINDOWEVENT_CLOSE: events.closeRequested = true; break;
      case SDL_WINDOWEVENT_SIZE_CHANGED: events.resized = true; break;
      default: break;
    }
  }
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  events.minimised = window && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
  return events;
}

}  // namespace pelk
