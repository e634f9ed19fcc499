#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/elements.hpp"
#include "model/rooms.hpp"

namespace pelk {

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

}  // namespace pelk
