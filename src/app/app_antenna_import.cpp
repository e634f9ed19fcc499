#include "app/app.hpp"
#include "app/edit_commands.hpp"
#include "app/import_commands.hpp"
#include "i18n/translation.hpp"
#include "radio/antenna_pattern_file.hpp"

namespace pelk {

void importPatternFile(App& app, const std::filesystem::path& path) {
  Project copy = app.document.project;
  attachAntennaPattern(copy, readAntennaPattern(path));

  commitEdit(app.document);
  beginEdit(app.document);
  app.plan.armedObjectKind = -1;
  app.document.project = std::move(copy);
  app.document.project.refreshAutomaticNames(translate);
  changed(app);
  if (!app.document.editPending || app.document.lockRollbackDeferred)
    return;      // refused: changed set its own status
  commitEdit(app.document);  // the import is one undo step
  app.mainWindow.status = "Antenna pattern imported. Feed power and losses are unchanged.";
}

}  // namespace pelk
