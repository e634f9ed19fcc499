#pragma once

namespace pelk {

// What the window's queued events asked for since the last poll.
struct WindowEvents {
  bool closeRequested = false;
  bool resized = false;
  bool minimised = false;  // the window's state after the events
};

// Drains the SDL event queue of the window form of the GL context.
WindowEvents pollWindowEvents();

}  // namespace pelk
