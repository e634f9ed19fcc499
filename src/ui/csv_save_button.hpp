#pragma once
#include <filesystem>
#include <string>

namespace pelk {

struct App;

// A button that asks for a CSV path (save dialog with `proposed` as the name, one filter named
// `filterName`) and writes the table through `save`; a refusal or failure lands in `status`.
void csvSaveButton(App& app, const char* label, const char* proposed, const char* filterName,
                   void (App::*save)(const std::filesystem::path&), std::string& status);

}  // namespace pelk
