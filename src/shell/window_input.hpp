#pragma once
#include <vector>

#include "platform/window/window_events.hpp"
#include "interface/input_frame.hpp"

namespace pelk {

// The window's input events that wait for a later frame. A key or button that goes down and up
// within one drain would reach the interface neither pressed nor released, so its second change
// and every event after it wait here for the next frame, in their order. So do a modifier change
// and a mouse move that come after a press: the interface sees each press with the modifiers
// and the mouse position of its moment.
struct InputQueue {
  std::vector<WindowInputEvent> waiting;
};

// Adds the waiting events, then the window's input events of this drain, to the frame's input
// record, up to the first event that must wait; called once per frame.
void applyWindowInput(InputFrame& input, InputQueue& queue, const WindowEvents& events);

}  // namespace pelk
