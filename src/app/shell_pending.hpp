#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.hpp"

namespace pelk {

struct App;

// Stand-ins for the services the process shell calls whose topics have not arrived yet. Each
// does the least it honestly can and is replaced by the real call when its topic lands.

// In place of `App::loadPreferences`: remembers where the preferences live and reads nothing,
// so the program starts with its defaults.
void loadPreferencesPending(App& app, const std::filesystem::path& file);
// In place of `App::savePreferences`: true only when there is nothing to write (no path).
bool savePreferencesPending(App& app);
// In place of `App::setRecoveryDirectory`: no recovery store.
void setRecoveryDirectoryPending(App& app, const std::filesystem::path& folder);
// In place of `App::emergencyRecoverySave`: throws, there is no recovery store to write to.
std::filesystem::path emergencyRecoverySavePending(App& app);
// In place of `App::tickExport` and `App::applyPendingLayout`: nothing to do until those topics
// exist.
void tickExportPending(App& app);
void applyPendingLayoutPending(App& app);

// In place of the one-shot validation runs and the scripted topics' per-frame steps: a test
// mode refuses with a clear message instead of reporting checks that did not run.
[[noreturn]] void runOneShotPending(OneShotRun run, App& app, const StartupOptions& options);
void scriptedStepBeforeFramePending(const StartupOptions& options, App& app);

inline constexpr const char* kEmergencyRecoveryMissing =
    "Recovery copies are not available in this build.";

}  // namespace pelk
