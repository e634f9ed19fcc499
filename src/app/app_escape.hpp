#pragma once

namespace pelk {

struct CoverageState;
struct DocumentState;
struct PlanViewState;
struct SceneSelectorState;
struct SelectionState;

// Commands of the frame. Escape: the armed placement, a group drag, a furniture drag and the
// current tool end.
void cancelInteraction(PlanViewState& plan, DocumentState& document, SelectionState& selection,
                       SceneSelectorState& selector, CoverageState& coverage);

}  // namespace pelk
