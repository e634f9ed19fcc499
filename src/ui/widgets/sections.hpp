#pragma once
#include <map>
#include <string>

namespace pelk {

// The key of a collapsible section (window identifier ":" item identifier, in decimal) for the
// label as it goes to the library; the first time a key is met since the last clear, the
// remembered state is given to the next item. Called just before the widget.
std::string sectionKey(const char* translatedLabel);
// Remembers the state and asks for the preferences to be written when it is new or changed;
// returns `open`.
bool rememberSection(const std::string& key, bool open);

// Sections that a scripted run opens or closes, by the label as it goes to the library: each
// such section takes that state every frame while its entry stands.
extern std::map<std::string, bool> sectionStateRequests;

}  // namespace pelk
