#pragma once
// PELK's own file dialog, for a desktop whose dialog helper is missing or cannot show its window.
// The App keeps one `FileBrowser`; the interface draws it as a window until the user chooses a
// file or gives up. Paths are std::filesystem paths holding the file system's bytes; what the
// window shows of them is UTF-8.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.hpp"

namespace pelk {

inline constexpr const char* kFolderUnreadable = "This folder cannot be read.";
inline constexpr const char* kFolderMissing = "This folder does not exist.";
inline constexpr const char* kFileMissing = "This file does not exist.";
inline constexpr const char* kNotAFile = "This is not a file PELK can open: choose a project file.";

struct FileBrowserEntry {
  std::filesystem::path name;  // within the folder, as the file system spells it
  std::string shown;           // the name as UTF-8; a byte that is not UTF-8 shows as U+FFFD
  bool folder = false;
};

// Whether a file name matches one of the patterns of a dialog filter ("*.png;*.jpg"): "*" stands
// for any run of characters, and ASCII letters match in either case. No pattern matches
// everything.
bool matchesFilePatterns(std::string_view name, std::string_view patterns);

// The folders, then the files that match the patterns, each by name (letter case ignored);
// names beginning with a dot are hidden. Throws std::filesystem::filesystem_error when the
// folder cannot be read.
std::vector<FileBrowserEntry> listFolder(const std::filesystem::path& folder,
                                         std::string_view patterns);

struct FileBrowser {
  bool open = false;  // the window is shown
  FileDialogRequest request;
  std::filesystem::path folder;
  std::vector<FileBrowserEntry> entries;
  int32_t filter = 0;  // index into request.filters
  // The name field, UTF-8; `picked` is the file system's name of the entry last clicked, used
  // while the field still shows it.
  std::string name;
  std::filesystem::path picked;
  std::string message;                  // one line under the list: why nothing happened
  // The list changed since the mouse was last pressed: it takes no click until a press of its
  // own, so the second press of a double click stays with the row it started on.
  bool clicksHeld = false;
  std::filesystem::path replaceTarget;  // while set, the window asks whether to replace it
  std::function<void(const std::filesystem::path&)> chosen;
  std::filesystem::path lastFolder;  // where the last chosen file was, for the next dialog

  // The patterns of the chosen filter, empty for none.
  std::string_view patterns() const;
  // The path the name field names: absolute as typed, else in the folder; a saved name without
  // an extension gets the request's default one. Empty when the field is empty.
  std::filesystem::path target() const;
};

// Opens the browser for the request; `chosen` receives the path the user accepts. It starts in
// the folder of the proposed path, else the folder chosen last, else `fallback`, else the home
// folder.
void openFileBrowser(FileBrowser& browser, FileDialogRequest request,
                     std::function<void(const std::filesystem::path&)> chosen,
                     const std::filesystem::path& fallback);
// Shows another folder; a folder that cannot be read leaves the browser where it was, with the
// message.
void enterFolder(FileBrowser& browser, const std::filesystem::path& folder);
// The list again, as the folder and the filter now are.
void refreshFileBrowser(FileBrowser& browser);
// The user confirms the name field: a folder is entered; an existing file to save over asks
// first; a usable file closes the browser and goes to `chosen`.
void acceptFileBrowser(FileBrowser& browser);
// The answer to the replace question.
void answerReplace(FileBrowser& browser, bool replace);
void cancelFileBrowser(FileBrowser& browser);

}  // namespace pelk
