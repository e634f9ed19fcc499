#pragma once
#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/elements.hpp"
#include "model/rooms.hpp"

namespace pelk {

struct PlanViewState;
struct Project;
struct SceneSelectorState;

// The single selection is one index (wall, opening, furniture object, note) or, for emitters,
// receivers and dimensions, `selectedId` alone; the multi-selection is what group edits act on.
struct SelectionState {
  int32_t selectedWall = -1;
  int32_t selectedOpening = -1;
  int32_t selectedFurniture = -1;
  int32_t selectedNote = -1;
  std::vector<ElementRef> multiSelection;  // in the order of selection, no identifier twice
  std::string selectedId;
  RoomSelection roomSelection;
  // Open the wall's advanced settings and scroll its junction priority into view next frame.
  bool revealJunctionPriority = false;
};

// Selection commands and queries (src/app/selection.cpp). Membership is by identifier whatever
// the kind; the commands that change the selection also abandon a half-done plan tool.
// The four single-selection indices back to none.
void clearSelectionIndices(SelectionState& selection);
void clearSelection(SelectionState& selection, SceneSelectorState& selector);
// The single selection follows a multi-selection of one element.
void resolveSelection(SelectionState& selection, PlanViewState& plan, const Project& project);
void toggleSelection(SelectionState& selection, PlanViewState& plan, const Project& project,
                     const ElementRef& ref);
bool isSelected(const SelectionState& selection, std::string_view id);
bool selectionHasWall(const SelectionState& selection);
std::string selectedElementId(const SelectionState& selection, const Project& project);
// The name of a furniture object, emitter or receiver; null for other kinds or none found.
std::string* findElementName(Project& project, ElementKind kind, std::string_view id);
// Points (plan x, height, plan y) enclosing the selection.
std::vector<glm::vec3> selectionShapes(const SelectionState& selection, const Project& project);

// Where the selected element stands, for labels and the scene selector: plan point, height,
// size and label text (src/app/app_selection.cpp).
struct ElementAnchor {
  PlanPoint point{0.0f, 0.0f};
  float height = 0.4f;  // m
  float size = 2.0f;    // m
  std::string label;
};

}  // namespace pelk
