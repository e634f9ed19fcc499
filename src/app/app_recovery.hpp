#pragma once
#include <filesystem>

namespace pelk {

struct App;

// Automatic recovery copies.
// Forced, it checks at once and waits for the copy.
void tickRecovery(App& app, bool force);

// Opens a copy as an unsaved project once the save question allows; a copy that cannot be
// opened gives kRecoveryCopyUnopenable.
void restoreRecovery(App& app, const std::filesystem::path& copy);

// Throws what opening the copy throws.
void openRecoveryCopy(App& app, const std::filesystem::path& copy);

// The copy written for the last-resort handler; throws when none could be written.
std::filesystem::path emergencyRecoverySave(App& app);

}  // namespace pelk
