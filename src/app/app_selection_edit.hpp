#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/elements.hpp"
#include "model/selection_edit.hpp"

namespace pelk {

struct App;
struct Project;

// Group edits of the multi-selection and duplicates, each one undo step.
bool editSelection(App& app, SelectionEditMode mode, PlanPoint offset);
bool duplicateElement(App& app, ElementKind kind, const std::string& id);
bool duplicateSceneStructure(App& app, ElementKind kind, const std::string& id);
bool duplicateRoom(App& app, int32_t room);
bool deleteSelectedRoom(App& app);

// Writes into `result` the source with the multi-selection moved, copied (the copies' references
// go to `created`) or deleted. True when the result changes no locked element (otherwise the
// status says so) and passes validation. Touches neither the project nor the history.
bool applySelectionEdit(App& app, const Project& source, Project& result, PlanPoint offset,
                        SelectionEditMode mode, std::vector<ElementRef>& created);

}  // namespace pelk
