#include "app/app.hpp"
#include "app/edit_commands.hpp"
#include "i18n/translation.hpp"

namespace pelk {
namespace {

void clearSelectionAfterSwap(App& app) {
  app.document.modified = true;
  app.coverage.fieldDirty = true;
  app.selection.selectedWall = -1;
  app.selection.selectedOpening = -1;
  app.selection.selectedFurniture = -1;
  app.selection.selectedNote = -1;
  app.selection.selectedId.clear();
  app.selection.multiSelection.clear();
}

// Moves the current project onto `to` and installs the newest entry of `from`.
void swapHistory(App& app, std::vector<Project>& from, std::vector<Project>& to) {
  commitEdit(app.document);
  if (from.empty()) return;
  to.push_back(std::move(app.document.project));
  app.document.project = std::move(from.back());
  from.pop_back();
  app.document.project.refreshAutomaticNames(translate);
  discardEdit(app.document);
  clearSelectionAfterSwap(app);
}

}  // namespace

void undo(App& app) { swapHistory(app, app.document.undoStack, app.document.redoStack); }

void redo(App& app) { swapHistory(app, app.document.redoStack, app.document.undoStack); }

}  // namespace pelk
