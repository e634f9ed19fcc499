#include "shell/window_input.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pelk {
namespace {

using Kind = WindowInputEvent::Kind;

TEST(WindowInput, EventsFillTheFrameRecord) {
  InputFrame input;
  InputQueue queue;
  WindowEvents events;
  events.input = {{Kind::mouseMove, 10, 20},
                  {Kind::mouseButton, 12, 20, 0, 0, true},
                  {Kind::wheel, 0, 2},
                  {Kind::wheel, 0, -0.5f},
                  {Kind::key, 0, 0, 0, 7, true},
                  {Kind::text, 0, 0, 0, 0, false, "é"},
                  {Kind::text, 0, 0, 0, 0, false, "t"}};
  events.modifiers.ctrl = true;
  applyWindowInput(input, queue, events);
  EXPECT_EQ(input.mousePos, glm::vec2(12, 20));
  EXPECT_TRUE(mouseClicked(input, MouseButton::left));
  EXPECT_TRUE(mouseDown(input, MouseButton::left));
  EXPECT_EQ(input.wheel, 1.5f);
  EXPECT_TRUE(keyPressed(input, kScancodeD));
  EXPECT_TRUE(input.ctrl);
  EXPECT_EQ(input.text, "ét");

  // The next frame keeps what is held, and a lost focus lets go of it.
  startInputFrame(input);
  applyWindowInput(input, queue, {});
  EXPECT_FALSE(mouseClicked(input, MouseButton::left));
  EXPECT_TRUE(mouseDown(input, MouseButton::left));
  EXPECT_FALSE(input.ctrl);
  EXPECT_EQ(input.text, "");
  WindowEvents focus;
  focus.input = {{Kind::focusLost}};
  applyWindowInput(input, queue, focus);
  EXPECT_TRUE(input.focusLost);
  EXPECT_FALSE(mouseDown(input, MouseButton::left));
  EXPECT_FALSE(input.keysDown[kScancodeD]);
}

// Taps shorter than a frame: each change of a key or button reaches its own frame, in order, with
// the modifiers as they were at that moment.
TEST(WindowInput, AQuickTapIsPressedInOneFrameAndReleasedInTheNext) {
  constexpr int kCtrl = 224;
  struct Frame {
    bool ctrlHeld;
    bool zPressed;
    bool zDown;
    bool leftClicked;
    bool leftDown;
    glm::vec2 mouse;
  };
  struct Case {
    const char* name;
    std::vector<WindowInputEvent> events;  // all within one frame
    std::vector<Frame> frames;
  };
  const Case cases[] = {
      {"Ctrl+Z",
       {{Kind::key, 0, 0, 0, kCtrl, true},
        {Kind::key, 0, 0, 0, kScancodeZ, true},
        {Kind::key, 0, 0, 0, kScancodeZ, false},
        {Kind::key, 0, 0, 0, kCtrl, false}},
       {{true, true, true, false, false, {-1, -1}}, {false, false, false, false, false, {-1, -1}}}},
      {"double click, then a move",
       {{Kind::mouseButton, 5, 5, 0, 0, true},
        {Kind::mouseButton, 5, 5, 0, 0, false},
        {Kind::mouseButton, 5, 5, 0, 0, true},
        {Kind::mouseButton, 5, 5, 0, 0, false},
        {Kind::mouseMove, 40, 50}},
       {{false, false, false, true, true, {5, 5}},
        {false, false, false, false, false, {5, 5}},
        {false, false, false, true, true, {5, 5}},
        {false, false, false, false, false, {40, 50}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputFrame input;
    input.mousePos = {-1, -1};
    InputQueue queue;
    WindowEvents events;
    events.input = c.events;  // the window's own modifier state after all of them: none held
    for (std::size_t f = 0; f < c.frames.size(); ++f) {
      SCOPED_TRACE(f);
      startInputFrame(input);
      applyWindowInput(input, queue, f == 0 ? events : WindowEvents{});
      const Frame& want = c.frames[f];
      EXPECT_EQ(input.ctrl, want.ctrlHeld);
      EXPECT_EQ(keyPressed(input, kScancodeZ), want.zPressed);
      EXPECT_EQ(bool(input.keysDown[kScancodeZ]), want.zDown);
      EXPECT_EQ(mouseClicked(input, MouseButton::left), want.leftClicked);
      EXPECT_EQ(mouseDown(input, MouseButton::left), want.leftDown);
      EXPECT_EQ(input.mousePos, want.mouse);
    }
    EXPECT_TRUE(queue.waiting.empty());
  }
}

}  // namespace
}  // namespace pelk
