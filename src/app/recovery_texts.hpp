/*
 * Holds the English sentences shown about recovery copies as compile-time constants, and as inline
 * variables each is one object shared by the sources that include the header.
 */
#pragma once

namespace pelk {

// What the App says about its recovery copies, in English; translated where shown.
inline constexpr const char* kRecoveryUnavailable =
    "Automatic recovery is unavailable. Save your project manually.";
inline constexpr const char* kRecoveryFailed =
    "Automatic recovery failed. Save your project manually.";
inline constexpr const char* kRecoveryCopyUnopenable =
    "This recovery copy cannot be opened. Try an older copy.";
inline constexpr const char* kRecoveredStatus =
    "Recovered as an unsaved copy. Save to choose a destination.";
inline constexpr const char* kUnreadableRecoveryCopy = "Unreadable recovery copy";
// Unlike the two messages above that ask for a manual save, this one announces another attempt.
inline constexpr const char* kBackupFailed =
    "The previous version could not be backed up. Automatic recovery will retry.";
inline constexpr const char* kRecoveryWindowTitle = "Recover a project";

}  // namespace pelk
