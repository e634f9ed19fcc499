#pragma once
#include "app/app.hpp"

namespace pelk {

// The four single-selection indices back to none.
inline void clearSelectionIndices(App& app) {
  app.selectedWall = -1;
  app.selectedOpening = -1;
  app.selectedFurniture = -1;
  app.selectedNote = -1;
}

}  // namespace pelk
