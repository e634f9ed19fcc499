#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/recovery_copy_job.hpp"
#include "app/recovery_store.hpp"

namespace pelk {

// What each copy's label was read from; a copy is never rewritten under its name, so a copy is
// read once, not after every automatic copy.
struct RecoveryLabelSource {
  std::filesystem::file_time_type written;
  std::optional<std::string> label;  // nothing: unreadable
};
using RecoveryLabelSources = std::map<std::filesystem::path, RecoveryLabelSource>;

// The label of a copy written then, as its head gives it; nothing when it cannot be read.
using RecoveryLabelReader = std::function<std::optional<std::string>(
    const std::filesystem::path& copy, std::filesystem::file_time_type written)>;
std::optional<std::string> readRecoveryLabel(const std::filesystem::path& copy,
                                             std::filesystem::file_time_type written);

// The labels of the copies not read yet, read on a worker, so that no frame (the first one
// included) waits for a folder of large copies; the list shows those rows meanwhile. Stopped
// between copies when the state goes.
struct RecoveryLabelJob {
  std::future<RecoveryLabelSources> result;
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  RecoveryLabelJob() = default;
  RecoveryLabelJob(const RecoveryLabelJob&) = delete;
  RecoveryLabelJob& operator=(const RecoveryLabelJob&) = delete;
  ~RecoveryLabelJob() { stop->store(true); }
};

// Automatic recovery copies: one about every minute of interface time while the project is
// modified and idle, offered again at the next start when this run ends abnormally.
struct RecoveryState {
  std::optional<RecoveryStore> recoveryStore;  // none: no copies are written
  bool recoveryWindowOpen = false;
  double lastRecoveryCheck = 0.0;   // interface time, s
  std::string recoveryFingerprint;  // digests of the project and workspace texts of the last copy
  std::string recoveryMessage;      // while not empty, it overrides the status every frame
  std::vector<std::filesystem::path> recoveryCopies;  // newest first
  std::map<std::filesystem::path, std::string> recoveryLabels;
  RecoveryLabelSources recoveryLabelSources;
  RecoveryLabelReader labelReader = readRecoveryLabel;
  std::optional<RecoveryLabelJob> labelJob;
  // The automatic copy its worker writes; the interface thread collects it without waiting.
  std::optional<PendingRecoveryCopy> pendingRecoveryCopy;
};

// The recovery commands that need no more than this record (src/app/recovery_list.cpp); the
// copy itself is `tickRecovery`'s. A folder that cannot be used leaves the store empty.
void setRecoveryDirectory(RecoveryState& recovery, const std::filesystem::path& folder);
// Takes over a copy its worker finished (waiting for it when asked).
void collectRecoveryCopy(RecoveryState& recovery, bool wait);
// Lists the copies at once; the labels not known yet follow from the label job.
void refreshRecoveryList(RecoveryState& recovery);
// Takes over the labels the job read (waiting for them when asked).
void collectRecoveryLabels(RecoveryState& recovery, bool wait);

}  // namespace pelk
