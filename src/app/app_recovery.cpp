#include <fmt/chrono.h>
#include <fmt/format.h>
#include <imgui.h>

#include <chrono>
#include <stdexcept>

#include "app/app.hpp"
#include "app/recovery_texts.hpp"
#include "files/project_file.hpp"
#include "files/project_json.hpp"
#include "files/workspace_limits.hpp"
#include "i18n/translation.hpp"
#include "model/validation.hpp"
#include "platform/folders.hpp"
#include "platform/json_input.hpp"
#include "platform/safe_file.hpp"
#include "platform/utf8.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kRecoveryIntervalSeconds = 60.0;

// The sum of the interface frames' durations: it stands still while no frame runs.
double interfaceTime() { return ImGui::GetCurrentContext() ? ImGui::GetTime() : 0.0; }

// The compact workspace text, refused when the workspace reader would refuse it, so that every
// copy opens again.
std::string checkedWorkspaceText(const App& app) {
  const json workspace = app.workspaceToJson();
  validateWorkspaceJson(workspace);
  return workspace.dump(-1, ' ', false, json::error_handler_t::strict);
}

// "name | 2026-03-05 14:03:07" for a copy written then; nothing when it cannot be read. Only
// out-of-memory failures escape.
std::optional<std::string> recoveryLabel(const fs::path& copy, fs::file_time_type written) {
  try {
    JsonInputRules rules;
    rules.maxDepth = 128;
    rules.ignoreTrailingText = true;
    rules.keptMembers = {"name"};
    const json value = parseJsonInput(readFileBytes(copy, kMaxProjectFileBytes), rules);
    if (!value.is_object()) return std::nullopt;
    std::string name = "PELK";
    if (const auto found = value.find("name"); found != value.end()) {
      if (!found->is_string()) return std::nullopt;
      // A copy may come from anywhere; no name the program writes is longer.
      name = cutUtf8(found->get_ref<const std::string&>(), kMaxProjectNameBytes);
    }
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            std::chrono::file_clock::to_sys(written)));
    return fmt::format("{} | {:%Y-%m-%d %H:%M:%S}", name, fmt::localtime(seconds));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

void App::setRecoveryDirectory(const fs::path& folder) {
  try {
    recoveryStore.reset();  // its marker stays
    recoveryStore.emplace(folder);
    recoveryWindowOpen = hasStaleRecoverySession(folder);
    refreshRecoveryList();
  } catch (const std::exception&) {
    recoveryMessage = kRecoveryUnavailable;
  }
}

void App::tickRecovery(bool force) {
  if (!recoveryStore) return;
  const double now = interfaceTime();
  if (!force && now - lastRecoveryCheck < kRecoveryIntervalSeconds) return;
  lastRecoveryCheck = now;  // a check that stops below still waits a full minute for the next
  if (!modified || recoveryCopyRefused()) return;
  try {
    const std::string workspaceText = checkedWorkspaceText(*this);
    std::string fingerprint = projectToJson(project) + workspaceText;
    if (fingerprint == recoveryFingerprint) return;
    recoveryStore->write(project, workspaceText);
    recoveryFingerprint = std::move(fingerprint);
    refreshRecoveryList();
    recoveryMessage.clear();
  } catch (const std::exception&) {
    recoveryMessage = kRecoveryFailed;
  }
}

void App::refreshRecoveryList() {
  recoveryLabels.clear();
  if (!recoveryStore) {
    recoveryCopies.clear();
    return;
  }
  try {
    recoveryCopies = listRecoveryCopies(recoveryStore->folder);
    std::map<fs::path, RecoveryLabelSource> sources;
    for (const fs::path& copy : recoveryCopies) {
      std::error_code error;
      const fs::file_time_type written = fs::last_write_time(copy, error);
      const auto known = recoveryLabelSources.find(copy);
      RecoveryLabelSource source;
      if (!error && known != recoveryLabelSources.end() && known->second.written == written) {
        source = known->second;
      } else {
        source = {written, error ? std::nullopt : recoveryLabel(copy, written)};
      }
      // The unreadable text is taken in the language of this moment.
      recoveryLabels[copy] = source.label ? *source.label : translate(kUnreadableRecoveryCopy);
      sources[copy] = std::move(source);
    }
    recoveryLabelSources = std::move(sources);
  } catch (const std::exception&) {
    recoveryMessage = kRecoveryUnavailable;
  }
}

void App::restoreRecovery(const fs::path& copy) {
  if (!confirmReplaceProject()) return;
  openWorkspace(copy);
  projectPath.clear();  // the next save asks where
  modified = true;
  recoveryFingerprint.clear();  // the restored project gets a copy of its own
  recoveryWindowOpen = false;
  if (recoveryStore) {
    try {
      recoveryStore->removeStaleMarkers();
    } catch (const std::exception&) {
      // The copy is open; the markers are tried again when the window next closes.
    }
  }
  status = kRecoveredStatus;
}

fs::path App::emergencyRecoverySave() {
  const Project* chosen = &project;
  try {
    validateProject(project);
  } catch (const std::exception&) {
    if (!editPending) throw;
    validateProject(editBefore);  // the state before the edit that broke the project
    chosen = &editBefore;
  }
  std::string workspaceText;
  try {
    workspaceText = checkedWorkspaceText(*this);
  } catch (const std::exception&) {
    workspaceText.clear();  // the copy goes without its workspace
  }
  if (recoveryStore) {
    try {
      return recoveryStore->write(*chosen, workspaceText);
    } catch (const std::exception&) {
      // Falls back on the private emergency folder.
    }
  }
  RecoveryStore fallback(emergencyRecoveryFolder());
  return fallback.write(*chosen, workspaceText);
}

}  // namespace pelk
