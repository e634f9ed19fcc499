#include "platform/window/window_events.hpp"

#include <SDL.h>

#include "platform/gl/gl_context.hpp"

namespace pelk {
namespace {

// Our own requests travel as one registered event type, told apart by the event code.
enum RequestCode : Sint32 { kCloseRequest = 1, kQuitRequest = 2 };

Uint32 requestEventType() {
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

void pushRequest(RequestCode code) {
  SDL_Event event{};
  event.type = requestEventType();
  event.user.code = code;
  SDL_PushEvent(&event);
}

SDL_Window* windowOf(const GlContext& context) {
  return hasGlWindow(context) ? static_cast<SDL_Window*>(glWindowHandle(context)) : nullptr;
}

// Several files dropped at once arrive one event each between a begin and a complete event;
// only the first of them is taken.
bool dropTaken = false;

}  // namespace

void prepareWindowEvents() {
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_InitSubSystem(SDL_INIT_EVENTS);
  requestEventType();
}

WindowEvents pollWindowEvents(NativeEventHandler forward) {
  WindowEvents events;
  SDL_Event event;
  const Uint32 request = requestEventType();
  while (SDL_PollEvent(&event)) {
    if (request != Uint32(-1) && event.type == request) {
      if (event.user.code == kQuitRequest) {
        events.quitRequested = true;
        break;
      }
      events.closeRequested = true;
      continue;
    }
    switch (event.type) {
      case SDL_DROPBEGIN: dropTaken = false; continue;
      case SDL_DROPCOMPLETE: dropTaken = false; continue;
      case SDL_DROPFILE:
        if (event.drop.file) {
          if (!dropTaken && *event.drop.file) events.droppedFiles.emplace_back(event.drop.file);
          SDL_free(event.drop.file);
        }
        dropTaken = true;
        continue;
      case SDL_KEYDOWN:
        if (event.key.keysym.scancode == SDL_SCANCODE_F11) {
          if (!event.key.repeat) events.fullscreenToggled = true;
          continue;
        }
        break;
      case SDL_KEYUP:
        if (event.key.keysym.scancode == SDL_SCANCODE_F11) continue;
        break;
      // A signal or the end of the session asks as politely as the window's close button.
      case SDL_QUIT: events.closeRequested = true; continue;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          events.closeRequested = true;
          continue;
        }
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) events.resized = true;
        break;
      default: break;
    }
    if (forward) forward(&event);
  }
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  events.minimised = window && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
  return events;
}

void postCloseRequest() { pushRequest(kCloseRequest); }
void postQuitRequest() { pushRequest(kQuitRequest); }

void showMainWindow(const GlContext& context) {
  if (SDL_Window* window = windowOf(context)) SDL_ShowWindow(window);
}

void raiseMainWindow(const GlContext& context) {
  SDL_Window* window = windowOf(context);
  if (!window) return;
  if (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window);
  SDL_RaiseWindow(window);
}

bool mainWindowMinimised(const GlContext& context) {
  SDL_Window* window = windowOf(context);
  return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
}

bool setMainWindowFullscreen(const GlContext& context, bool on) {
  SDL_Window* window = windowOf(context);
  return window && SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

}  // namespace pelk
