#include <stdexcept>
#include <string>

#include "app/app.hpp"
#include "files/project_file.hpp"

namespace pelk {

void App::saveProjectTo(const std::filesystem::path& target) {
  // Anything still running could change the project or the workspace behind the file.
  if (saveRefused()) throw std::runtime_error(kSaveRefusedWhileBusy);
  // The guide section with its settings written in is kept as if read, so that later copies and
  // saves need not write it anew. Refused, like anything the reader would refuse, before a file
  // is touched.
  savedGuide = guideWorkspace();
  saveProjectFile(document.project, target, workspaceText());
  // The save is no user change: this frame's workspace snapshot must not mark the project.
  document.workspaceApplied = true;
}

}  // namespace pelk
