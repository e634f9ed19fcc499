#include "app/app_edit.hpp"

#include <exception>
#include <source_location>

#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/error_report.hpp"
#include "app/main_window_state.hpp"
#include "studies/project_validation.hpp"

namespace pelk {

void changed(DocumentState& document, MainWindowState& mainWindow, CoverageState& coverage) {
  // Refused edits roll back at once, or after the inspector panel while it is being drawn.
  const auto refuse = [&document] {
    if (document.deferLockRollback) {
      document.lockRollbackDeferred = true;
    } else if (document.editPending) {
      document.project = std::move(document.editBefore);
      discardEdit(document);
    }
  };
  try {
    // A change made outside an edit still gets the lock check and can be rolled back: it joins
    // an edit that starts from the last valid state.
    if (!document.editPending) {
      document.editBefore = document.lastValidProject;
      document.editPending = true;
      document.editChanged = false;
    }
    validateProject(document.project);
    if (touchesLockedElement(document.editBefore, document.project)) {
      refuse();
      document.editChanged = false;
      mainWindow.status = kLockedElementStatus;
      return;
    }
    coverage.fieldDirty = true;
    document.editChanged = true;
  } catch (const std::exception& failure) {
    refuse();
    mainWindow.status = reportError(failure.what(), std::source_location::current());
  }
}

}  // namespace pelk
