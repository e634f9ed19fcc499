/*
 * Shows modal SDL message boxes and reduces each outcome to a bool, so a box that fails to show
 * reads as false.
 */
#include "platform/message_box.hpp"

#include <SDL.h>

namespace pelk {

bool showErrorMessageBox(const std::string& title, const std::string& text) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
}

bool askYesNoWarning(const std::string& title, const std::string& text) {
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
  };
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_WARNING;
  box.title = title.c_str();
  box.message = text.c_str();
  box.numbuttons = 2;
  box.buttons = buttons;
  int pressed = 0;
  // Closing the box without a button leaves -1 in `pressed`, so only an explicit Yes, id 1,
  // counts.
  return SDL_ShowMessageBox(&box, &pressed) == 0 && pressed == 1;
}

}  // namespace pelk
