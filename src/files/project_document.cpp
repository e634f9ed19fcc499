/*
 * Turns a project file into a checked project plus its workspace value, with one read and one
 * parse. The bytes are parsed under bounded rules, then the tree is split: "workspace" moves into
 * the document and the rest goes to projectFromJson. Some workspace members stay as captured text,
 * which wholeWorkspace parses back in and rewrittenProjectBytes counts without parsing. The
 * project is serialized again before it is returned, so its size on a later save is known when it
 * opens.
 */
#include "files/project_document.hpp"

#include <stdexcept>
#include <string_view>

#include "files/project_file.hpp"
#include "files/project_json.hpp"
#include "files/workspace_limits.hpp"
#include "platform/safe_file.hpp"

namespace pelk {

ProjectDocument readProjectDocument(const std::filesystem::path& path) {
  return readProjectDocument(path, true);
}

namespace {

// What the user learns of a path that gives no bytes: the cause, in the reader's sentences.
[[noreturn]] void refuseUnreadable(const FileBytes& file, const std::filesystem::path& path) {
  using Refusal = FileBytes::OpenRefusal;
  switch (file.failure) {
    case ReadFailure::tooLarge: throw std::runtime_error("Project file is too large.");
    case ReadFailure::notRegularFile:
      throw std::runtime_error(file.folder ? kProjectIsFolder : kProjectNotRegularFile);
    case ReadFailure::cannotOpen:
      if (file.openRefusal == Refusal::missing) throw std::runtime_error(kProjectNotFound);
      if (file.openRefusal == Refusal::denied) throw std::runtime_error(kProjectAccessDenied);
      if (file.openRefusal == Refusal::nameTooLong)
        throw std::runtime_error("File name too long: " + path.string());
      throw std::runtime_error(kProjectCannotOpen);
    case ReadFailure::cannotRead:
    case ReadFailure::none: break;
  }
  throw std::runtime_error(kProjectCannotRead);
}

}  // namespace

ProjectDocument readProjectDocument(const std::filesystem::path& path, bool withWorkspace) {
  ProjectDocument document;
  nlohmann::json doc;
  {
    // The enclosing block frees the raw bytes before the project is built from the tree.
    const FileBytes file = readRegularFile(path, kMaxProjectFileBytes);
    if (file.failure != ReadFailure::none) refuseUnreadable(file, path);
    JsonInputRules rules = projectInputRules(file.bytes.size(), withWorkspace);
    rules.ignoreTrailingText = true;
    rules.capturedIn = "workspace";
    for (const std::string_view member : kKeptWorkspaceMembers)
      rules.capturedMembers.emplace_back(member, &keptWorkspaceRules(member));
    doc = parseJsonInput(file.bytes, rules, withWorkspace ? &document.keptWorkspace : nullptr);
  }
  if (withWorkspace && doc.is_object()) {
    if (const auto it = doc.find("workspace"); it != doc.end()) {
      document.workspace = std::move(*it);
      doc.erase(it);
    }
  }
  document.project = projectFromJson(doc);
  // Frees the rest of the tree first, because the measurement below builds a second tree and its
  // text.
  doc = nullptr;
  // Without a workspace, the project text may take at most 268435456 - 65536 = 268369920 bytes.
  if (rewrittenProjectBytes(document.project, document.workspace, document.keptWorkspace) >
      kMaxProjectFileBytes)
    throw std::runtime_error("Project exceeds the 256 MB save limit.");
  return document;
}

nlohmann::json wholeWorkspace(const ProjectDocument& document) {
  nlohmann::json workspace = document.workspace;
  for (const auto& [name, kept] : document.keptWorkspace)
    workspace[name] = nlohmann::json::parse(kept.text);
  return workspace;
}

std::uintmax_t rewrittenProjectBytes(const Project& project, const nlohmann::json& workspace,
                                     const JsonCaptures& keptWorkspace) {
  std::uintmax_t bytes = projectToJson(project).size() + kWorkspaceRecordsBytes;
  if (workspace.is_null()) return bytes;
  // The project's closing brace is counted already, so only the member's prefix and value are
  // added.
  bytes += kWorkspaceMemberText.size() + workspace.dump().size();
  // Each kept member: a comma, its quoted name, a colon and its text as read.
  for (const auto& [name, kept] : keptWorkspace) bytes += name.size() + 4 + kept.text.size();
  return bytes;
}

}  // namespace pelk
