#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "platform/dialog.hpp"

namespace pelk {

enum class DialogAnswer { yes, no, cancel };

// The questions the App asks the user, replaceable so that tests and scripted runs answer them.
struct DialogServices {
  // (save, proposed path) -> the chosen path, empty when the user cancelled.
  std::function<std::filesystem::path(bool, const std::filesystem::path&)> projectFile;
  // An open dialog for a file of the request's kinds -> the chosen path, empty when cancelled.
  std::function<std::filesystem::path(const FileDialogRequest&)> openFile;
  // (title, question) -> the user's answer.
  std::function<DialogAnswer(const std::string&, const std::string&)> yesNoCancel;
};

// The project dialog through the desktop's file dialog; with no desktop dialog, "cancelled" until
// the interface's own file browser exists. The question answers Cancel, which keeps everything as
// it was, until the window provides its message box.
DialogServices desktopDialogServices();

}  // namespace pelk
