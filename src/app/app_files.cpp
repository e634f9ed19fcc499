#include <stdexcept>
#include <string>

#include "app/app.hpp"
#include "app/project_commands.hpp"
#include "files/project_file.hpp"

namespace pelk {

void saveProjectTo(App& app, const std::filesystem::path& target) {
  // Anything still running could change the project or the workspace behind the file.
  if (app.saveRefused()) throw std::runtime_error(kSaveRefusedWhileBusy);
  // The guide section with its settings written in is kept as if read, so that later copies and
  // saves need not write it anew. Refused, like anything the reader would refuse, before a file
  // is touched.
  app.savedGuide = app.guideWorkspace();
  saveProjectFile(app.document.project, target, workspaceText(app));
  // The save is no user change: this frame's workspace snapshot must not mark the project.
  app.document.workspaceApplied = true;
}

}  // namespace pelk
