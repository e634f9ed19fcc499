#include <exception>
#include <source_location>

#include "app/app.hpp"
#include "app/edit_commands.hpp"
#include "app/error_report.hpp"
#include "studies/project_validation.hpp"

namespace pelk {

void changed(App& app) {
  // Refused edits roll back at once, or after the inspector panel while it is being drawn.
  const auto refuse = [&app] {
    if (app.document.deferLockRollback) {
      app.document.lockRollbackDeferred = true;
    } else if (app.document.editPending) {
      app.document.project = std::move(app.document.editBefore);
      discardEdit(app.document);
    }
  };
  try {
    // A change made outside an edit still gets the lock check and can be rolled back: it joins
    // an edit that starts from the last valid state.
    if (!app.document.editPending) {
      app.document.editBefore = app.document.lastValidProject;
      app.document.editPending = true;
      app.document.editChanged = false;
    }
    validateProject(app.document.project);
    if (touchesLockedElement(app.document.editBefore, app.document.project)) {
      refuse();
      app.document.editChanged = false;
      app.mainWindow.status = kLockedElementStatus;
      return;
    }
    app.coverage.fieldDirty = true;
    app.document.editChanged = true;
  } catch (const std::exception& failure) {
    refuse();
    app.mainWindow.status = reportError(failure.what(), std::source_location::current());
  }
}

}  // namespace pelk
