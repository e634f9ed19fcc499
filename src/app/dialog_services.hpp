#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/dialog_answer.hpp"
#include "platform/dialog.hpp"

namespace pelk {

// The questions the App asks the user, replaceable so that tests and scripted runs answer them.
struct DialogServices {
  // A file dialog for the request -> the chosen path, empty when the user cancelled, nothing
  // when no dialog could be shown (the App then asks with its own file browser).
  std::function<std::optional<std::filesystem::path>(const FileDialogRequest&)> fileDialog;
  // (title, question) -> the user's answer; when empty the question is asked in the window.
  std::function<DialogAnswer(const std::string&, const std::string&)> yesNoCancel;
};

// The desktop's file dialog; the save question is asked in the window.
DialogServices desktopDialogServices();

}  // namespace pelk
