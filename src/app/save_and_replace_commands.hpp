#pragma once
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <string>

#include "app/dialog_answer.hpp"

namespace pelk {

struct App;
struct Project;
struct WorkspaceState;
struct WorkspaceText;
struct WorkspaceView;

// The project and its workspace: replace, save, and the save question that guards them
// (src/app/app_workspace.cpp, app_project_commands.cpp); the commands that take a path are in
// app/project_commands.hpp.
// The workspace document, its compact text as saved, and the live view.
nlohmann::json workspaceToJson(const App& app);
WorkspaceText workspaceText(const App& app);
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
// loadFile and saveFile report through the status line. saveFile is true when the project was
// saved at once; when PELK's own file browser asks for the name instead, `thenSaved` runs once it
// has saved.
void loadFile(App& app);
bool saveFile(App& app, bool saveAs, std::function<void()> thenSaved = {});

}  // namespace pelk
