/*
 * Imports an antenna pattern into a project copy first, then swaps that copy in as a single edit.
 * The order matters: reading and attaching may throw, and by then no edit has been opened.
 */
#include "app/app_antenna_import.hpp"

#include "app/app_edit.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/main_window_state.hpp"
#include "app/plan_view_state.hpp"
#include "i18n/translation.hpp"
#include "radio/antenna_pattern_file.hpp"

namespace pelk {

void importPatternFile(DocumentState& document, PlanViewState& plan, MainWindowState& mainWindow,
                       CoverageState& coverage, const std::filesystem::path& path) {
  Project copy = document.project;
  attachAntennaPattern(copy, readAntennaPattern(path));

  // Closes an edit still open, so the import does not merge with it.
  commitEdit(document);
  beginEdit(document);
  // Disarms any catalogue object waiting to be placed.
  plan.armedObjectKind = -1;
  document.project = std::move(copy);
  document.project.refreshAutomaticNames(translate);
  changed(document, mainWindow, coverage);
  if (!document.editPending || document.lockRollbackDeferred)
    return;             // refused: changed set its own status
  commitEdit(document);  // the import is one undo step
  mainWindow.status = "Antenna pattern imported. Feed power and losses are unchanged.";
}

}  // namespace pelk
