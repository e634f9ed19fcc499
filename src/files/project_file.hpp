#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "model/project.hpp"

namespace pelk {

// Largest project file read and largest text written (256 MiB); exactly this size is accepted.
constexpr std::uintmax_t kMaxProjectFileBytes = 268435456;

// The project of a file; a "workspace" member is ignored here. Throws on failure and changes
// nothing else.
Project loadProjectFile(const std::filesystem::path& path);

// Writes the project, with the compact workspace text as its "workspace" member unless that text
// is empty. The text goes to a temporary sibling that replaces the target in one step, after the
// previous file was copied to target + ".bak". On failure the target is unchanged.
void saveProjectFile(const Project& project, const std::filesystem::path& target,
                     const std::string& workspaceText);

// Deletes the temporary file of a failed save, ignoring every error.
void removeTemporaryProjectFile(const std::filesystem::path& path);

}  // namespace pelk
