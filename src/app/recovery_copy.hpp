#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "app/exploration_state.hpp"
#include "app/guide_workspace.hpp"
#include "app/recovery_copy_job.hpp"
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

// The texts of the snapshot (the saved regions' frozen grids left out), their fingerprint and,
// when that differs from `lastFingerprint`, the copy at `place`. Any failure (a project that breaks a rule, a workspace the reader would
// refuse, a copy that cannot be written) comes back as `failed`.
RecoveryCopyResult writeRecoverySnapshot(const RecoverySnapshot& snapshot,
                                         const RecoveryCopyPlace& place,
                                         const std::string& lastFingerprint);

}  // namespace pelk
