#include "files/project_document.hpp"

#include <stdexcept>
#include <string_view>

#include "files/project_file.hpp"
#include "files/project_json.hpp"
#include "platform/safe_file.hpp"

namespace pelk {

namespace {

constexpr std::string_view kWorkspaceMember = R"(,"workspace":)";

}  // namespace

ProjectDocument readProjectDocument(const std::filesystem::path& path) {
  return readProjectDocument(path, true);
}

ProjectDocument readProjectDocument(const std::filesystem::path& path, bool withWorkspace) {
  if (std::filesystem::file_size(path) > kMaxProjectFileBytes)
    throw std::runtime_error("Project file is too large.");
  nlohmann::json doc;
  {
    const FileBytes file = readRegularFile(path, kMaxProjectFileBytes);
    if (file.failure == ReadFailure::tooLarge) throw std::runtime_error("Project file is too large.");
    JsonInputRules rules = projectInputRules(file.bytes.size(), withWorkspace);
    rules.ignoreTrailingText = true;
    doc = parseJsonInput(file.bytes, rules);
  }
  ProjectDocument document;
  if (withWorkspace && doc.is_object()) {
    if (const auto it = doc.find("workspace"); it != doc.end()) {
      document.workspace = std::move(*it);
      doc.erase(it);
    }
  }
  document.project = projectFromJson(doc);
  doc = nullptr;
  if (rewrittenProjectBytes(document.project, document.workspace) > kMaxProjectFileBytes)
    throw std::runtime_error("Project exceeds the 256 MB save limit.");
  return document;
}

std::uintmax_t rewrittenProjectBytes(const Project& project, const nlohmann::json& workspace) {
  std::uintmax_t bytes = projectToJson(project).size() + kWorkspaceRecordsBytes;
  if (!workspace.is_null()) bytes += kWorkspaceMember.size() + workspace.dump().size();
  return bytes;
}

}  // namespace pelk
