#pragma once
// A grid without its per-cell lists, for an engine whose own arrays hold what it needs of them
// once it is built.
#include "volume/volume_grid.hpp"

namespace pelk {

// The grid without the cell records and the permittivity, conductivity and susceptibility
// tensor lists; the local relaxation list stays. Such a grid does not validate.
VolumeGrid volumeGridWithoutCellLists(const VolumeGrid& grid);
// Empties those lists of `grid` and frees their memory.
void releaseVolumeCellLists(VolumeGrid& grid);

}  // namespace pelk
