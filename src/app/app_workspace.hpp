#pragma once
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>

#include "app/dialog_answer.hpp"
#include "app/workspace_state.hpp"
#include "files/project_file.hpp"
#include "model/project.hpp"

namespace pelk {

struct App;
struct ExplorationState;
struct TracingLayer;
struct VolumeStudySettings;

// The end of the App's frame when the window was asked to close (beside the save question): a running export is cancelled and the window stays (as
// cancelExportOnClose); otherwise a pending edit is committed and either the quit is posted
// or, with unsaved changes, the "Save before closing?" question opens. Clears the request.
void handleCloseRequest(App& app);

// The project and its workspace: replace, save, and the save question that guards them; the
// commands that take a path are in app/app_project_commands.hpp. The workspace document, its compact
// text as saved, and the live view.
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

// The compact text of the workspace of these records, as `workspaceToJson` would dump it:
// the kept members go in as read (their defaults when nothing was read). Refuses with the
// workspace reader's sentence what that reader would refuse, so that every file opens again.
WorkspaceText workspaceText(const WorkspaceView& view, const ExplorationState& explore,
                            const VolumeStudySettings& volumeSettings, const TracingLayer& tracing,
                            const KeptJson& guide, const KeptJson& local);

}  // namespace pelk
