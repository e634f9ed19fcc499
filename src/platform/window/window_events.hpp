#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gl/gl_context.hpp"

typedef union SDL_Event SDL_Event;

namespace pelk {

struct GlContext;

// One input event of the window: positions in window units, keys by SDL scancode.
struct WindowInputEvent {
  enum class Kind { mouseMove, mouseButton, wheel, key, focusLost, text };
  Kind kind = Kind::mouseMove;
  float x = 0.0f;  // mouse position, or horizontal wheel notches
  float y = 0.0f;  // mouse position, or vertical wheel notches (positive away from the user)
  int button = 0;  // 0 left, 1 right, 2 middle
  int scancode = 0;
  bool down = false;
  std::string text = {};  // UTF-8 typed, for text events
};

struct KeyModifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
};

// What the window's queued events asked for since the last poll.
struct WindowEvents {
  bool closeRequested = false;    // the user (or the session) asked to close the window
  bool quitRequested = false;     // postQuitRequest was called: draining stopped there
  bool resized = false;
  bool exposed = false;           // the window system needs the picture drawn again
  bool minimised = false;         // the window's state after the events
  bool fullscreenToggled = false; // F11 went down (a held key counts once)
  std::vector<std::filesystem::path> droppedFiles;  // the first file of each drop
  std::vector<WindowInputEvent> input;               // in the order they happened
  KeyModifiers modifiers;                            // held after the events
};

// Receives every event that is not decided here (the interface library's input).
using NativeEventHandler = bool (*)(const SDL_Event* event);

// Starts the event queue (also headless, where only the close and quit requests and the
// termination signals arrive) with the window close left to the program instead of quitting.
// SIGTERM, SIGINT and SIGHUP arrive as close requests.
void prepareWindowEvents();

// Drains the SDL event queue without waiting.
WindowEvents pollWindowEvents(NativeEventHandler forward = nullptr);

// Queue a close request (decided by the program, which may ask to save) or the quit that ends
// the main loop; both arrive through the next pollWindowEvents.
void postCloseRequest();
void postQuitRequest();

// Window services of the window form of the GL context; each does nothing headless.
void showMainWindow(const GlContext& context);
// Restores a minimised window and brings it to the front.
void raiseMainWindow(const GlContext& context);
// Minimised or hidden: nothing of it can be seen, so nothing is drawn.
bool mainWindowOutOfSight(const GlContext& context);
// Returns when an event is queued, or after `milliseconds`.
void waitForWindowEvents(int milliseconds);
// Borderless full screen over the whole display; false when the state could not be changed.
bool setMainWindowFullscreen(const GlContext& context, bool on);
// The window's place before it last went full screen (empty before the first time).
WindowRect placementBeforeFullscreen();
// Neither minimised nor maximised, then given this size (or place) without being raised or
// focused; false headless or when the window system refuses.
bool resizeMainWindow(const GlContext& context, int width, int height);
bool placeMainWindow(const GlContext& context, const WindowRect& place);
// The whole display the window is on (empty headless).
WindowRect mainWindowDisplayBounds(const GlContext& context);
// A normal framed, resizable window: not full screen and not borderless.
bool mainWindowFramed(const GlContext& context);
// Queues a key press or release for the window, as the window system would deliver it.
void queueWindowKey(const GlContext& context, int scancode, bool down);

}  // namespace pelk
