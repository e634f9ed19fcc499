/*
 * Switches full screen only when the state differs and a main window exists, recording it once the
 * platform call succeeds.
 */
#include "app/shell_state.hpp"

#include "platform/window/window_events.hpp"

namespace pelk {

void setFullscreen(ShellState& shell, bool on) {
  if (on == shell.fullscreenActive || !shell.mainWindow) return;
  if (setMainWindowFullscreen(*shell.mainWindow, on)) shell.fullscreenActive = on;
}

}  // namespace pelk
