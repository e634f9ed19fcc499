#include <imgui.h>

#include <chrono>
#include <future>
#include <stdexcept>

#include "app/app.hpp"
#include "app/recovery_texts.hpp"
#include "files/project_file.hpp"
#include "files/project_json.hpp"
#include "files/workspace_limits.hpp"
#include "i18n/translation.hpp"
#include "studies/project_validation.hpp"
#include "platform/folders.hpp"
#include "platform/json_input.hpp"
#include "platform/safe_file.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kRecoveryIntervalSeconds = 60.0;

// The sum of the interface frames' durations: it stands still while no frame runs.
double interfaceTime() { return ImGui::GetCurrentContext() ? ImGui::GetTime() : 0.0; }

}  // namespace

void App::tickRecovery(bool force) {
  if (!recovery.recoveryStore) return;
  collectRecoveryCopy(recovery, false);
  const double now = interfaceTime();
  if (!force && now - recovery.lastRecoveryCheck < kRecoveryIntervalSeconds) return;
  recovery.lastRecoveryCheck =
      now;  // a check that stops below still waits a full minute for the next
  if (!document.modified || recoveryCopyRefused()) return;
  // A new combined field's section is still being written: the copy waits for it, a frame or so.
  if (!force && pendingLocal.valid() &&
      pendingLocal.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    recovery.lastRecoveryCheck = now - kRecoveryIntervalSeconds;
    return;
  }
  settleLocalRecords();
  // One copy at a time; a forced check wants the state of this moment.
  if (recovery.pendingRecoveryCopy) {
    if (!force) return;
    collectRecoveryCopy(recovery, true);
  }
  try {
    // The frame only takes the snapshot; serialising and writing a large project is the worker's.
    RecoverySnapshot snapshot{document.project,
                              currentView(),
                              exploration,
                              volumeSettings,
                              tracing.tracingLayer,
                              savedGuide,
                              guideSettingsOf(guidedField),
                              savedLocal};
    const RecoveryCopyPlace place = recovery.recoveryStore->nextCopy();
    recovery.pendingRecoveryCopy = PendingRecoveryCopy{
        std::async(std::launch::async,
                   [snapshot = std::move(snapshot), place, last = recovery.recoveryFingerprint] {
                     return writeRecoverySnapshot(snapshot, place, last);
                   }),
        place.number};
  } catch (const std::exception&) {
    recovery.recoveryMessage = kRecoveryFailed;
    return;
  }
  if (force) collectRecoveryCopy(recovery, true);
}

void App::restoreRecovery(const fs::path& copy) {
  confirmReplaceProject([this, copy] {
    try {
      openRecoveryCopy(copy);
    } catch (const std::exception&) {
      recovery.recoveryMessage = kRecoveryCopyUnopenable;
    }
  });
}

void App::openRecoveryCopy(const fs::path& copy) {
  openWorkspace(copy);
  document.projectPath.clear();  // the next save asks where
  document.modified = true;
  recovery.recoveryFingerprint.clear();  // the restored project gets a copy of its own
  recovery.recoveryWindowOpen = false;
  if (recovery.recoveryStore) {
    try {
      recovery.recoveryStore->removeStaleMarkers();
    } catch (const std::exception&) {
      // The copy is open; the markers are tried again when the window next closes.
    }
  }
  mainWindow.status = kRecoveredStatus;
}

fs::path App::emergencyRecoverySave() {
  const Project* chosen = &document.project;
  try {
    validateProject(document.project);
  } catch (const std::exception&) {
    if (!document.editPending) throw;
    validateProject(document.editBefore);  // the state before the edit that broke the project
    chosen = &document.editBefore;
  }
  WorkspaceText workspace;
  try {
    workspace = workspaceText();
  } catch (const std::exception&) {
    workspace = WorkspaceText{};  // the copy goes without its workspace
  }
  if (recovery.recoveryStore) {
    try {
      return recovery.recoveryStore->write(*chosen, workspace);
    } catch (const std::exception&) {
      // Falls back on the private emergency folder.
    }
  }
  RecoveryStore fallback(emergencyRecoveryFolder());
  return fallback.write(*chosen, workspace);
}

}  // namespace pelk
