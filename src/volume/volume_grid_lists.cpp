#include "volume/volume_grid_lists.hpp"

namespace pelk {

VolumeGrid volumeGridWithoutCellLists(const VolumeGrid& grid) {
  // Fails when the grid gains a member: copy it below too.
  static_assert(sizeof(VolumeGrid) == 632);
  VolumeGrid out;
  out.size = grid.size;
  out.spacing = grid.spacing;
  out.dt = grid.dt;
  out.periodic = grid.periodic;
  out.illumination = grid.illumination;
  out.illuminationEnabled = grid.illuminationEnabled;
  out.compositeWaves = grid.compositeWaves;
  out.periodicAxes = grid.periodicAxes;
  out.pmlCells = grid.pmlCells;
  out.cpml = grid.cpml;
  out.cpmlFrequency = grid.cpmlFrequency;
  out.cpmlStrength = grid.cpmlStrength;
  out.cpmlKappa = grid.cpmlKappa;
  out.cpmlShift = grid.cpmlShift;
  out.adiabatic = grid.adiabatic;
  out.poles = grid.poles;
  out.tau = grid.tau;
  out.sources = grid.sources;
  out.local = grid.local;
  return out;
}

void releaseVolumeCellLists(VolumeGrid& grid) {
  std::vector<VolumeCellMaterial>().swap(grid.cells);
  std::vector<CellTensor>().swap(grid.tensors);
  std::vector<CellTensor>().swap(grid.conductivity);
  for (std::vector<CellTensor>& pole : grid.debye) std::vector<CellTensor>().swap(pole);
}

}  // namespace pelk
