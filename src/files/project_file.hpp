#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/project.hpp"

namespace pelk {

// Largest project file read and largest text written (256 MiB); exactly this size is accepted.
constexpr std::uintmax_t kMaxProjectFileBytes = 268435456;

// What follows the project's own members when a workspace goes with them: its name sorts after
// all of theirs.
inline constexpr std::string_view kWorkspaceMemberText = R"(,"workspace":)";

// The project of a file; a "workspace" member is ignored here. Throws on failure and changes
// nothing else.
Project loadProjectFile(const std::filesystem::path& path);

// The compact text of a workspace object in pieces, written one after the other: the large
// members the application keeps as read are shared, never copied into one text.
struct WorkspaceText {
  std::vector<std::shared_ptr<const std::string>> pieces;

  bool empty() const { return pieces.empty(); }
  std::size_t size() const;
  std::string joined() const;
};

// The text of an object of these members (name, compact text of the value), in the byte order
// of the names as every JSON text of the program has them.
WorkspaceText jsonObjectText(
    std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> members);

// A workspace text from elsewhere as the save writes it: checked (malformed text raises the
// JSON library's parse error) and without blanks between its tokens. Empty stays empty.
WorkspaceText checkedWorkspaceText(const std::string& text);

// Writes the project, with the workspace text as its "workspace" member unless that text is
// empty. The text goes to a temporary sibling that replaces the target in one step, after the
// previous file was copied to target + ".bak". On failure the target is unchanged.
void saveProjectFile(const Project& project, const std::filesystem::path& target,
                     const std::string& workspaceText);
void saveProjectFile(const Project& project, const std::filesystem::path& target,
                     const WorkspaceText& workspace);

// Deletes the temporary file of a failed save, ignoring every error.
void removeTemporaryProjectFile(const std::filesystem::path& path);

}  // namespace pelk
