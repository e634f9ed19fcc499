#pragma once

namespace pelk {

struct CoverageState;
struct DocumentState;
struct SelectionState;

// Undo and redo of the project's edits.
void undo(DocumentState& document, SelectionState& selection, CoverageState& coverage);
void redo(DocumentState& document, SelectionState& selection, CoverageState& coverage);

}  // namespace pelk
