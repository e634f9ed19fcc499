#pragma once
#include <glm/vec2.hpp>

#include <array>
#include <bitset>
#include <cstdint>
#include <limits>
#include <string>

namespace pelk {

// Keys are numbered by SDL scancode (the USB usage ids), named here without including SDL.
constexpr int32_t kScancodeCount = 512;
constexpr int32_t kScancodeA = 4;
constexpr int32_t kScancodeD = 7;
constexpr int32_t kScancodeF = 9;
constexpr int32_t kScancodeK = 14;
constexpr int32_t kScancodeO = 18;
constexpr int32_t kScancodeS = 22;
constexpr int32_t kScancodeY = 28;
constexpr int32_t kScancodeZ = 29;
constexpr int32_t kScancodeReturn = 40;
constexpr int32_t kScancodeEscape = 41;
constexpr int32_t kScancodeSpace = 44;
constexpr int32_t kScancodeF11 = 68;
constexpr int32_t kScancodeDelete = 76;
constexpr int32_t kScancodeKeypadEnter = 88;

enum class MouseButton : int32_t { left = 0, right = 1, middle = 2 };

// The user input of one frame. The window's events fill it, or a validation script or a test
// does, and it is copied into the interface library before the library's frame starts, so that
// everything that reads input works without a window.
struct InputFrame {
  // The interface library's "no mouse" position.
  glm::vec2 mousePos{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
  glm::vec2 mouseDelta{0.0f, 0.0f};  // px moved during this frame
  std::array<bool, 3> mouseDown{};
  std::array<bool, 3> mouseClicked{};  // went down during this frame
  float wheel = 0.0f;                  // notches, positive away from the user
  float wheelHorizontal = 0.0f;
  std::bitset<kScancodeCount> keysDown;
  std::bitset<kScancodeCount> keysPressed;  // went down during this frame
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  bool focusLost = false;  // the window lost the keyboard focus during this frame
  std::string text;        // UTF-8 typed during this frame
};

// Starts the next frame: what happened during the last one (clicks, presses, wheel, movement,
// focus loss, typed text) is forgotten; buttons, keys and modifiers that are held stay held.
inline void startInputFrame(InputFrame& input) {
  input.mouseDelta = {0.0f, 0.0f};
  input.mouseClicked = {};
  input.wheel = 0.0f;
  input.wheelHorizontal = 0.0f;
  input.keysPressed.reset();
  input.focusLost = false;
  input.text.clear();
}

inline void moveMouse(InputFrame& input, glm::vec2 to) {
  if (input.mousePos.x > -std::numeric_limits<float>::max()) input.mouseDelta += to - input.mousePos;
  input.mousePos = to;
}

inline void setMouseButton(InputFrame& input, MouseButton button, bool down) {
  const auto i = static_cast<size_t>(button);
  if (down && !input.mouseDown[i]) input.mouseClicked[i] = true;
  input.mouseDown[i] = down;
}

inline void setKey(InputFrame& input, int32_t scancode, bool down) {
  if (scancode < 0 || scancode >= kScancodeCount) return;
  if (down && !input.keysDown[scancode]) input.keysPressed[scancode] = true;
  input.keysDown[scancode] = down;
}

inline bool keyPressed(const InputFrame& input, int32_t scancode) {
  return scancode >= 0 && scancode < kScancodeCount && input.keysPressed[scancode];
}

inline bool mouseDown(const InputFrame& input, MouseButton button) {
  return input.mouseDown[static_cast<size_t>(button)];
}

inline bool mouseClicked(const InputFrame& input, MouseButton button) {
  return input.mouseClicked[static_cast<size_t>(button)];
}

}  // namespace pelk
