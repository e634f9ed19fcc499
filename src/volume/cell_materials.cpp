/*
 * Reads a cell's material as full tensors, however the grid stores it, and decides whether two
 * cells hold the same material. Where a grid has no tensor list, the readers build a diagonal
 * tensor from the cell's own three values. VolumeGrid::sameCellMaterial compares through these
 * readers and adds the dispersion records and the cell's local poles.
 */
#include <algorithm>
#include <cmath>

#include "volume/volume_grid.hpp"

namespace pelk {
namespace {

constexpr double kRelativeTolerance = 1e-6;

// Lets localPolesOf return a reference for a cell without an entry.
const std::vector<LocalRelaxationPole> kNoLocalPoles;

// Poles are compared position by position, so the same poles in another order count as different.
bool samePoles(const std::vector<LocalRelaxationPole>& p,
               const std::vector<LocalRelaxationPole>& q) {
  if (p.size() != q.size()) return false;
  for (size_t i = 0; i < p.size(); ++i)
    if (!relativelyEqual(p[i].tauNs, q[i].tauNs) ||
        !relativelyEqual(p[i].susceptibility, q[i].susceptibility))
      return false;
  return true;
}

}  // namespace

uint32_t activePoles(const VolumeGrid& grid) {
  return static_cast<const VolumeDebyeData&>(grid).activeEntries();
}

CellTensor diagonalTensor(const std::array<float, 3>& v) {
  return {v[0], v[1], v[2], 0.0, 0.0, 0.0};
}

CellTensor permittivityOf(const VolumeGrid& g, size_t i) {
  return g.tensors.empty() ? diagonalTensor(g.cells[i].epsilon) : g.tensors[i];
}

CellTensor conductivityOf(const VolumeGrid& g, size_t i) {
  return g.conductivity.empty() ? diagonalTensor(g.cells[i].sigma) : g.conductivity[i];
}

CellTensor susceptibilityOf(const VolumeGrid& g, uint32_t k, size_t i) {
  return g.debye[k].empty() ? diagonalTensor(g.cells[i].debye[k]) : g.debye[k][i];
}

// Relative above 1, absolute below: 0 and 5e-7 are equal, and 1000 may differ by 0.001.
bool relativelyEqual(double a, double b) {
  return std::fabs(a - b) <= kRelativeTolerance * std::max({1.0, std::fabs(a), std::fabs(b)});
}

bool relativelyEqual(const CellTensor& a, const CellTensor& b) {
  for (auto c : kTensorComponents)
    if (!relativelyEqual(a.*c, b.*c)) return false;
  return true;
}

bool relativelyIsotropic(const CellTensor& t) {
  return relativelyEqual(t.xx, t.yy) && relativelyEqual(t.yy, t.zz) &&
         relativelyEqual(t.xx, t.zz) && relativelyEqual(t.xy, 0.0) && relativelyEqual(t.xz, 0.0) &&
         relativelyEqual(t.yz, 0.0);
}

// The search needs `local` sorted by ascending cell index.
const std::vector<LocalRelaxationPole>& VolumeGrid::localPolesOf(uint64_t index) const {
  const auto found =
      std::lower_bound(local.begin(), local.end(), index,
                       [](const LocalRelaxationCell& cell, uint64_t i) { return cell.index < i; });
  return found != local.end() && found->index == index ? found->poles : kNoLocalPoles;
}

bool VolumeGrid::sameCellMaterial(uint64_t a, uint64_t b) const {
  const VolumeCellMaterial& p = cells.at(a);
  const VolumeCellMaterial& q = cells.at(b);
  if (p.conductor != q.conductor) return false;
  // Equal cell records settle the matter only when no list holds further values.
  bool listed = !tensors.empty() || !conductivity.empty() || !local.empty();
  forEachDispersionList(
      [&](const std::vector<CellTensor>& list) { listed = listed || !list.empty(); });
  if (p == q && !listed) return true;
  if (!relativelyEqual(permittivityOf(*this, a), permittivityOf(*this, b)) ||
      !relativelyEqual(conductivityOf(*this, a), conductivityOf(*this, b)))
    return false;
  bool same = true;
  forEachDispersion([&](const auto& record) { same = same && record.sameMaterialAt(*this, a, b); });
  if (!same) return false;
  return local.empty() || samePoles(localPolesOf(a), localPolesOf(b));
}

}  // namespace pelk
