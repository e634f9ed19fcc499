#pragma once
#include <filesystem>
#include <functional>

#include "app/recovery_state.hpp"

namespace pelk {

// "Recover a project" while `recovery.recoveryWindowOpen`; a clicked row goes to `restore`, and
// a copy that cannot be opened (`restore` throws) says so in the window.
void recoveryWindow(RecoveryState& recovery,
                    const std::function<void(const std::filesystem::path&)>& restore);

}  // namespace pelk
