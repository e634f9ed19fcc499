#include "volume/volume_grid_lists.hpp"

namespace pelk {

VolumeGrid volumeGridWithoutCellLists(const VolumeGrid& grid) {
  // Fails when the grid gains a member: copy it below too. The dispersion records copy their own
  // (copyDispersionSettings).
  static_assert(sizeof(VolumeGrid) - sizeof(VolumeDispersionData) == 408);
  VolumeGrid out;
  static_cast<VolumeAbsorberData&>(out) = grid;
  static_cast<VolumeInjectionData&>(out) = grid;
  out.size = grid.size;
  out.spacing = grid.spacing;
  out.dt = grid.dt;
  out.periodic = grid.periodic;
  out.periodicAxes = grid.periodicAxes;
  copyDispersionSettings(out, grid);
  out.sources = grid.sources;
  out.local = grid.local;
  return out;
}

void releaseVolumeCellLists(VolumeGrid& grid) {
  std::vector<VolumeCellMaterial>().swap(grid.cells);
  std::vector<CellTensor>().swap(grid.tensors);
  std::vector<CellTensor>().swap(grid.conductivity);
  grid.forEachDispersionList(
      [](std::vector<CellTensor>& list) { std::vector<CellTensor>().swap(list); });
}

}  // namespace pelk
