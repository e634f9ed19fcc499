#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/dialog.hpp"

namespace pelk {

// What asks the user for a file: the desktop dialog's answer (empty: cancelled), or nothing when
// the program's own file browser opens instead and later hands the accepted path to the callback
// (the App's `chooseFile`).
using FileChooser = std::function<std::optional<std::filesystem::path>(
    FileDialogRequest, std::function<void(const std::filesystem::path&)>)>;
using PathAction = std::function<void(const std::filesystem::path&)>;

// A button that asks for a path to save to (save dialog with `proposed` as the name and one
// filter named `filterName` for `pattern`, e.g. "*.mp4", whose extension is `extension`) and
// hands it to `save`; a refusal or failure lands in `status`, which must outlive a later answer.
void fileSaveButton(const FileChooser& choose, const char* label, const char* proposed,
                    const char* filterName, const char* pattern, const char* extension,
                    PathAction save, std::string& status);

// fileSaveButton for a CSV table.
void csvSaveButton(const FileChooser& choose, const char* label, const char* proposed,
                   const char* filterName, PathAction save, std::string& status);

}  // namespace pelk
