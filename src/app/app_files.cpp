#include <stdexcept>
#include <string>

#include "app/app.hpp"
#include "files/project_file.hpp"
#include "files/workspace_limits.hpp"

namespace pelk {

void App::saveProjectTo(const std::filesystem::path& target) {
  // Anything still running could change the project or the workspace behind the file.
  if (saveRefused()) throw std::runtime_error(kSaveRefusedWhileBusy);
  const nlohmann::json workspace = workspaceToJson();
  // Never write what the reader refuses: a floor plan over the text limit, or a value that is
  // not finite (it would be written as null), would make the file impossible to open.
  validateWorkspaceJson(workspace);
  const std::string workspaceText =
      workspace.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  saveProjectFile(project, target, workspaceText);
  // The save is no user change: this frame's workspace snapshot must not mark the project.
  workspaceApplied = true;
}

}  // namespace pelk
