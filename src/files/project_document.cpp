#include "files/project_document.hpp"

#include <stdexcept>

#include "files/project_file.hpp"
#include "files/project_json.hpp"
#include "platform/safe_file.hpp"

namespace pelk {

ProjectDocument readProjectDocument(const std::filesystem::path& path) {
  if (std::filesystem::file_size(path) > kMaxProjectFileBytes)
    throw std::runtime_error("Project file is too large.");
  nlohmann::json doc = nlohmann::json::parse(readFileBytes(path, kMaxProjectFileBytes));
  ProjectDocument document;
  if (doc.is_object()) {
    if (const auto it = doc.find("workspace"); it != doc.end()) {
      document.workspace = std::move(*it);
      doc.erase("workspace");
    }
  }
  document.project = projectFromJson(doc.dump());
  return document;
}

}  // namespace pelk
