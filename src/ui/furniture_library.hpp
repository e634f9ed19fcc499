#pragma once

namespace pelk {

// The columns of the furniture library's tiles in an available width (px), and each tile's
// width: at least one column, tiles at least 150 px wide and 8 px apart.
struct LibraryTileGrid {
  int columns = 1;
  float width = 0.0f;
};
LibraryTileGrid libraryTileGrid(float availableWidth);

}  // namespace pelk
