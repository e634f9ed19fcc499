#pragma once
// The main window around the views: its bands' sizes and the small controls of its top bar.
#include <imgui.h>

#include <string>

namespace pelk {

struct DocumentState;

inline constexpr const char* kVersionText = "1.2.0";
inline constexpr const char* kMainWindowTitle = "Pelk";
inline constexpr const char* kAboutPopup = "About PELK";
inline constexpr const char* kSkinPopup = "skin_palette";

// The height of the middle band: what the window has left after the top bar, less the room the
// simulation controls needed in the last frame (at most 38 % of the display, at least 200 px on a
// display narrower than 1250 px and 155 px on a wider one); never lower than 120 px.
float middleBandHeight(float available, float controlsHeight, ImVec2 display);
// The sidebar width wanted, kept between the minimum and the display width less 420 px for the
// views, but never under the minimum.
float clampSidebarWidth(float wanted, float minimum, float displayWidth);
// The narrowest sidebar in which the project buttons, the activity tabs and the tool buttons keep
// their labels on one line, in the current language, font and style.
float minimumSidebarWidth();

// The flag of the interface language, a small button that shows the language in use; a click
// switches the language (the caller does the rest of the switch). True when clicked.
bool languageFlagButton();

// What Undo or Redo would change, in the interface language; empty when there is nothing to undo
// or redo.
std::string undoDescription(const DocumentState& document);
std::string redoDescription(const DocumentState& document);

}  // namespace pelk
