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

// A copy's label with the default project name in the interface language, as the sidebar shows
// it; the copy itself keeps the stored name.
std::string shownRecoveryLabel(const std::string& label) {
  const std::string_view untitled = kUntitledProjectName;
  if (!label.starts_with(std::string(untitled) + " | ")) return label;
  return translate(kUntitledProjectName) + label.substr(untitled.size());
}

// The label of a copy written then; nothing when it cannot be read. Only out-of-memory failures
// escape.
std::optional<std::string> recoveryLabel(const fs::path& copy, fs::file_time_type written) {
  try {
    JsonInputRules rules;
    rules.maxDepth = 128;
    rules.ignoreTrailingText = true;
    rules.keptMembers = {"name"};
    const json value = parseJsonInput(readFileBytes(copy, kMaxProjectFileBytes), rules);
    if (!value.is_object()) return std::nullopt;
    std::string_view name = "PELK";
    if (const auto found = value.find("name"); found != value.end()) {
      if (!found->is_string()) return std::nullopt;
      name = found->get_ref<const std::string&>();
    }
    return recoveryLabelText(name, written);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

void App::setRecoveryDirectory(const fs::path& folder) {
  try {
    recovery.recoveryStore.reset();  // its marker stays
    recovery.recoveryStore.emplace(folder);
    recovery.recoveryWindowOpen = hasStaleRecoverySession(folder);
    refreshRecoveryList();
  } catch (const std::exception&) {
    recovery.recoveryMessage = kRecoveryUnavailable;
  }
}

void App::tickRecovery(bool force) {
  if (!recovery.recoveryStore) return;
  collectRecoveryCopy(false);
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
    collectRecoveryCopy(true);
  }
  try {
    // The frame only takes the snapshot; serialising and writing a large project is the worker's.
    RecoverySnapshot snapshot{document.project,
                              currentView(),
                              exploration,
                              volumeSettings,
                              tracing.tracingLayer,
                              waveField.savedGuide,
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
  if (force) collectRecoveryCopy(true);
}

void App::collectRecoveryCopy(bool wait) {
  if (!recovery.pendingRecoveryCopy) return;
  std::future<RecoveryCopyResult>& pending = recovery.pendingRecoveryCopy->result;
  if (!wait && pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  RecoveryCopyResult result = pending.get();
  const std::int32_t number = recovery.pendingRecoveryCopy->number;
  recovery.pendingRecoveryCopy.reset();
  if (result.failed) {
    recovery.recoveryMessage =
        kRecoveryFailed;  // the fingerprint stays: the next check tries again
    return;
  }
  if (!result.copy) {
    // Nothing changed: the number goes back unless another copy took one since.
    if (recovery.recoveryStore && recovery.recoveryStore->copyCount == number)
      --recovery.recoveryStore->copyCount;
    return;
  }
  recovery.recoveryFingerprint = std::move(result.fingerprint);
  // The new copy's label is known: the list does not read the copy back to find it.
  recovery.recoveryLabelSources[*result.copy] = {result.written, std::move(result.label)};
  refreshRecoveryList();
  recovery.recoveryMessage.clear();
}

void App::refreshRecoveryList() {
  recovery.recoveryLabels.clear();
  if (!recovery.recoveryStore) {
    recovery.recoveryCopies.clear();
    return;
  }
  try {
    recovery.recoveryCopies = listRecoveryCopies(recovery.recoveryStore->folder);
    std::map<fs::path, RecoveryLabelSource> sources;
    for (const fs::path& copy : recovery.recoveryCopies) {
      std::error_code error;
      const fs::file_time_type written = fs::last_write_time(copy, error);
      const auto known = recovery.recoveryLabelSources.find(copy);
      RecoveryLabelSource source;
      if (!error && known != recovery.recoveryLabelSources.end() &&
          known->second.written == written) {
        source = known->second;
      } else {
        source = {written, error ? std::nullopt : recoveryLabel(copy, written)};
      }
      // The unreadable text and the default name are taken in the language of this moment.
      recovery.recoveryLabels[copy] =
          source.label ? shownRecoveryLabel(*source.label) : translate(kUnreadableRecoveryCopy);
      sources[copy] = std::move(source);
    }
    recovery.recoveryLabelSources = std::move(sources);
  } catch (const std::exception&) {
    recovery.recoveryMessage = kRecoveryUnavailable;
  }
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
