#pragma once
#include <vector>

#include "volume/interface_response.hpp"
#include "volume/structure_raster.hpp"

namespace pelk {

// Whether the grid needs per-cell tensors for these cells: an in-plane anisotropic permittivity,
// an interface cell with a directional conductivity or relaxation term, or one that keeps
// relaxation terms of its own.
bool cutCellTensorsNeeded(const VolumeStructureCells& structure,
                          const std::vector<InterfaceCellRecord>& cutCells);

// Installs the grid's permittivity tensors from the cells and the interface cells (sorted by
// index), then, where some interface cell needs them, the passive tensors and the cells' own
// relaxation terms; counts the latter in `localCells`. The grid's absorber must allow tensors.
void installCutCellTensors(VolumeGrid& grid, const VolumeStructureCells& structure,
                           const std::vector<InterfaceCellRecord>& cutCells, uint64_t& localCells);

}  // namespace pelk
