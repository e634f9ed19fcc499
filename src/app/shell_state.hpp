#pragma once
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>

namespace pelk {

struct App;
struct GlContext;
struct Renderer;

// The process shell's state shared by the event handling, the main loop and the App's frame;
// used from the interface thread only, so without locks.
struct ShellState {
  // Dropped floor plans, oldest first; the App takes one per frame.
  std::deque<std::filesystem::path> droppedFiles;
  // A failure of the event handling, rethrown by the loop after the queue is drained.
  std::exception_ptr pendingWindowException;
  // The renderer that window resizes go to; empty before it exists and after teardown.
  Renderer* activeRenderer = nullptr;
  // The main window's context; empty headless and after teardown.
  GlContext* mainWindow = nullptr;
  bool fullscreenActive = false;
  // Frame counter of the scripted validation topics.
  std::int32_t scriptFrame = 0;
  // Set by a scripted topic at its end: the loop quits after the frame.
  bool loopQuitRequested = false;
  // One interface frame for a one-shot validation run, which owns the loop: the window's and the
  // interface's frames, App::frame, then `extraWindows` (may be empty) in the same interface
  // frame, drawn into the back buffer; the run presents it. Set by the shell for the run's
  // duration.
  std::function<void(App& app, const std::function<void()>& extraWindows)> oneShotInterfaceFrame;
};

// Borderless full screen of the main window on or off; unchanged when the display refuses.
void setFullscreen(ShellState& shell, bool on);

}  // namespace pelk
