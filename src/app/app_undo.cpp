/*
 * Steps through the project's history by swapping whole projects between two stacks. Undo and redo
 * are the same operation with the stacks exchanged: the current project goes onto one and the
 * newest entry of the other takes its place.
 */
#include "app/app_undo.hpp"

#include "app/coverage_state.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "app/selection_state.hpp"
#include "i18n/translation.hpp"

namespace pelk {
namespace {

// The selection holds indices and an id of the project just replaced, which may not exist in the
// new one, so all of it is dropped.
void clearSelectionAfterSwap(DocumentState& document, SelectionState& selection,
                             CoverageState& coverage) {
  document.modified = true;
  coverage.fieldDirty = true;
  selection.selectedWall = -1;
  selection.selectedOpening = -1;
  selection.selectedFurniture = -1;
  selection.selectedNote = -1;
  selection.selectedId.clear();
  selection.multiSelection.clear();
}

// Moves the current project onto `to` and installs the newest entry of `from`.
void swapHistory(DocumentState& document, SelectionState& selection, CoverageState& coverage,
                 std::vector<Project>& from, std::vector<Project>& to) {
  // An open edit is committed before the emptiness test, so the test sees the stacks as that
  // commit leaves them.
  commitEdit(document);
  if (from.empty()) return;
  // The project is moved from here until the next line refills it, so nothing may read it in
  // between.
  to.push_back(std::move(document.project));
  document.project = std::move(from.back());
  from.pop_back();
  document.project.refreshAutomaticNames(translate);
  discardEdit(document);
  clearSelectionAfterSwap(document, selection, coverage);
}

}  // namespace

// With undo entries A, B and current project C, this makes B current, leaves A to undo and puts C
// on the redo stack.
void undo(DocumentState& document, SelectionState& selection, CoverageState& coverage) {
  swapHistory(document, selection, coverage, document.undoStack, document.redoStack);
}

void redo(DocumentState& document, SelectionState& selection, CoverageState& coverage) {
  swapHistory(document, selection, coverage, document.redoStack, document.undoStack);
}

}  // namespace pelk
