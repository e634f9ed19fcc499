#pragma once
#include <filesystem>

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

}  // namespace pelk
