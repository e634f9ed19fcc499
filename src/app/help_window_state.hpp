#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pelk {

struct HelpDocumentsFolder;  // app/help_documents.hpp

// The "Pelk help" window (src/ui/help_window.cpp): its open flag, the search another panel asks
// it to apply and the help documents loaded for the interface language.
struct HelpWindowState {
  HelpWindowState();
  ~HelpWindowState();
  HelpWindowState(const HelpWindowState&) = delete;
  HelpWindowState& operator=(const HelpWindowState&) = delete;

  bool helpWindowOpen = false;
  std::string pendingHelpSearch;
  std::vector<std::string> helpLines;
  std::int32_t helpLinesLanguage = -1;  // -1 before the first load
  bool helpReferenceLoaded = false;
  // Never null; apart, as a path needs <filesystem>.
  std::unique_ptr<HelpDocumentsFolder> helpDocumentsFolder;
};

}  // namespace pelk
