#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pelk {

// The "Pelk help" window (src/ui/help_window.cpp): its open flag, the search another panel asks
// it to apply and the help documents loaded for the interface language.
struct HelpWindowState {
  bool helpWindowOpen = false;
  std::string pendingHelpSearch;
  std::vector<std::string> helpLines;
  std::int32_t helpLinesLanguage = -1;  // -1 before the first load
  bool helpReferenceLoaded = false;
  std::filesystem::path helpDocumentsFolder;  // where "docs" is looked for; empty: working directory
};

}  // namespace pelk
