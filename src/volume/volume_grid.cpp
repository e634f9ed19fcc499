/*
 * Makes, copies and queries the volume grid. A new grid passes its dimension, voxel and host
 * memory checks before the cell list is allocated, then gets its time step and uniform cells, and
 * is validated as a whole at the end. The queries read the grid's cells and side lists without
 * changing them.
 */
#include "volume/volume_grid.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/physical_constants.hpp"
#include "platform/memory_pages.hpp"
#include "volume/volume_constants.hpp"
#include "volume/volume_grid_budget.hpp"

namespace pelk {
namespace {

constexpr double kCourantShare = 0.95;
constexpr std::array<float, 3> kNoLoss{0.0f, 0.0f, 0.0f};

}  // namespace

// The periodic flag makes all axes periodic whatever the bits say; otherwise bit a stands for axis
// a, so periodicAxes 5 means x and z.
bool isPeriodicAxis(const VolumeGrid& grid, int axis) {
  return grid.periodic || ((grid.periodicAxes >> axis) & 1u) != 0;
}

std::array<bool, 3> periodicFlags(const VolumeGrid& grid) {
  return {isPeriodicAxis(grid, 0), isPeriodicAxis(grid, 1), isPeriodicAxis(grid, 2)};
}

// A negative size counts as 0, which keeps the unsigned product from wrapping to a huge count.
uint64_t volumeCellCount(const VolumeGrid& grid) {
  uint64_t cells = 1;
  for (int32_t n : grid.size) cells *= uint64_t(std::max(n, 0));
  return cells;
}

std::vector<uint32_t> conductorMasks(const VolumeGrid& grid) {
  std::vector<uint32_t> masks(grid.cells.size());
  for (size_t i = 0; i < masks.size(); ++i) masks[i] = grid.cells[i].conductor;
  return masks;
}

// Compares with vacuum exactly, so a uniform background other than 1 makes each cell a material
// cell. The side lists may be shorter than the cell list, hence the index tests.
bool VolumeGrid::isMaterialCell(uint64_t index) const {
  if (index >= cells.size()) throw std::out_of_range("Volume cell index out of range");
  const VolumeCellMaterial& cell = cells[index];
  if (cell.epsilon != std::array<float, 3>{1.0f, 1.0f, 1.0f} || cell.sigma != kNoLoss ||
      cell.conductor != 0)
    return true;
  if (index < tensors.size() && tensors[index] != CellTensor{}) return true;
  if (index < conductivity.size() && conductivity[index] != kZeroCellTensor) return true;
  bool dispersive = false;
  forEachDispersion([&](const auto& record) {
    dispersive = dispersive || record.materialAt(cell, index);
  });
  if (dispersive) return true;
  // The binary search needs local sorted by ascending cell index; out of order, it could miss a
  // cell.
  const auto found = std::lower_bound(
      local.begin(), local.end(), index,
      [](const LocalRelaxationCell& cell, uint64_t i) { return cell.index < i; });
  return found != local.end() && found->index == index;
}

VolumeGrid makeVolumeGrid(const std::array<int32_t, 3>& size, const std::array<float, 3>& spacing,
                          float background, bool periodic, int32_t pmlCells) {
  VolumeGrid grid;
  grid.size = size;
  grid.spacing = spacing;
  grid.periodic = periodic;
  grid.pmlCells = pmlCells;
  uint64_t cells = 1;
  double inverseSquares = 0.0;
  for (int a = 0; a < 3; ++a) {
    if (size[a] < kMinVolumeCellsPerAxis || size[a] > kMaxVolumeCellsPerAxis ||
        !std::isfinite(spacing[a]) || spacing[a] <= 0.0f)
      throw std::runtime_error("Invalid volume dimensions or spacing");
    cells *= uint64_t(size[a]);
    inverseSquares += 1.0 / (double(spacing[a]) * double(spacing[a]));
  }
  if (cells > kVolumeVoxelBudget) throw std::runtime_error("Volume exceeds the voxel budget");
  // A large grid is gigabytes: refuse it before allocating rather than exhaust the machine.
  VolumeGridClaim claim;
  claim.size = size;
  claim.cells = cells;
  checkVolumeGridClaim(claim, availableHostBytes());
  // The stability limit of the Yee scheme is 1 / (c sqrt(sum of 1 / spacing^2)), and the step
  // takes 0.95 of it. With 0.01 m on each axis the sum is 30000 and dt about 0.0183 ns.
  grid.dt = float(kCourantShare / (std::sqrt(inverseSquares) * kSpeedOfLightMPerNs));
  VolumeCellMaterial uniform;
  uniform.epsilon = {background, background, background};
  assignLargeList(grid.cells, cells, uniform);
  // The background value is not tested above, so this check is the first to see it, through the
  // filled cells.
  validateVolumeGrid(grid);
  return grid;
}

VolumeGrid copyVolumeGrid(const VolumeGrid& grid) {
  VolumeGrid out;
  // Without the reserve, the assignment would allocate by itself and first touch the new pages on
  // this one thread.
  out.cells.reserve(grid.cells.size());
  touchPagesInParallel(out.cells.data(), grid.cells.size() * sizeof(VolumeCellMaterial));
  out = grid;  // the list's reserved storage is reused
  return out;
}

}  // namespace pelk
