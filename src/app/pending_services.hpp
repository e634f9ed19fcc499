#pragma once
#include <string>

#include "model/project.hpp"

namespace pelk {

struct App;

// Stand-ins for services whose topics have not arrived yet. Each does the least it honestly can
// and is replaced by the real call when its topic lands.

// In place of the recovery store: there is none, so it is not enabled, nothing is backed up and
// there is no marker to remove.
bool recoveryStoreEnabledPending(const App& app);
void writeRecoveryCopyPending(App& app, const Project& project, const std::string& workspaceText);
void dropRecoveryMarkerPending(App& app);
// In place of `App::openGuide`: refuses in the status line.
void openGuidePending(App& app);

inline constexpr const char* kGuideMissing = "The guided field study is not available yet.";

}  // namespace pelk
