#include <chrono>
#include <future>

#include "app/recovery_state.hpp"
#include "app/recovery_texts.hpp"
#include "files/project_file.hpp"
#include "i18n/translation.hpp"
#include "model/project.hpp"
#include "platform/json_input.hpp"
#include "platform/safe_file.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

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

void setRecoveryDirectory(RecoveryState& recovery, const fs::path& folder) {
  try {
    recovery.recoveryStore.reset();  // its marker stays
    recovery.recoveryStore.emplace(folder);
    recovery.recoveryWindowOpen = hasStaleRecoverySession(folder);
    refreshRecoveryList(recovery);
  } catch (const std::exception&) {
    recovery.recoveryMessage = kRecoveryUnavailable;
  }
}

void collectRecoveryCopy(RecoveryState& recovery, bool wait) {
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
  refreshRecoveryList(recovery);
  recovery.recoveryMessage.clear();
}

void refreshRecoveryList(RecoveryState& recovery) {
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

}  // namespace pelk
