#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pelk {

// The help window's process-wide state, interface thread only. `helpWindowOpen` is the App's
// window flag "help"; `inlineGuidance` lives with the widgets.
extern std::string pendingHelpSearch;  // a search another panel asks the window to apply
extern std::vector<std::string> helpLines;
extern std::int32_t helpLinesLanguage;  // -1 before the first load
extern bool helpReferenceLoaded;
// Where "docs" is looked for; empty: the working directory.
extern std::filesystem::path helpDocumentsFolder;

// Opens the help window searching for `topic`.
void showHelpTopic(const std::string& topic);

// The current search text of the window.
const char* helpSearchText();

}  // namespace pelk
