#include "app/shell_state.hpp"

#include "platform/window/window_events.hpp"

namespace pelk {

std::deque<std::filesystem::path> droppedFiles;
std::exception_ptr pendingWindowException;
Renderer* activeRenderer = nullptr;
GlContext* mainWindow = nullptr;
bool preferencesSaveRequested = false;
bool fullscreenActive = false;
std::int32_t scriptFrame = 0;
bool loopQuitRequested = false;
std::function<void(App&, const std::function<void()>&)> oneShotInterfaceFrame;

void setFullscreen(bool on) {
  if (on == fullscreenActive || !mainWindow) return;
  if (setMainWindowFullscreen(*mainWindow, on)) fullscreenActive = on;
}

}  // namespace pelk
