#include "platform/window/window_events.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <cstring>

namespace pelk {
namespace {

// The event queue works without a display, so these run headless: events are queued by hand
// as the window system would queue them.
struct WindowEventQueue : ::testing::Test {
  void SetUp() override {
    prepareWindowEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    pollWindowEvents();
  }

  static void push(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    SDL_PushEvent(&event);
  }
  static void drop(const char* file) {
    SDL_Event event{};
    event.type = SDL_DROPFILE;
    event.drop.file = static_cast<char*>(SDL_malloc(std::strlen(file) + 1));
    std::strcpy(event.drop.file, file);
    SDL_PushEvent(&event);
  }
  static void key(SDL_Scancode scancode, bool down, bool repeat) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = scancode;
    event.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&event);
  }
  static void windowEvent(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    SDL_PushEvent(&event);
  }
};

int forwarded = 0;
bool countForwarded(const SDL_Event*) { return ++forwarded > 0; }

TEST_F(WindowEventQueue, OneFileOfEachDropIsQueued) {
  push(SDL_DROPBEGIN);
  drop("/plans/first.png");
  drop("/plans/second.png");
  push(SDL_DROPCOMPLETE);
  push(SDL_DROPBEGIN);
  drop("/plans/third.pdf");
  push(SDL_DROPCOMPLETE);
  const WindowEvents events = pollWindowEvents();
  ASSERT_EQ(events.droppedFiles.size(), 2u);
  EXPECT_EQ(events.droppedFiles[0], "/plans/first.png");
  EXPECT_EQ(events.droppedFiles[1], "/plans/third.pdf");
}

TEST_F(WindowEventQueue, HeldF11TogglesOnceAndIsNotForwarded) {
  forwarded = 0;
  key(SDL_SCANCODE_F11, true, false);
  key(SDL_SCANCODE_F11, true, true);
  key(SDL_SCANCODE_F11, true, true);
  key(SDL_SCANCODE_F11, false, false);
  key(SDL_SCANCODE_A, true, false);
  WindowEvents events = pollWindowEvents(countForwarded);
  EXPECT_TRUE(events.fullscreenToggled);
  EXPECT_EQ(forwarded, 1);  // only the A
  key(SDL_SCANCODE_F11, true, true);
  EXPECT_FALSE(pollWindowEvents().fullscreenToggled);
}

TEST_F(WindowEventQueue, InputEventsInTheirOrder) {
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 120;
  motion.motion.y = 80;
  SDL_PushEvent(&motion);
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_RIGHT;
  press.button.x = 121;
  press.button.y = 81;
  SDL_PushEvent(&press);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.preciseY = 1.0f;
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  SDL_PushEvent(&wheel);
  key(SDL_SCANCODE_D, true, false);
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof(text.text.text), "%s", "é");
  SDL_PushEvent(&text);

  using Kind = WindowInputEvent::Kind;
  const WindowEvents events = pollWindowEvents();
  ASSERT_EQ(events.input.size(), 6u);
  EXPECT_EQ(events.input[0].kind, Kind::mouseMove);
  EXPECT_EQ(events.input[0].x, 120.0f);
  EXPECT_EQ(events.input[1].kind, Kind::mouseButton);
  EXPECT_EQ(events.input[1].button, 1);  // right
  EXPECT_TRUE(events.input[1].down);
  EXPECT_EQ(events.input[2].kind, Kind::wheel);
  EXPECT_EQ(events.input[2].y, -1.0f);  // a flipped wheel turns the other way
  EXPECT_EQ(events.input[3].kind, Kind::key);
  EXPECT_EQ(events.input[3].scancode, int(SDL_SCANCODE_D));
  EXPECT_EQ(events.input[4].kind, Kind::focusLost);
  EXPECT_EQ(events.input[5].kind, Kind::text);
  EXPECT_EQ(events.input[5].text, "é");
}

TEST_F(WindowEventQueue, CloseIsARequestAndOnlyTheQuitRequestEndsTheLoop) {
  // The window's close button and the session's quit both become close requests that the
  // program decides on; they never quit by themselves.
  windowEvent(SDL_WINDOWEVENT_CLOSE);
  WindowEvents events = pollWindowEvents();
  EXPECT_TRUE(events.closeRequested);
  EXPECT_FALSE(events.quitRequested);
  push(SDL_QUIT);
  events = pollWindowEvents();
  EXPECT_TRUE(events.closeRequested);
  EXPECT_FALSE(events.quitRequested);

  postCloseRequest();
  EXPECT_TRUE(pollWindowEvents().closeRequested);

  // Draining stops at the quit request; what follows stays queued.
  postQuitRequest();
  postCloseRequest();
  events = pollWindowEvents();
  EXPECT_TRUE(events.quitRequested);
  EXPECT_FALSE(events.closeRequested);
  EXPECT_TRUE(pollWindowEvents().closeRequested);
}

// Whatever makes the window system lose or resize the picture asks for it to be drawn again.
TEST_F(WindowEventQueue, ExposureAndResizeAskForTheFrameAgain) {
  struct Case {
    const char* name;
    Uint8 event;
    bool exposed;
    bool resized;
  };
  const Case cases[] = {
      {"uncovered", SDL_WINDOWEVENT_EXPOSED, true, false},
      {"shown", SDL_WINDOWEVENT_SHOWN, true, false},
      {"restored", SDL_WINDOWEVENT_RESTORED, true, false},
      {"resized", SDL_WINDOWEVENT_SIZE_CHANGED, true, true},
      {"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    windowEvent(c.event);
    const WindowEvents events = pollWindowEvents();
    EXPECT_EQ(events.exposed, c.exposed);
    EXPECT_EQ(events.resized, c.resized);
  }
}

// Termination and hang-up ask to close through the program's close path (which may ask to
// save) instead of ending the process at once.
TEST_F(WindowEventQueue, TerminationSignalsAreCloseRequests) {
  for (int signal : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    ASSERT_EQ(raise(signal), 0);
    const WindowEvents events = pollWindowEvents();
    EXPECT_TRUE(events.closeRequested);
    EXPECT_FALSE(events.quitRequested);
    EXPECT_FALSE(pollWindowEvents().closeRequested);  // one request per signal
  }
}

TEST_F(WindowEventQueue, RequestsArriveEvenWhenTheQueueRefusesThem) {
  for (int i = 0; i < 100 && SDL_WasInit(SDL_INIT_EVENTS); ++i) SDL_QuitSubSystem(SDL_INIT_EVENTS);
  ASSERT_FALSE(SDL_WasInit(SDL_INIT_EVENTS));
  postCloseRequest();
  postQuitRequest();
  WindowEvents events = pollWindowEvents();
  EXPECT_TRUE(events.quitRequested);
  EXPECT_FALSE(events.closeRequested);  // still waiting behind the quit, as in the queue
  EXPECT_TRUE(pollWindowEvents().closeRequested);
  EXPECT_FALSE(pollWindowEvents().closeRequested);
  prepareWindowEvents();
}

}  // namespace
}  // namespace pelk
