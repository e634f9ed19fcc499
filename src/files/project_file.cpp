#include "files/project_file.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string_view>

#include "files/project_document.hpp"
#include "files/project_json.hpp"
#include "platform/safe_file.hpp"

namespace pelk {

using nlohmann::json;

namespace {

// The safe replacement names the step that failed at the start of its message; the user sees
// the sentence of that step.
[[noreturn]] void rethrowSaveFailure(const std::runtime_error& error) {
  const std::string_view what = error.what();
  auto startsWith = [&](std::string_view prefix) { return what.substr(0, prefix.size()) == prefix; };
  if (startsWith("Cannot create")) throw std::runtime_error("Cannot write project.");
  if (startsWith("Cannot write") || startsWith("Cannot flush") || startsWith("Cannot close"))
    throw std::runtime_error("Project write failed.");
  if (startsWith("Cannot replace"))
    throw std::runtime_error("Could not replace project file; previous file preserved.");
  throw;  // the backup copy's own failure
}

}  // namespace

Project loadProjectFile(const std::filesystem::path& path) {
  return readProjectDocument(path, false).project;
}

void saveProjectFile(const Project& project, const std::filesystem::path& target,
                     const std::string& workspaceText) {
  json doc = json::parse(projectToJson(project));
  if (!workspaceText.empty()) doc["workspace"] = json::parse(workspaceText);
  const std::string text = doc.dump();
  if (text.size() > kMaxProjectFileBytes)
    throw std::runtime_error("Project exceeds the 256 MB save limit.");
  try {
    replaceFileSafely(target, text, {.keepBackup = true});
  } catch (const std::filesystem::filesystem_error&) {
    throw;
  } catch (const std::runtime_error& error) {
    rethrowSaveFailure(error);
  }
}

void removeTemporaryProjectFile(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace pelk
