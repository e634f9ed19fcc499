#pragma once
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/dialog.hpp"

namespace pelk {

struct App;
struct DocumentState;

// The file dialog's request for opening (or saving) a project, named after the current file.
FileDialogRequest projectFileRequest(const DocumentState& document, bool save);

// The project commands that take a path. Writes the project and the workspace; throws on refusal or
// failure of the safe save.
void saveProjectTo(App& app, const std::filesystem::path& target);

// Throws before it changes anything.
void openWorkspace(App& app, const std::filesystem::path& path);
bool saveProjectAs(App& app, const std::filesystem::path& target);

// File dialogs: the desktop's answer (empty: cancelled), or nothing when it has no dialog and
// PELK's own file browser opens instead; the browser then gives the path the user accepts to
// `later`. The browser is drawn by `fileBrowserWindow` among the floating windows.
std::optional<std::filesystem::path> chooseFile(
    App& app, FileDialogRequest request, std::function<void(const std::filesystem::path&)> later);

// loadFile and saveFile report through the status line. saveFile is true when the project was
// saved at once; when PELK's own file browser asks for the name instead, `thenSaved` runs once it
// has saved.
void loadFile(App& app);
bool saveFile(App& app, bool saveAs, std::function<void()> thenSaved = {});

}  // namespace pelk
