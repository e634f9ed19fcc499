#pragma once
#include <nlohmann/json.hpp>

#include <filesystem>

#include "model/project.hpp"

namespace pelk {

// A project file read and parsed once: the checked project and its "workspace" member (null when
// the file has none).
struct ProjectDocument {
  Project project;
  nlohmann::json workspace;
};

// Throws, as the project reader does, on a file that is too large, unreadable, not JSON (no
// comments, nothing after the value) or not a valid project.
ProjectDocument readProjectDocument(const std::filesystem::path& path);

}  // namespace pelk
