#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/recovery_copy_job.hpp"
#include "app/recovery_store.hpp"

namespace pelk {

// What each copy's label was read from; a copy is never rewritten under its name, so a large
// one is parsed once, not after every automatic copy.
struct RecoveryLabelSource {
  std::filesystem::file_time_type written;
  std::optional<std::string> label;  // nothing: unreadable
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
  std::map<std::filesystem::path, RecoveryLabelSource> recoveryLabelSources;
  // The automatic copy its worker writes; the interface thread collects it without waiting.
  std::optional<PendingRecoveryCopy> pendingRecoveryCopy;
};

// The recovery commands that need no more than this record (src/app/recovery_list.cpp); the
// copy itself is `tickRecovery`'s. A folder that cannot be used leaves the store empty.
void setRecoveryDirectory(RecoveryState& recovery, const std::filesystem::path& folder);
// Takes over a copy its worker finished (waiting for it when asked).
void collectRecoveryCopy(RecoveryState& recovery, bool wait);
void refreshRecoveryList(RecoveryState& recovery);

}  // namespace pelk
