#include "app/app.hpp"
#include "i18n/translation.hpp"
#include "radio/antenna_pattern_file.hpp"

namespace pelk {

void App::importPatternFile(const std::filesystem::path& path) {
  Project copy = project;
  attachAntennaPattern(copy, readAntennaPattern(path));

  commitEdit();
  beginEdit();
  armedObjectKind = -1;
  project = std::move(copy);
  project.refreshAutomaticNames(translate);
  changed();
  if (!editPending || lockRollbackDeferred) return;  // refused: changed set its own status
  commitEdit();  // the import is one undo step
  status = "Antenna pattern imported. Feed power and losses are unchanged.";
}

}  // namespace pelk
