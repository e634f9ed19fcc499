#pragma once
#include <chrono>
#include <filesystem>

namespace pelk {

// One interactive copy per user: an exclusive lock on a file in the user's runtime folder, and an
// activation socket beside it through which a second copy asks the running one to come forward.
struct SingleInstanceGuard {
  int lockFd = -1;
  int listenFd = -1;   // open once the running copy's window exists (marked)
  bool owned = false;  // this process holds the lock
  std::filesystem::path lockPath;
  std::filesystem::path socketPath;

  // Opens the lock file in folder (created 0700 when missing); throws the duplicate-launch
  // message when that fails.
  explicit SingleInstanceGuard(const std::filesystem::path& folder = singleInstanceFolder());
  ~SingleInstanceGuard();
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  static std::filesystem::path singleInstanceFolder();
};

enum class InstanceStart { Acquired, ActivatedRunningCopy };

inline constexpr const char* kDuplicateLaunchMessage =
    "Windows could not protect PELK against duplicate launches. Close other copies and try again.";
inline constexpr const char* kInstanceBusyMessage =
    "PELK is already starting or is busy. Wait a moment, then try again.";

// Takes the lock, or asks the running copy to come forward (the caller then exits with code 0).
// Throws kInstanceBusyMessage when the running copy holds the lock but never answers.
InstanceStart acquireSingleInstance(SingleInstanceGuard& guard, int attempts = 200,
                                    std::chrono::milliseconds pause = std::chrono::milliseconds(50));

// Opens the activation socket once the window exists; throws kDuplicateLaunchMessage on failure.
void markSingleInstance(SingleInstanceGuard& guard);

// Called once per frame by the running copy: true when a copy of the same user sent the
// activation message; any other connection or content is dropped.
bool pollActivationRequest(SingleInstanceGuard& guard);

// Closes the socket (removing its name), unlocks and closes the lock file. Safe to repeat.
void releaseSingleInstance(SingleInstanceGuard& guard);

}  // namespace pelk
