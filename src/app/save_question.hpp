#pragma once
#include <functional>

namespace pelk {

// A command that waits for the answer to "save first?" asked in the window: Save runs it once
// the project is saved, Don't save runs it at once, Cancel drops it.
struct SaveQuestion {
  bool asked = false;      // to be opened by the interface in this frame
  const char* question = "";  // English, translated when shown
  std::function<void()> then;
};

}  // namespace pelk
