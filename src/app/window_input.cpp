/*
 * Replays the drained events in their order, so a press and a release within one drain both reach
 * the input record, and then copies the modifier state that came with the drain.
 */
#include "app/window_input.hpp"

namespace pelk {

void applyWindowInput(InputFrame& input, const WindowEvents& events) {
  using Kind = WindowInputEvent::Kind;
  for (const WindowInputEvent& e : events.input) {
    switch (e.kind) {
      case Kind::mouseMove: moveMouse(input, {e.x, e.y}); break;
      case Kind::mouseButton:
        // The pointer is placed first, so the button change applies at the event's own position.
        moveMouse(input, {e.x, e.y});
        setMouseButton(input, static_cast<MouseButton>(e.button), e.down);
        break;
      case Kind::wheel:
        // Wheel movement adds up over several events.
        input.wheelHorizontal += e.x;
        input.wheel += e.y;
        break;
      case Kind::key: setKey(input, e.scancode, e.down); break;
      case Kind::text: input.text += e.text; break;
      case Kind::focusLost:
        // Nothing held stays held once the keyboard and mouse go elsewhere.
        input.focusLost = true;
        input.keysDown.reset();
        input.mouseDown = {};
        break;
    }
  }
  input.ctrl = events.modifiers.ctrl;
  input.shift = events.modifiers.shift;
  input.alt = events.modifiers.alt;
  input.super = events.modifiers.super;
}

}  // namespace pelk
