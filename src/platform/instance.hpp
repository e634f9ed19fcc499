#pragma once
#include <chrono>
#include <filesystem>

namespace pelk {

// One interactive copy per user: an exclusive lock on a file in a private folder of the user's
// (mode 0700, owner checked), and an activation socket beside it through which a second copy
// asks the running one to come forward.
struct SingleInstanceGuard {
  int folderFd = -1;   // the private folder, held open: every name is taken relative to it
  int lockFd = -1;
  int listenFd = -1;   // bound once the lock is held; listening once the window exists
  bool owned = false;  // this process holds the lock
  bool listening = false;
  std::filesystem::path lockPath;
  std::filesystem::path socketPath;

  // Opens the lock file in folder (created 0700 with its parents when missing); throws the
  // duplicate-launch message when that fails or the folder is not this user's alone.
  explicit SingleInstanceGuard(const std::filesystem::path& folder = singleInstanceFolder());
  ~SingleInstanceGuard();
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  // kInstanceFolderName in $XDG_RUNTIME_DIR when that is a folder of this user's (whatever its
  // mode); otherwise "PELK-1.2-Instance-HOST" in the user's state folder under the home, so no
  // other user can take the name first.
  static std::filesystem::path singleInstanceFolder();
};

inline constexpr const char* kInstanceFolderName = "PELK-1.2-Instance";
inline constexpr const char* kInstanceLockName = "PELK.SingleInstance.lock";
inline constexpr const char* kInstanceSocketName = "PELK.ActivateExistingInstance.sock";

enum class InstanceStart { Acquired, ActivatedRunningCopy };

inline constexpr const char* kDuplicateLaunchMessage =
    "The system could not protect PELK against duplicate launches. Check that your runtime and "
    "home folders belong to you and can be written, then try again.";
inline constexpr const char* kInstanceBusyMessage =
    "PELK is already starting or is busy. Wait a moment, then try again.";

// Takes the lock and binds the activation socket (so a socket name the system cannot take fails
// here, before any window), or asks the running copy to come forward (the caller then exits
// with code 0). Throws kInstanceBusyMessage when the running copy holds the lock but never
// answers.
InstanceStart acquireSingleInstance(SingleInstanceGuard& guard, int attempts = 200,
                                    std::chrono::milliseconds pause = std::chrono::milliseconds(50));

// Starts answering on the activation socket once the window exists; throws
// kDuplicateLaunchMessage on failure.
void markSingleInstance(SingleInstanceGuard& guard);

// All waiting connections together get at most this long per call to deliver their message.
inline constexpr std::chrono::milliseconds kActivationReadBudget{4};

// Called once per frame by the running copy: true when a copy of the same user sent the
// activation message. Never blocks longer than kActivationReadBudget; connections that have not
// spoken by then, and any other content, are dropped.
bool pollActivationRequest(SingleInstanceGuard& guard);

// Closes the socket (removing its name), unlocks and closes the lock file. Safe to repeat.
void releaseSingleInstance(SingleInstanceGuard& guard);

}  // namespace pelk
