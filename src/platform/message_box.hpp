#pragma once
#include <string>

namespace pelk {

// Desktop message boxes with no owner window. Both return false when no box could be shown
// (no display): callers treat that as "no" and go on.
bool showErrorMessageBox(const std::string& title, const std::string& text);
bool askYesNoWarning(const std::string& title, const std::string& text);

}  // namespace pelk
