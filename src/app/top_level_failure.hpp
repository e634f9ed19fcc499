#pragma once
#include <filesystem>
#include <functional>
#include <string>

namespace pelk {

// What the last-resort handler needs of the rest of the program, passed in so the handler works
// before the App exists and can be driven by tests.
struct TopLevelFailureServices {
  bool testMode = false;
  std::filesystem::path errorFile = "pelk-error.txt";
  // Where the error file goes when errorFile cannot be written (a read-only program folder).
  std::function<std::filesystem::path()> fallbackErrorFile;
  std::function<std::string(const std::string&)> translate;            // identity when empty
  std::function<std::string(const std::string&)> reportError;          // user text for a message
  std::function<bool()> projectModified;                               // false when no App
  std::function<std::filesystem::path()> emergencyRecoverySave;        // throws on failure
  std::function<bool()> saveAs;                                        // true when a copy was saved
  std::function<bool(const std::string&, const std::string&)> askYesNo;
  std::function<void(const std::string&, const std::string&)> showError;
  std::function<void()> withdrawRenderer;
};

inline constexpr const char* kRecoverySavedText =
    "A recovery copy was saved. Reopen it after restarting PELK:";
inline constexpr const char* kRecoveryFailedQuestion =
    "Automatic recovery failed. Save a copy of your project before closing?";
inline constexpr const char* kChangesLostText =
    "The latest changes could not be saved. Earlier recovery copies may still be available.";

// Leaves the message in the error file, tells the user (normal mode) after saving what can be
// saved, and returns the process exit code, always 1.
int handleTopLevelFailure(const std::exception& failure, const TopLevelFailureServices& services);

}  // namespace pelk
