#include "volume/volume_grid_lists.hpp"

namespace pelk {

VolumeGrid volumeGridWithoutCellLists(const VolumeGrid& grid) {
  // Fails when the grid gains a member: copy it below too.
  static_assert(sizeof(VolumeGrid) == 640);
  VolumeGrid out;
  static_cast<VolumeAbsorberData&>(out) = grid;
  static_cast<VolumeInjectionData&>(out) = grid;
  out.size = grid.size;
  out.spacing = grid.spacing;
  out.dt = grid.dt;
  out.periodic = grid.periodic;
  out.periodicAxes = grid.periodicAxes;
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
