#pragma once
#include <filesystem>
#include <functional>
#include <optional>

#include "app/dialog_services.hpp"
#include "app/save_and_replace_commands.hpp"

namespace pelk {

struct App;

// The project commands that take a path (src/app/app_workspace.cpp, app_project_commands.cpp).
// Writes the project and the workspace; throws on refusal or failure of the safe save.
void saveProjectTo(App& app, const std::filesystem::path& target);
// Throws before it changes anything.
void openWorkspace(App& app, const std::filesystem::path& path);
bool saveProjectAs(App& app, const std::filesystem::path& target);
// File dialogs: the desktop's answer (empty: cancelled), or nothing when it has no dialog and
// PELK's own file browser opens instead; the browser then gives the path the user accepts to
// `later`. The browser is drawn by `fileBrowserWindow` among the floating windows.
std::optional<std::filesystem::path> chooseFile(
    App& app, FileDialogRequest request, std::function<void(const std::filesystem::path&)> later);

}  // namespace pelk
