#include <chrono>
#include <future>

#include "app/recovery_state.hpp"
#include "app/recovery_texts.hpp"
#include "files/project_file.hpp"
#include "files/project_name_head.hpp"
#include "i18n/translation.hpp"
#include "model/project.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;

// A copy's label with the default project name in the interface language, as the sidebar shows
// it; the copy itself keeps the stored name.
std::string shownRecoveryLabel(const std::string& label) {
  const std::string_view untitled = kUntitledProjectName;
  if (!label.starts_with(std::string(untitled) + " | ")) return label;
  return translate(kUntitledProjectName) + label.substr(untitled.size());
}

constexpr const char* kReadingRecoveryCopy = "Reading this copy...";

// Reads the labels of `unread` on a worker, newest first, until the state stops it.
void startLabelJob(RecoveryState& recovery,
                   std::vector<std::pair<fs::path, fs::file_time_type>> unread) {
  RecoveryLabelJob& job = recovery.labelJob.emplace();
  job.result = std::async(std::launch::async, [unread = std::move(unread),
                                               read = recovery.labelReader, stop = job.stop] {
    RecoveryLabelSources labels;
    for (const auto& [copy, written] : unread) {
      if (stop->load()) break;
      std::optional<std::string> label;
      try {
        label = read(copy, written);
      } catch (const std::exception&) {
        // Out of memory for this copy's head: it is listed as unreadable.
      }
      labels[copy] = {written, std::move(label)};
    }
    return labels;
  });
}

}  // namespace

std::optional<std::string> readRecoveryLabel(const fs::path& copy, fs::file_time_type written) {
  const ProjectNameHead head = readProjectNameHead(copy);
  if (!head.readable) return std::nullopt;
  return recoveryLabelText(head.name ? std::string_view(*head.name) : "PELK", written);
}

void setRecoveryDirectory(RecoveryState& recovery, const fs::path& folder) {
  try {
    recovery.recoveryStore.reset();  // its marker stays
    recovery.recoveryStore.emplace(folder);
    // A run killed while it saved leaves nothing to offer but what this removes.
    recovery.recoveryStore->removeLeftovers();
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
    RecoveryLabelSources sources;
    std::vector<std::pair<fs::path, fs::file_time_type>> unread;
    for (const fs::path& copy : recovery.recoveryCopies) {
      std::error_code error;
      const fs::file_time_type written = fs::last_write_time(copy, error);
      const auto known = recovery.recoveryLabelSources.find(copy);
      if (!error && known != recovery.recoveryLabelSources.end() &&
          known->second.written == written) {
        sources[copy] = known->second;
      } else if (error) {
        sources[copy] = {written, std::nullopt};
      } else {
        unread.emplace_back(copy, written);
      }
    }
    recovery.recoveryLabelSources = std::move(sources);
    for (const fs::path& copy : recovery.recoveryCopies) {
      const auto source = recovery.recoveryLabelSources.find(copy);
      // The unreadable text and the default name are taken in the language of this moment.
      recovery.recoveryLabels[copy] =
          source == recovery.recoveryLabelSources.end() ? translate(kReadingRecoveryCopy)
          : source->second.label                        ? shownRecoveryLabel(*source->second.label)
                                                        : translate(kUnreadableRecoveryCopy);
    }
    // Copies listed while a job reads are read once it is collected.
    if (!unread.empty() && !recovery.labelJob) startLabelJob(recovery, std::move(unread));
  } catch (const std::exception&) {
    recovery.recoveryMessage = kRecoveryUnavailable;
  }
}

void collectRecoveryLabels(RecoveryState& recovery, bool wait) {
  if (!recovery.labelJob) return;
  std::future<RecoveryLabelSources>& pending = recovery.labelJob->result;
  if (!wait && pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  RecoveryLabelSources read = pending.get();
  recovery.labelJob.reset();
  for (auto& [copy, source] : read) recovery.recoveryLabelSources.insert_or_assign(copy, std::move(source));
  // The list as it stands now: the copies read since, or still unread, get their turn.
  refreshRecoveryList(recovery);
  if (wait) collectRecoveryLabels(recovery, true);
}

}  // namespace pelk
