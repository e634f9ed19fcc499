#include "shell/window_input.hpp"

#include <array>
#include <bitset>
#include <iterator>

namespace pelk {
namespace {

// SDL scancodes of the modifier keys: left control, shift, alt and GUI, then the right ones.
constexpr int32_t kScancodeLeftCtrl = 224;
constexpr int32_t kScancodeRightCtrl = 228;

bool modifierDown(const InputFrame& input, int32_t offset) {
  return input.keysDown[std::size_t(kScancodeLeftCtrl + offset)] ||
         input.keysDown[std::size_t(kScancodeRightCtrl + offset)];
}

void applyEvent(InputFrame& input, const WindowInputEvent& e) {
  using Kind = WindowInputEvent::Kind;
  switch (e.kind) {
    case Kind::mouseMove: moveMouse(input, {e.x, e.y}); break;
    case Kind::mouseButton:
      moveMouse(input, {e.x, e.y});
      setMouseButton(input, static_cast<MouseButton>(e.button), e.down);
      break;
    case Kind::wheel:
      input.wheelHorizontal += e.x;
      input.wheel += e.y;
      break;
    case Kind::key:
      setKey(input, e.scancode, e.down);
      if (e.scancode >= kScancodeLeftCtrl && e.scancode <= kScancodeRightCtrl + 3) {
        input.ctrl = modifierDown(input, 0);
        input.shift = modifierDown(input, 1);
        input.alt = modifierDown(input, 2);
        input.super = modifierDown(input, 3);
      }
      break;
    case Kind::text: input.text += e.text; break;
    case Kind::focusLost:
      // Nothing held stays held once the keyboard and mouse go elsewhere.
      input.focusLost = true;
      input.keysDown.reset();
      input.mouseDown = {};
      input.ctrl = input.shift = input.alt = input.super = false;
      break;
  }
}

}  // namespace

void applyWindowInput(InputFrame& input, InputQueue& queue, const WindowEvents& events) {
  using Kind = WindowInputEvent::Kind;
  std::vector<WindowInputEvent> pending = std::move(queue.waiting);
  queue.waiting.clear();
  pending.insert(pending.end(), events.input.begin(), events.input.end());
  std::bitset<kScancodeCount> keysChanged;
  std::array<bool, 3> buttonsChanged{};
  for (auto e = pending.begin(); e != pending.end(); ++e) {
    bool secondChange = false;
    if (e->kind == Kind::key && e->scancode >= 0 && e->scancode < kScancodeCount) {
      const auto k = std::size_t(e->scancode);
      if (input.keysDown[k] != e->down) {
        secondChange = keysChanged[k];
        keysChanged[k] = true;
      }
    } else if (e->kind == Kind::mouseButton && e->button >= 0 && e->button < 3) {
      const auto b = std::size_t(e->button);
      if (input.mouseDown[b] != e->down) {
        secondChange = buttonsChanged[b];
        buttonsChanged[b] = true;
      }
    }
    if (secondChange) {
      queue.waiting.assign(std::make_move_iterator(e), std::make_move_iterator(pending.end()));
      return;  // the modifiers stay as the applied events left them
    }
    applyEvent(input, *e);
  }
  // Everything is applied: the window's own state of the modifiers holds (it also knows those
  // held since before the window had the focus).
  input.ctrl = events.modifiers.ctrl;
  input.shift = events.modifiers.shift;
  input.alt = events.modifiers.alt;
  input.super = events.modifiers.super;
}

}  // namespace pelk
