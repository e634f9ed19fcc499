#include "app/app_recovery.hpp"

#include <imgui.h>

#include <chrono>
#include <future>
#include <stdexcept>

#include "app/app.hpp"
#include "app/app_project_commands.hpp"
#include "app/app_workspace.hpp"
#include "app/document_file.hpp"
#include "app/recovery_texts.hpp"
#include "files/project_file.hpp"
#include "files/project_json.hpp"
#include "files/workspace_limits.hpp"
#include "i18n/translation.hpp"
#include "platform/folders.hpp"
#include "platform/json_input.hpp"
#include "platform/safe_file.hpp"
#include "studies/project_validation.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kRecoveryIntervalSeconds = 60.0;

// The sum of the interface frames' durations: it stands still while no frame runs.
double interfaceTime() { return ImGui::GetCurrentContext() ? ImGui::GetTime() : 0.0; }

}  // namespace

void tickRecovery(App& app, bool force) {
  if (!app.recovery.recoveryStore) return;
  collectRecoveryCopy(app.recovery, false);
  collectRecoveryLabels(app.recovery, false);
  const double now = interfaceTime();
  if (!force && now - app.recovery.lastRecoveryCheck < kRecoveryIntervalSeconds) return;
  app.recovery.lastRecoveryCheck =
      now;  // a check that stops below still waits a full minute for the next
  if (!app.document.modified || app.recoveryCopyRefused()) return;
  // A new combined field's section is still being written: the copy waits for it, a frame or so.
  if (!force && app.pendingLocal.valid() &&
      app.pendingLocal.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    app.recovery.lastRecoveryCheck = now - kRecoveryIntervalSeconds;
    return;
  }
  app.settleLocalRecords();
  // One copy at a time; a forced check wants the state of this moment.
  if (app.recovery.pendingRecoveryCopy) {
    if (!force) return;
    collectRecoveryCopy(app.recovery, true);
  }
  try {
    // The frame only takes the snapshot; serialising and writing a large project is the worker's.
    RecoverySnapshot snapshot{app.document.project,
                              currentView(app),
                              app.exploration,
                              app.volumeSettings,
                              app.tracing.tracingLayer,
                              app.savedGuide,
                              guideSettingsOf(app.guidedField),
                              app.savedLocal};
    const RecoveryCopyPlace place = app.recovery.recoveryStore->nextCopy();
    app.recovery.pendingRecoveryCopy = PendingRecoveryCopy{
        std::async(
            std::launch::async,
            [snapshot = std::move(snapshot), place, last = app.recovery.recoveryFingerprint] {
              return writeRecoverySnapshot(snapshot, place, last);
            }),
        place.number};
  } catch (const std::exception&) {
    app.recovery.recoveryMessage = kRecoveryFailed;
    return;
  }
  if (force) collectRecoveryCopy(app.recovery, true);
}

void restoreRecovery(App& app, const fs::path& copy) {
  confirmReplaceProject(app, [&app, copy] {
    try {
      openRecoveryCopy(app, copy);
    } catch (const std::exception&) {
      app.recovery.recoveryMessage = kRecoveryCopyUnopenable;
    }
  });
}

void openRecoveryCopy(App& app, const fs::path& copy) {
  openWorkspace(app, copy);
  app.document.file->path.clear();  // the next save asks where
  app.document.modified = true;
  app.recovery.recoveryFingerprint.clear();  // the restored project gets a copy of its own
  app.recovery.recoveryWindowOpen = false;
  if (app.recovery.recoveryStore) {
    try {
      app.recovery.recoveryStore->removeStaleMarkers();
    } catch (const std::exception&) {
      // The copy is open; the markers are tried again when the window next closes.
    }
  }
  app.mainWindow.status = kRecoveredStatus;
}

fs::path emergencyRecoverySave(App& app) {
  const Project* chosen = &app.document.project;
  try {
    validateProject(app.document.project);
  } catch (const std::exception&) {
    if (!app.document.editPending) throw;
    validateProject(app.document.editBefore);  // the state before the edit that broke the project
    chosen = &app.document.editBefore;
  }
  WorkspaceText workspace;
  try {
    app.settleLocalRecords();
    // As the automatic copies: without the saved regions' frozen grids.
    workspace = workspaceText(currentView(app), app.exploration, app.volumeSettings,
                              app.tracing.tracingLayer, app.guideWorkspace(),
                              withoutFrozenGrids(app.savedLocal));
  } catch (const std::exception&) {
    workspace = WorkspaceText{};  // the copy goes without its workspace
  }
  if (app.recovery.recoveryStore) {
    try {
      return app.recovery.recoveryStore->write(*chosen, workspace);
    } catch (const std::exception&) {
      // Falls back on the private emergency folder.
    }
  }
  RecoveryStore fallback(emergencyRecoveryFolder());
  return fallback.write(*chosen, workspace);
}

}  // namespace pelk
