#pragma once
#include <string>

namespace pelk {

struct App;

// Opens the help window searching for `topic`.
void showHelpTopic(App& app, const std::string& topic);

// The current search text of the window.
const char* helpSearchText();

}  // namespace pelk
