#pragma once
#include <string>

namespace pelk {

struct HelpWindowState;

// The "Pelk help" window, drawn while `help.helpWindowOpen`.
void helpWindow(HelpWindowState& help);
// Opens the help window searching for `topic`.
void showHelpTopic(HelpWindowState& help, const std::string& topic);

// The current search text of the window.
const char* helpSearchText();

}  // namespace pelk
