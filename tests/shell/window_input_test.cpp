/*
 * Feeds hand-made window events to applyWindowInput and checks the InputFrame that a frame would
 * then read. The first test follows one record through filling, the next frame and a loss of
 * focus. The second runs a table of event sequences, comparing the record with an expected one
 * frame by frame. The InputQueue lives as long as the record, because changes that cannot share a
 * frame wait in it for later calls. Between frames startInputFrame must run before
 * applyWindowInput, so that one frame's clicks and text do not show up in the next.
 */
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
  // The position comes from the button event at (12, 20), which arrived after the move to (10,
  // 20): the latest one wins.
  EXPECT_EQ(input.mousePos, glm::vec2(12, 20));
  EXPECT_TRUE(mouseClicked(input, MouseButton::left));
  EXPECT_TRUE(mouseDown(input, MouseButton::left));
  // Wheel steps within a frame add up: 2 - 0.5 = 1.5.
  EXPECT_EQ(input.wheel, 1.5f);
  EXPECT_TRUE(keyPressed(input, kScancodeD));
  EXPECT_TRUE(input.ctrl);
  EXPECT_EQ(input.text, "ét");

  // The next frame keeps what is held, and a lost focus lets go of it.
  startInputFrame(input);
  // An empty record brings no release, so the button stays down, but its modifiers are all off,
  // which clears Ctrl.
  applyWindowInput(input, queue, {});
  EXPECT_FALSE(mouseClicked(input, MouseButton::left));
  EXPECT_TRUE(mouseDown(input, MouseButton::left));
  EXPECT_FALSE(input.ctrl);
  EXPECT_EQ(input.text, "");
  WindowEvents focus;
  // No release events come with the focus loss, so the held button and key must be let go by this
  // event alone.
  focus.input = {{Kind::focusLost}};
  applyWindowInput(input, queue, focus);
  EXPECT_TRUE(input.focusLost);
  EXPECT_FALSE(mouseDown(input, MouseButton::left));
  EXPECT_FALSE(input.keysDown[kScancodeD]);
}

// Taps shorter than a frame: each change of a key or button reaches its own frame, in order, with
// the modifiers and the mouse position as they were at that moment.
TEST(WindowInput, AQuickTapIsPressedInOneFrameAndReleasedInTheNext) {
  constexpr int kCtrl = 224;
  const WindowInputEvent ctrlDown{Kind::key, 0, 0, 0, kCtrl, true};
  const WindowInputEvent ctrlUp{Kind::key, 0, 0, 0, kCtrl, false};
  const WindowInputEvent zDown{Kind::key, 0, 0, 0, kScancodeZ, true};
  const WindowInputEvent zUp{Kind::key, 0, 0, 0, kScancodeZ, false};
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
    // May be shorter than `frames`: the remaining frames get no new events and show only what the
    // queue still held.
    std::vector<std::vector<WindowInputEvent>> drains;  // the window's events before each frame
    std::vector<Frame> frames;
  };
  // In "Z, then Ctrl", Z must be seen pressed without Ctrl, so the Ctrl press waits for frame two,
  // where Z's release joins it; Ctrl's release then needs a third frame. In the last case the move
  // waits too, so the click keeps its position (5, 5).
  const Case cases[] = {
      {"Ctrl+Z within one frame",
       {{ctrlDown, zDown, zUp, ctrlUp}},
       {{true, true, true, false, false, {-1, -1}}, {false, false, false, false, false, {-1, -1}}}},
      {"Ctrl+Z with Ctrl let go first",
       {{ctrlDown, zDown, ctrlUp, zUp}},
       {{true, true, true, false, false, {-1, -1}}, {false, false, false, false, false, {-1, -1}}}},
      {"Ctrl down in one frame, Z tapped and Ctrl let go in the next",
       {{ctrlDown}, {zDown, ctrlUp, zUp}},
       {{true, false, false, false, false, {-1, -1}},
        {true, true, true, false, false, {-1, -1}},
        {false, false, false, false, false, {-1, -1}}}},
      {"Z, then Ctrl",
       {{zDown, ctrlDown, zUp, ctrlUp}},
       {{false, true, true, false, false, {-1, -1}},
        {true, false, false, false, false, {-1, -1}},
        {false, false, false, false, false, {-1, -1}}}},
      {"double click, then a move",
       {{{Kind::mouseButton, 5, 5, 0, 0, true},
         {Kind::mouseButton, 5, 5, 0, 0, false},
         {Kind::mouseButton, 5, 5, 0, 0, true},
         {Kind::mouseButton, 5, 5, 0, 0, false},
         {Kind::mouseMove, 40, 50}}},
       {{false, false, false, true, true, {5, 5}},
        {false, false, false, false, false, {5, 5}},
        {false, false, false, true, true, {5, 5}},
        {false, false, false, false, false, {40, 50}}}},
      {"a click, then a move away and Ctrl",
       {{{Kind::mouseButton, 5, 5, 0, 0, true},
         {Kind::mouseMove, 40, 50},
         ctrlDown,
         {Kind::mouseButton, 40, 50, 0, 0, false}}},
       {{false, false, false, true, true, {5, 5}},
        {true, false, false, false, false, {40, 50}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputFrame input;
    // A position that no event uses, so the keyboard cases also show that the mouse was left
    // alone.
    input.mousePos = {-1, -1};
    InputQueue queue;
    for (std::size_t f = 0; f < c.frames.size(); ++f) {
      SCOPED_TRACE(f);
      startInputFrame(input);
      WindowEvents events;
      if (f < c.drains.size()) events.input = c.drains[f];
      // The window's own modifier state after the events drained so far.
      for (std::size_t d = 0; d <= f && d < c.drains.size(); ++d)
        for (const WindowInputEvent& e : c.drains[d])
          if (e.kind == Kind::key && e.scancode == kCtrl) events.modifiers.ctrl = e.down;
      // The modifiers passed here can be ahead of the frame: with all of Ctrl+Z in one drain they
      // already say Ctrl is up, yet the first frame must still report it held.
      applyWindowInput(input, queue, events);
      const Frame& want = c.frames[f];
      EXPECT_EQ(input.ctrl, want.ctrlHeld);
      EXPECT_EQ(keyPressed(input, kScancodeZ), want.zPressed);
      EXPECT_EQ(bool(input.keysDown[kScancodeZ]), want.zDown);
      EXPECT_EQ(mouseClicked(input, MouseButton::left), want.leftClicked);
      EXPECT_EQ(mouseDown(input, MouseButton::left), want.leftDown);
      EXPECT_EQ(input.mousePos, want.mouse);
    }
    // Nothing may be left over, or the input would go on changing after the last expected frame.
    EXPECT_TRUE(queue.waiting.empty());
  }
}

}  // namespace
}  // namespace pelk
