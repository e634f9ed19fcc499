#pragma once
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/dialog_services.hpp"

namespace pelk {

struct App;
struct Project;
struct WorkspaceState;
struct WorkspaceText;
struct WorkspaceView;

// The project and its workspace: replace, open, save, and the save question that guards them
// (src/app/app_workspace.cpp, app_project_commands.cpp).
// Writes the project and the workspace; throws on refusal or failure of the safe save.
void saveProjectTo(App& app, const std::filesystem::path& target);
// The workspace document, its compact text as saved, its compact snapshot for change
// detection, and the live view.
nlohmann::json workspaceToJson(const App& app);
WorkspaceText workspaceText(const App& app);
std::string workspaceSnapshot(const App& app);
WorkspaceView currentView(const App& app);
// Consumes the state; throws, changing nothing, when its view breaks the tour or cutaway rules.
void applyWorkspace(App& app, WorkspaceState& state);
void resetProject(App& app, Project replacement, bool keepWorkspace);
// Runs `replace` when no unsaved change would be lost, else asks "Save your current project
// before starting another?" and runs it after a successful save or Don't save. The answer
// comes from `dialogs.yesNoCancel` when set, else from the question drawn in the window in a
// later frame (a failure of `replace` then goes to the status line). True when `replace` ran
// now.
bool confirmReplaceProject(App& app, std::function<void()> replace);
// The same with any question: the common part of the replacing commands.
bool askToSaveThen(App& app, const char* question, std::function<void()> then);
// The window's answer to the pending save question.
void answerSaveQuestion(App& app, DialogAnswer answer);
void chooseActivity(App& app, int32_t activity);
void endLessonSandbox(App& app);
// The project commands: openWorkspace throws before it changes anything; loadFile and saveFile
// report through the status line. saveFile is true when the project was saved at once; when
// PELK's own file browser asks for the name instead, `thenSaved` runs once it has saved.
void openWorkspace(App& app, const std::filesystem::path& path);
void loadFile(App& app);
bool saveFile(App& app, bool saveAs, std::function<void()> thenSaved = {});
bool saveProjectAs(App& app, const std::filesystem::path& target);
// File dialogs: the desktop's answer (empty: cancelled), or nothing when it has no dialog and
// PELK's own file browser opens instead; the browser then gives the path the user accepts to
// `later`. The browser is drawn by `fileBrowserWindow` among the floating windows.
std::optional<std::filesystem::path> chooseFile(
    App& app, FileDialogRequest request, std::function<void(const std::filesystem::path&)> later);

}  // namespace pelk
