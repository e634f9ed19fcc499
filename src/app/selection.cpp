/*
 * Keeps two forms of selection in step: the multi-selection list, and the single selection made of
 * four indices plus an identifier. Toggling edits the list, then resolving rebuilds the single
 * form from it. Queries by identifier go the other way, from an index back to the element in the
 * project. Indices are positions in the project's lists, so they need resolving again after
 * elements are added or removed.
 */
#include <algorithm>

#include "app/plan_view_state.hpp"
#include "app/scene_selector_state.hpp"
#include "app/selection_state.hpp"
#include "model/picking.hpp"
#include "model/project.hpp"

namespace pelk {
namespace {

// Linear search that returns the first match, or -1, the same value the selection uses for none.
template <typename List>
int32_t indexOfId(const List& list, std::string_view id) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].id == id) return static_cast<int32_t>(i);
  return -1;
}

// Gives null for -1 or an index past the end, so a stale index reads as no selection. The pointer
// refers into the list and lasts only until the list changes.
template <typename List>
const std::string* idAt(const List& list, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
  return &list[index].id;
}

}  // namespace

void clearSelectionIndices(SelectionState& selection) {
  selection.selectedWall = -1;
  selection.selectedOpening = -1;
  selection.selectedFurniture = -1;
  selection.selectedNote = -1;
}

void clearSelection(SelectionState& selection, SceneSelectorState& selector) {
  selection.multiSelection.clear();
  selector.selectionAnchor.clear();
  clearSelectionIndices(selection);
  selection.selectedId.clear();
}

// Both forms of the single selection are cleared first, so an empty list or one with several
// elements leaves no single selection. If the one element is no longer in the project, its index
// becomes -1 but its identifier is still kept.
void resolveSelection(SelectionState& selection, PlanViewState& plan, const Project& project) {
  clearSelectionIndices(selection);
  selection.selectedId.clear();
  if (selection.multiSelection.size() == 1) {
    const ElementRef& only = selection.multiSelection.front();
    selection.selectedId = only.id;
    switch (only.kind) {
      case ElementKind::wall:
        selection.selectedWall = indexOfId(project.walls, only.id);
        break;
      case ElementKind::opening:
        selection.selectedOpening = indexOfId(project.openings, only.id);
        break;
      case ElementKind::furniture:
        selection.selectedFurniture = indexOfId(project.furniture, only.id);
        break;
      case ElementKind::note:
        selection.selectedNote = indexOfId(project.notes, only.id);
        break;
      // Emitters, receivers and dimensions have no index here and are known by the identifier set
      // above.
      default:
        break;
    }
  }
  abandonTools(plan);
}

void toggleSelection(SelectionState& selection, PlanViewState& plan, const Project& project,
                     const ElementRef& ref) {
  // A single selection may exist without a list entry, so it is moved into the list first. With A
  // selected singly, toggling B gives A and B, while toggling A adds it and then removes it,
  // leaving nothing selected.
  if (selection.multiSelection.empty()) {
    const std::string single = selectedElementId(selection, project);
    if (!single.empty())
      for (const ElementRef& element : elementList(project))
        if (element.id == single) selection.multiSelection.push_back(element);
  }
  if (isSelected(selection, ref.id))
    std::erase_if(selection.multiSelection,
                  [&](const ElementRef& entry) { return entry.id == ref.id; });
  else
    selection.multiSelection.push_back(ref);
  // Going from A and B back to A alone makes A the single selection again.
  resolveSelection(selection, plan, project);
}

bool isSelected(const SelectionState& selection, std::string_view id) {
  return std::any_of(selection.multiSelection.begin(), selection.multiSelection.end(),
                     [&](const ElementRef& entry) { return entry.id == id; });
}

bool selectionHasWall(const SelectionState& selection) {
  return std::any_of(selection.multiSelection.begin(), selection.multiSelection.end(),
                     [](const ElementRef& entry) { return entry.kind == ElementKind::wall; });
}

// The first valid index wins, in the order wall, opening, furniture, note; the stored identifier
// is used only when all four give none.
std::string selectedElementId(const SelectionState& selection, const Project& project) {
  for (const std::string* id : {idAt(project.walls, selection.selectedWall),
                                idAt(project.openings, selection.selectedOpening),
                                idAt(project.furniture, selection.selectedFurniture),
                                idAt(project.notes, selection.selectedNote)})
    if (id) return *id;
  return selection.selectedId;
}

// The pointer refers to the name inside the project, so writing through it renames the element; do
// not keep it across changes to the project's elements.
std::string* findElementName(Project& project, ElementKind kind, std::string_view id) {
  switch (kind) {
    case ElementKind::furniture:
      for (FurnitureObject& object : project.furniture)
        if (object.id == id) return &object.name;
      return nullptr;
    case ElementKind::emitter:
      for (int32_t i = 0; i < project.emitterCount(); ++i)
        if (project.emitter(i).id == id) return &project.emitter(i).name;
      return nullptr;
    case ElementKind::receiver:
      for (int32_t i = 0; i < project.receiverCount(); ++i)
        if (project.receiver(i).id == id) return &project.receiver(i).name;
      return nullptr;
    default:
      return nullptr;
  }
}

// With an empty list the single selection decides which points are gathered; otherwise list
// membership does, and the single form is ignored.
std::vector<glm::vec3> selectionShapes(const SelectionState& selection, const Project& project) {
  if (selection.multiSelection.empty()) {
    const std::string single = selectedElementId(selection, project);
    return selectionPoints(project, [&](const std::string& id) { return id == single; });
  }
  return selectionPoints(project, [&](const std::string& id) { return isSelected(selection, id); });
}

}  // namespace pelk
