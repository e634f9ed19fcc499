#pragma once
#include <filesystem>
#include <string>

namespace pelk {

struct App;

// A button that asks for a path to save to (save dialog with `proposed` as the name and one
// filter named `filterName` for `pattern`, e.g. "*.mp4", whose extension is `extension`) and
// hands it to `save`; a refusal or failure lands in `status`.
void fileSaveButton(App& app, const char* label, const char* proposed, const char* filterName,
                    const char* pattern, const char* extension,
                    void (App::*save)(const std::filesystem::path&), std::string& status);

// fileSaveButton for a CSV table.
void csvSaveButton(App& app, const char* label, const char* proposed, const char* filterName,
                   void (App::*save)(const std::filesystem::path&), std::string& status);

}  // namespace pelk
