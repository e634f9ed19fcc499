#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>

#include "model/project.hpp"

namespace pelk {

// A project file read and parsed once: the checked project and its "workspace" member (null when
// the file has none).
struct ProjectDocument {
  Project project;
  nlohmann::json workspace;
};

// The one reader of project files (loadProjectFile is this without the workspace): the size
// check, one parse of the first JSON value (text after it is not examined; a file that cannot be
// opened reads as empty input) within the project text's bounds, and the project reader. A
// project that could not be saved again is refused too. Throws on any failure.
ProjectDocument readProjectDocument(const std::filesystem::path& path);
ProjectDocument readProjectDocument(const std::filesystem::path& path, bool withWorkspace);

// The size of the file that saving this project with this workspace value would write, with room
// for the workspace records the application rewrites beside the values it keeps as read. A file
// that opens must stay within the save limit by this measure.
std::uintmax_t rewrittenProjectBytes(const Project& project, const nlohmann::json& workspace);
inline constexpr std::uintmax_t kWorkspaceRecordsBytes = 65536;

}  // namespace pelk
