#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>

#include "model/project.hpp"
#include "platform/json_input.hpp"

namespace pelk {

// A project file read and parsed once: the checked project, its "workspace" member (null when
// the file has none) without the members kept as read, and those members as captured (their
// compact texts and what keptWorkspaceRules reads of them).
struct ProjectDocument {
  Project project;
  nlohmann::json workspace;
  JsonCaptures keptWorkspace;
};

// The one reader of project files (loadProjectFile is this without the workspace): the size
// check, one parse of the first JSON value (text after it is not examined) within the project
// text's bounds, and the project reader. A project that could not be saved again is refused too.
// Throws on any failure; a path that gives no bytes is refused with the sentence of its cause
// (below, "Project file is too large." or "File name too long: " and the path).
inline constexpr const char* kProjectNotFound = "Project file not found.";
inline constexpr const char* kProjectIsFolder = "Project file is a folder.";
inline constexpr const char* kProjectNotRegularFile = "Project file is not a regular file.";
inline constexpr const char* kProjectAccessDenied =
    "Project file cannot be opened: permission denied.";
inline constexpr const char* kProjectCannotOpen = "Project file cannot be opened.";
inline constexpr const char* kProjectCannotRead = "Project file cannot be read.";
ProjectDocument readProjectDocument(const std::filesystem::path& path);
ProjectDocument readProjectDocument(const std::filesystem::path& path, bool withWorkspace);

// The document's "workspace" member whole, its kept members parsed back in; null without one.
nlohmann::json wholeWorkspace(const ProjectDocument& document);

// The size of the file that saving this project with this workspace value (and these members
// kept as text) would write, with room for the workspace records the application rewrites
// beside the values it keeps as read. A file that opens must stay within the save limit by this
// measure.
std::uintmax_t rewrittenProjectBytes(const Project& project, const nlohmann::json& workspace,
                                     const JsonCaptures& keptWorkspace = {});
inline constexpr std::uintmax_t kWorkspaceRecordsBytes = 65536;

}  // namespace pelk
