/*
 * Feeds a batch of window events into an InputFrame and checks what the frame reports, then
 * follows the held state over a frame change and a lost focus. The steps share one InputFrame, so
 * their order matters.
 */
#include "app/window_input.hpp"

#include <gtest/gtest.h>

namespace pelk {
namespace {

using Kind = WindowInputEvent::Kind;

TEST(WindowInput, EventsFillTheFrameRecord) {
  InputFrame input;
  WindowEvents events;
  // Positions overwrite, so the button event's 12 replaces the 10. Wheel steps add up, 2 - 0.5 =
  // 1.5, and text pieces are joined in order.
  events.input = {{Kind::mouseMove, 10, 20},
                  {Kind::mouseButton, 12, 20, 0, 0, true},
                  {Kind::wheel, 0, 2},
                  {Kind::wheel, 0, -0.5f},
                  {Kind::key, 0, 0, 0, 7, true},
                  {Kind::text, 0, 0, 0, 0, false, "é"},
                  {Kind::text, 0, 0, 0, 0, false, "t"}};
  events.modifiers.ctrl = true;
  applyWindowInput(input, events);
  EXPECT_EQ(input.mousePos, glm::vec2(12, 20));
  EXPECT_TRUE(mouseClicked(input, MouseButton::left));
  EXPECT_TRUE(mouseDown(input, MouseButton::left));
  EXPECT_EQ(input.wheel, 1.5f);
  EXPECT_TRUE(keyPressed(input, kScancodeD));
  EXPECT_TRUE(input.ctrl);
  EXPECT_EQ(input.text, "ét");

  // The next frame keeps what is held, and a lost focus lets go of it.
  startInputFrame(input);
  // An empty batch carries no modifiers, which is why ctrl drops while the button stays down.
  applyWindowInput(input, {});
  EXPECT_FALSE(mouseClicked(input, MouseButton::left));
  EXPECT_TRUE(mouseDown(input, MouseButton::left));
  EXPECT_FALSE(input.ctrl);
  EXPECT_EQ(input.text, "");
  WindowEvents focus;
  focus.input = {{Kind::focusLost}};
  applyWindowInput(input, focus);
  EXPECT_TRUE(input.focusLost);
  EXPECT_FALSE(mouseDown(input, MouseButton::left));
  EXPECT_FALSE(input.keysDown[kScancodeD]);
}

}  // namespace
}  // namespace pelk
