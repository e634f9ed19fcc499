/*
 * Saves and loads project files, and assembles workspace text from shared pieces. A save
 * serializes the project, splices the workspace in as the last member, checks the total size and
 * hands the pieces to replaceFileSafely. Workspace text given as a plain string is checked and
 * compacted first, while a WorkspaceText is written as it stands and must already form one JSON
 * value.
 */
#include "files/project_file.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "files/project_document.hpp"
#include "files/project_json.hpp"
#include "platform/json_input.hpp"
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
  // Rethrows the exception being handled, so this function may only be called from inside a catch
  // block.
  throw;  // the backup copy's own failure
}

}  // namespace

Project loadProjectFile(const std::filesystem::path& path) {
  return readProjectDocument(path, false).project;
}

std::size_t WorkspaceText::size() const {
  std::size_t bytes = 0;
  for (const auto& piece : pieces) bytes += piece->size();
  return bytes;
}

std::string WorkspaceText::joined() const {
  std::string text;
  text.reserve(size());
  for (const auto& piece : pieces) text += *piece;
  return text;
}

WorkspaceText jsonObjectText(
    std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> members) {
  std::sort(members.begin(), members.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  WorkspaceText text;
  // The opening brace or comma shares a piece with the name: members b=1 and a=2 give the pieces
  // {"a": then 2 then ,"b": then 1 then }.
  std::string between = "{";
  for (auto& [name, value] : members) {
    text.pieces.push_back(std::make_shared<const std::string>(between + json(name).dump() + ":"));
    text.pieces.push_back(std::move(value));
    between = ",";
  }
  // The loop moves the values out but leaves the vector's length alone, so empty() still tells
  // whether a brace was opened.
  text.pieces.push_back(std::make_shared<const std::string>(members.empty() ? "{}" : "}"));
  return text;
}

WorkspaceText checkedWorkspaceText(const std::string& text) {
  WorkspaceText checked;
  if (text.empty()) return checked;
  // Malformed text raises the library's own parse error.
  if (!json::accept(text)) {
    [[maybe_unused]] const json refused = json::parse(text);
  }
  checked.pieces.push_back(std::make_shared<const std::string>(compactJsonText(text)));
  return checked;
}

void saveProjectFile(const Project& project, const std::filesystem::path& target,
                     const std::string& workspaceText) {
  saveProjectFile(project, target, checkedWorkspaceText(workspaceText));
}

void saveProjectFile(const Project& project, const std::filesystem::path& target,
                     const WorkspaceText& workspace) {
  // Every member of the project's text sorts before "workspace", which therefore goes last.
  const std::string projectText = projectToJson(project);
  // These views own nothing: projectText and the workspace pieces must live until
  // replaceFileSafely returns.
  std::vector<std::string_view> pieces;
  if (workspace.empty()) {
    pieces.push_back(projectText);
  } else {
    // Drops the project's closing brace so that the workspace can follow inside the same object;
    // the last piece closes it again.
    pieces.push_back(std::string_view(projectText).substr(0, projectText.size() - 1));
    pieces.push_back(kWorkspaceMemberText);
    for (const auto& piece : workspace.pieces) pieces.push_back(*piece);
    pieces.push_back("}");
  }
  std::uintmax_t bytes = 0;
  for (const std::string_view piece : pieces) bytes += piece.size();
  if (bytes > kMaxProjectFileBytes)
    throw std::runtime_error("Project exceeds the 256 MB save limit.");
  try {
    replaceFileSafely(target, pieces, {.keepBackup = true});
  } catch (const std::filesystem::filesystem_error&) {
    // filesystem_error derives from runtime_error, so it needs this earlier handler to keep its
    // own message and type.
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
