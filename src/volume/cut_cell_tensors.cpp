/*
 * Decides whether a structure with cut cells needs full material tensors, and writes them into the
 * grid. Ordinary cells are expanded from their own values, then the entries of cut cells are
 * overwritten from their records. Permittivity is installed on each call, the loss lists only when
 * a cut cell calls for them.
 */
#include "volume/cut_cell_tensors.hpp"

#include <algorithm>
#include <cmath>

namespace pelk {
namespace {

constexpr double kInPlaneTensorFloor = 1e-7;
constexpr double kOffDiagonalFloor = 1e-12;

// The floor scales with the largest diagonal entry but not below 1: with a diagonal of 80,
// off-diagonals up to 8e-11 are ignored.
bool directional(const CellTensor& t) {
  const double off = std::max({std::fabs(t.xy), std::fabs(t.xz), std::fabs(t.yz)});
  return off > kOffDiagonalFloor * std::max({1.0, t.xx, t.yy, t.zz});
}

bool directionalLoss(const InterfaceCellRecord& record) {
  return directional(record.conductivity) ||
         std::any_of(record.shared.begin(), record.shared.end(),
                     [](const SharedRelaxationTerm& t) { return directional(t.susceptibility); });
}

}  // namespace

bool cutCellTensorsNeeded(const VolumeStructureCells& structure,
                          const std::vector<InterfaceCellRecord>& cutCells) {
  return std::any_of(structure.inPlane.begin(), structure.inPlane.end(),
                     [](double xy) { return std::fabs(xy) > kInPlaneTensorFloor; }) ||
         std::any_of(cutCells.begin(), cutCells.end(), [](const InterfaceCellRecord& r) {
           return directionalLoss(r) || !r.local.empty();
         });
}

// `inPlane` needs an entry for each cell, and each shared term's pole must be below grid.poles,
// since the lists beyond stay empty. localCells is written only when local poles exist.
void installCutCellTensors(VolumeGrid& grid, const VolumeStructureCells& structure,
                           const std::vector<InterfaceCellRecord>& cutCells, uint64_t& localCells) {
  const std::vector<VolumeCellMaterial>& cells = structure.cells;
  std::vector<CellTensor> permittivity(cells.size());
  for (size_t i = 0; i < cells.size(); ++i)
    permittivity[i] = cellPermittivity(cells[i], structure.inPlane[i]);
  for (const InterfaceCellRecord& r : cutCells) permittivity[r.index] = r.permittivity;
  grid.setPermittivityTensors(std::move(permittivity));

  const bool ownTerms = std::any_of(cutCells.begin(), cutCells.end(),
                                    [](const InterfaceCellRecord& r) { return !r.local.empty(); });
  if (!ownTerms && std::none_of(cutCells.begin(), cutCells.end(), directionalLoss)) return;
  std::vector<CellTensor> conductivity(cells.size());
  std::array<std::vector<CellTensor>, kMaxVolumePoles> debye;
  for (size_t i = 0; i < cells.size(); ++i) conductivity[i] = diagonalTensor(cells[i].sigma);
  for (uint32_t k = 0; k < grid.poles; ++k) {
    debye[k].resize(cells.size());
    for (size_t i = 0; i < cells.size(); ++i) debye[k][i] = diagonalTensor(cells[i].debye[k]);
  }
  std::vector<LocalRelaxationCell> local;
  for (const InterfaceCellRecord& r : cutCells) {
    conductivity[r.index] = r.conductivity;
    // The cell's diagonal value is cleared first, or it would be counted on top of the shared
    // terms. Terms naming the same pole add up.
    for (uint32_t k = 0; k < grid.poles; ++k) debye[k][r.index] = kZeroCellTensor;
    for (const SharedRelaxationTerm& term : r.shared)
      addScaled(debye[term.pole][r.index], term.susceptibility, 1.0);
    if (!r.local.empty()) local.push_back({r.index, r.local});
  }
  grid.setPassiveTensors(std::move(conductivity), std::move(debye));
  if (local.empty()) return;
  // Counted before the list is moved into the grid.
  localCells = local.size();
  grid.setLocalRelaxation(std::move(local));
}

}  // namespace pelk
