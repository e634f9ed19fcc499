#include "shell/window_input.hpp"

#include <array>
#include <bitset>
#include <iterator>

namespace pelk {
namespace {

// SDL scancodes of the modifier keys: left control, shift, alt and GUI, then the right ones.
constexpr int32_t kScancodeLeftCtrl = 224;
constexpr int32_t kScancodeRightCtrl = 228;

bool isModifier(int32_t scancode) {
  return scancode >= kScancodeLeftCtrl && scancode <= kScancodeRightCtrl + 3;
}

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
      if (isModifier(e.scancode)) {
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
  bool keyWentDown = false;     // a key other than a modifier
  bool buttonWentDown = false;
  for (auto e = pending.begin(); e != pending.end(); ++e) {
    bool waits = false;
    if (e->kind == Kind::key && e->scancode >= 0 && e->scancode < kScancodeCount) {
      const auto k = std::size_t(e->scancode);
      if (input.keysDown[k] != e->down) {
        // A press is seen with the modifiers held at its moment: Ctrl let go just after Z
        // went down must not turn Ctrl+Z into Z.
        waits = keysChanged[k] || (isModifier(e->scancode) && (keyWentDown || buttonWentDown));
        keysChanged[k] = true;
        if (e->down && !isModifier(e->scancode)) keyWentDown = true;
      }
    } else if (e->kind == Kind::mouseButton && e->button >= 0 && e->button < 3) {
      const auto b = std::size_t(e->button);
      if (input.mouseDown[b] != e->down) {
        waits = buttonsChanged[b];
        buttonsChanged[b] = true;
        if (e->down) buttonWentDown = true;
      }
    } else if (e->kind == Kind::mouseMove) {
      // ... and where it happened: a click is not carried off by the move that follows it.
      waits = buttonWentDown;
    }
    if (waits) {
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
