#pragma once
#include "platform/window/window_events.hpp"
#include "app/input_frame.hpp"

namespace pelk {

// Adds the window's input events of this drain to the frame's input record.
void applyWindowInput(InputFrame& input, const WindowEvents& events);

}  // namespace pelk
