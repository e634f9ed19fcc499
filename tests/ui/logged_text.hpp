#pragma once
#include <imgui.h>

#include <functional>
#include <string>

namespace pelk::testing {

// The text that `body` drew, as the library logs it. The log ends with every top-level window
// (a popup or another window), and each end hands its text over as clipboard text.
inline std::string loggedText(const std::function<void()>& body) {
  static std::string logged;
  logged.clear();
  ImGuiIO& io = ImGui::GetIO();
  const auto previous = io.SetClipboardTextFn;
  io.SetClipboardTextFn = [](void*, const char* text) { logged += text; };
  ImGui::LogToClipboard();
  body();
  ImGui::LogFinish();
  io.SetClipboardTextFn = previous;
  return logged;
}

inline bool has(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

}  // namespace pelk::testing
