#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_dialog_filter.hpp"

namespace pelk {

struct ChildOutput {
  bool started = false;
  bool exited = false;  // ended by itself (not by a signal)
  int exitCode = -1;
  std::string output;  // standard output, at most kMaxChildOutputBytes
};

constexpr std::size_t kMaxChildOutputBytes = 65536;

// Starts program (argv[0] is looked up on PATH; never through a shell), collects its standard
// output and waits for its end. For interactive helpers such as file dialogs: no time limit.
ChildOutput runChildForOutput(const std::vector<std::string>& argv);

// The full path of an executable found on PATH, or empty.
std::filesystem::path findOnPath(const std::string& program);

struct FileDialogRequest {
  bool save = false;
  std::string title;  // empty: the helper's own title
  std::filesystem::path proposed;  // proposed file name; may be empty
  std::vector<FileDialogFilter> filters;
  std::string defaultExtension;  // without the dot; added to a saved name without one
};

// The desktop's file dialog through zenity or kdialog. Nothing when neither is on PATH or the
// helper could not show its dialog; an empty path when the user cancelled or the helper's answer
// is not a usable path.
std::optional<std::filesystem::path> desktopFileDialog(const FileDialogRequest& request);

}  // namespace pelk
