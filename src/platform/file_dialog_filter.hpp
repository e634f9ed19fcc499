#pragma once
#include <string>

namespace pelk {

// One entry of a file dialog's filter list.
struct FileDialogFilter {
  std::string label;    // shown, already in the interface language
  std::string pattern;  // "*.pelk"
};

}  // namespace pelk
