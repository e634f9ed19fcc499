#pragma once
#include "app/app.hpp"

namespace pelk {

// The four single-selection indices back to none.
inline void clearSelectionIndices(App& app) {
  app.selection.selectedWall = -1;
  app.selection.selectedOpening = -1;
  app.selection.selectedFurniture = -1;
  app.selection.selectedNote = -1;
}

}  // namespace pelk
