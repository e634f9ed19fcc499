#pragma once
#include <filesystem>
#include <string>

namespace pelk {

// ${XDG_DATA_HOME:-$HOME/.local/share}/PELK-1.2; not created here.
std::filesystem::path perUserFolder();
// ${XDG_STATE_HOME:-$HOME/.local/state}: per-user files that are neither documents nor caches.
std::filesystem::path userStateFolder();
// ${TMPDIR:-/tmp}.
std::filesystem::path temporaryFolder();
// This program's file, from /proc/self/exe, and the folder holding it.
std::filesystem::path executablePath();
std::filesystem::path executableFolder();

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
