#pragma once
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include "app/exploration_state.hpp"
#include "app/guide_workspace.hpp"
#include "app/recovery_store.hpp"
#include "app/workspace_state.hpp"
#include "files/tracing_layer.hpp"
#include "model/project.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

// What an automatic recovery copy is written from, taken in one frame: values of its own, with
// the kept workspace members shared, so that a worker writes the copy while the interface goes on.
struct RecoverySnapshot {
  Project project;
  WorkspaceView view;
  ExplorationState explore;
  VolumeStudySettings volumeSettings;
  TracingLayer tracing;
  KeptJson guide;  // as read: the worker writes the settings into it
  GuideSettings guideSettings;
  KeptJson local;
};

// What the worker hands back to the interface thread.
struct RecoveryCopyResult {
  bool failed = false;
  std::string fingerprint;                    // of the project and workspace texts
  std::optional<std::filesystem::path> copy;  // none: nothing changed since the last copy
  std::filesystem::file_time_type written{};
  std::string label;  // the copy's label in the "Recover a project" list
};

// The texts of the snapshot, their fingerprint and, when that differs from `lastFingerprint`,
// the copy at `place`. Any failure (a project that breaks a rule, a workspace the reader would
// refuse, a copy that cannot be written) comes back as `failed`.
RecoveryCopyResult writeRecoverySnapshot(const RecoverySnapshot& snapshot,
                                         const RecoveryCopyPlace& place,
                                         const std::string& lastFingerprint);

// A copy its worker writes, with the number it took.
struct PendingRecoveryCopy {
  std::future<RecoveryCopyResult> result;
  std::int32_t number = 0;
};

// "name | 2026-03-05 14:03:07": a copy's label, the name cut at the project name limit.
std::string recoveryLabelText(std::string_view name, std::filesystem::file_time_type written);

}  // namespace pelk
