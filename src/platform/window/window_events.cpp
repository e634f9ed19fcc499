#include "platform/window/window_events.hpp"

#include <SDL.h>
#include <signal.h>

#include "platform/gl/gl_context.hpp"

namespace pelk {
namespace {

// Our own requests travel as one registered event type, told apart by the event code.
enum RequestCode : Sint32 { kCloseRequest = 1, kQuitRequest = 2 };

Uint32 requestEventType() {
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

// A request the queue refused (no event type left, queue not running or full) is kept here, so
// the program can always be closed.
bool closeRequestKept = false;
bool quitRequestKept = false;

void pushRequest(RequestCode code) {
  SDL_Event event{};
  event.type = requestEventType();
  event.user.code = code;
  if (event.type != Uint32(-1) && SDL_PushEvent(&event) == 1) return;
  (code == kQuitRequest ? quitRequestKept : closeRequestKept) = true;
}

SDL_Window* windowOf(const GlContext& context) {
  return hasGlWindow(context) ? static_cast<SDL_Window*>(glWindowHandle(context)) : nullptr;
}

// The input record numbers buttons as the interface library does: left, right, middle.
int buttonIndex(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

void recordInput(const SDL_Event& event, std::vector<WindowInputEvent>& input) {
  using Kind = WindowInputEvent::Kind;
  WindowInputEvent e;
  switch (event.type) {
    case SDL_MOUSEMOTION:
      e = {Kind::mouseMove, float(event.motion.x), float(event.motion.y)};
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      e.kind = Kind::mouseButton;
      e.button = buttonIndex(event.button.button);
      if (e.button < 0) return;
      e.x = float(event.button.x);
      e.y = float(event.button.y);
      e.down = event.type == SDL_MOUSEBUTTONDOWN;
      break;
    case SDL_MOUSEWHEEL: {
      const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      e = {Kind::wheel, flip * event.wheel.preciseX, flip * event.wheel.preciseY};
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      e.kind = Kind::key;
      e.scancode = int(event.key.keysym.scancode);
      e.down = event.type == SDL_KEYDOWN;
      break;
    case SDL_TEXTINPUT:
      e.kind = Kind::text;
      e.text = event.text.text;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event != SDL_WINDOWEVENT_FOCUS_LOST) return;
      e.kind = Kind::focusLost;
      break;
    default: return;
  }
  input.push_back(e);
}

// A hang-up (the terminal or session that started us went away) asks to close like SIGTERM and
// SIGINT, which the event library turns into its quit event; a signal handler may only set a flag.
volatile sig_atomic_t hangupReceived = 0;

void noteHangup(int) { hangupReceived = 1; }

void catchHangup() {
  struct sigaction current {};
  // An ignored hang-up (started with nohup) stays ignored.
  if (sigaction(SIGHUP, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction action {};
  action.sa_handler = noteHangup;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGHUP, &action, nullptr);
}

// Several files dropped at once arrive one event each between a begin and a complete event;
// only the first of them is taken.
bool dropTaken = false;

}  // namespace

void prepareWindowEvents() {
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_InitSubSystem(SDL_INIT_EVENTS);
  requestEventType();
  catchHangup();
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
        switch (event.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED: events.resized = true; [[fallthrough]];
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED: events.exposed = true; break;
          default: break;
        }
        break;
      default: break;
    }
    recordInput(event, events.input);
    if (forward) forward(&event);
  }
  if (quitRequestKept) events.quitRequested = true;
  if (hangupReceived && !events.quitRequested) {
    hangupReceived = 0;
    events.closeRequested = true;
  }
  if (closeRequestKept && !events.quitRequested) events.closeRequested = true;
  quitRequestKept = false;
  if (!events.quitRequested) closeRequestKept = false;
  const SDL_Keymod held = SDL_GetModState();
  events.modifiers = {(held & KMOD_CTRL) != 0, (held & KMOD_SHIFT) != 0, (held & KMOD_ALT) != 0,
                      (held & KMOD_GUI) != 0};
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

bool mainWindowOutOfSight(const GlContext& context) {
  SDL_Window* window = windowOf(context);
  return window && (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

void waitForWindowEvents(int milliseconds) {
  // A null event leaves the event queued for the next poll.
  SDL_WaitEventTimeout(nullptr, milliseconds);
}

namespace {
SDL_Rect windowed{};  // the place before full screen
}  // namespace

bool setMainWindowFullscreen(const GlContext& context, bool on) {
  SDL_Window* window = windowOf(context);
  if (!window) return false;
  // Without a window manager the full-screen request changes only SDL's idea of the window, so
  // the interface would be laid out for the display while the window keeps its old place. The
  // window is first moved and sized over its display itself, and given back its place after.
  if (on) {
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_Rect bounds{};
    if (display >= 0 && SDL_GetDisplayBounds(display, &bounds) == 0 && bounds.w > 0 &&
        bounds.h > 0) {
      SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
      SDL_GetWindowSize(window, &windowed.w, &windowed.h);
      SDL_SetWindowPosition(window, bounds.x, bounds.y);
      SDL_SetWindowSize(window, bounds.w, bounds.h);
    }
    return SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
  }
  if (SDL_SetWindowFullscreen(window, 0) != 0) return false;
  if (windowed.w > 0 && windowed.h > 0) {
    SDL_SetWindowSize(window, windowed.w, windowed.h);
    SDL_SetWindowPosition(window, windowed.x, windowed.y);
  }
  return true;
}

WindowRect placementBeforeFullscreen() { return {windowed.x, windowed.y, windowed.w, windowed.h}; }

namespace {
SDL_Window* restoredWindow(const GlContext& context) {
  SDL_Window* window = windowOf(context);
  if (window && (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)))
    SDL_RestoreWindow(window);
  return window;
}

bool hasSize(SDL_Window* window, int width, int height) {
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window, &w, &h);
  return w == width && h == height;
}
}  // namespace

bool resizeMainWindow(const GlContext& context, int width, int height) {
  SDL_Window* window = restoredWindow(context);
  if (!window || width <= 0 || height <= 0) return false;
  SDL_SetWindowSize(window, width, height);
  return hasSize(window, width, height);
}

bool placeMainWindow(const GlContext& context, const WindowRect& place) {
  SDL_Window* window = restoredWindow(context);
  if (!window || place.width <= 0 || place.height <= 0) return false;
  SDL_SetWindowSize(window, place.width, place.height);
  SDL_SetWindowPosition(window, place.x, place.y);
  return hasSize(window, place.width, place.height);
}

WindowRect mainWindowDisplayBounds(const GlContext& context) {
  SDL_Window* window = windowOf(context);
  SDL_Rect bounds{};
  if (!window) return {};
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return {};
  return {bounds.x, bounds.y, bounds.w, bounds.h};
}

bool mainWindowFramed(const GlContext& context) {
  SDL_Window* window = windowOf(context);
  if (!window) return false;
  const Uint32 flags = SDL_GetWindowFlags(window);
  return (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS)) == 0 &&
         (flags & SDL_WINDOW_RESIZABLE) != 0;
}

void queueWindowKey(const GlContext& context, int scancode, bool down) {
  SDL_Window* window = windowOf(context);
  if (!window) return;
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = SDL_GetWindowID(window);
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = SDL_Scancode(scancode);
  event.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(scancode));
  SDL_PushEvent(&event);
}

}  // namespace pelk
