#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace pelk {

// $HOME, else the user's entry; throws std::runtime_error when neither names one.
std::filesystem::path homeFolder();
// ${XDG_DATA_HOME:-$HOME/.local/share}/PELK-1.2; not created here.
std::filesystem::path perUserFolder();
// ${XDG_STATE_HOME:-$HOME/.local/state}: per-user files that are neither documents nor caches.
std::filesystem::path userStateFolder();
// ${XDG_CONFIG_HOME:-$HOME/.config}: per-user settings.
std::filesystem::path userConfigFolder();
// ${XDG_CACHE_HOME:-$HOME/.cache}: per-user files that may be lost.
std::filesystem::path userCacheFolder();
// $XDG_RUNTIME_DIR when it names a folder of this user's; nothing otherwise.
std::optional<std::filesystem::path> userRuntimeFolder();
// ${TMPDIR:-/tmp}.
std::filesystem::path temporaryFolder();
// This program's file, from /proc/self/exe, and the folder holding it.
std::filesystem::path executablePath();
std::filesystem::path executableFolder();

// Where an emergency recovery copy goes when the user's recovery folder cannot take it:
// "PELK-1.2-Recovery" in the runtime folder, else in the cache folder; never in a folder that
// another user may write, where they could take the name first. Not created here.
std::filesystem::path emergencyRecoveryFolder();

// Creates `folder` and its missing parents, each new one with mode 0700; folders that exist stay
// as they are. Throws std::filesystem::filesystem_error when one cannot be made.
void createPrivateFolders(const std::filesystem::path& folder);

// Opens `folder` (created with mode 0700, and its missing parents, when absent) and returns its
// descriptor, or throws std::runtime_error(failure) unless it is a folder of this user's, not a
// link, that no one else may enter.
int openPrivateFolder(const std::filesystem::path& folder, const char* failure);
// The same, for a caller that reaches the folder by its path.
void requirePrivateFolder(const std::filesystem::path& folder, const char* failure);

// A folder of our own in the temporary folder (mkdtemp: a fresh name, mode 0700), removed with
// everything in it when the record goes. Throws std::runtime_error(failure) when it cannot be
// made.
struct PrivateFolder {
  std::filesystem::path path;
  PrivateFolder(const std::string& prefix, const char* failure);
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
};

}  // namespace pelk
