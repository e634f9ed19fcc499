#include "app/app.hpp"
#include "i18n/translation.hpp"
#include "radio/antenna_pattern_file.hpp"

namespace pelk {

void App::importPatternFile(const std::filesystem::path& path) {
  Project copy = document.project;
  attachAntennaPattern(copy, readAntennaPattern(path));

  commitEdit(document);
  beginEdit(document);
  plan.armedObjectKind = -1;
  document.project = std::move(copy);
  document.project.refreshAutomaticNames(translate);
  changed();
  if (!document.editPending || document.lockRollbackDeferred)
    return;      // refused: changed set its own status
  commitEdit(document);  // the import is one undo step
  mainWindow.status = "Antenna pattern imported. Feed power and losses are unchanged.";
}

}  // namespace pelk
