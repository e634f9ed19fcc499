/*
 * Validates and time-steps the relaxation terms that single cells carry outside the grid's shared
 * times. Their polarizations lie in one flat list ordered by cell, corner and pole, and both
 * stepping functions walk it with a running offset, so the state fits only the cell list it was
 * sized for. At a corner, cornerEdges names one x, one y and one z edge. advanceLocalRelaxation
 * reads the field from those edges, and addLocalRelaxationCurrent adds the polarization back into
 * the same ones. The part that responds within the step goes into the cell tensors through
 * addLocalInstantaneousSusceptibility.
 */
#include "volume/local_relaxation.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

#include "volume/tensor_helpers.hpp"

namespace pelk {
namespace {

// Relative to the largest eigenvalue, so rounding in a semidefinite tensor does not get it
// refused.
constexpr double kSemidefiniteSlack = 2.842170943040401e-14;  // 2^-45
constexpr uint32_t kCorners = 8;

bool finiteAsFloat(double v) { return std::isfinite(static_cast<float>(v)); }

// The grid's shape as the corner walk needs it.
struct CornerWalk {
  std::array<int64_t, 3> size;
  std::array<bool, 3> periodic;
  uint64_t cells;
};

CornerWalk cornerWalk(const VolumeGrid& grid) {
  return {{grid.size[0], grid.size[1], grid.size[2]}, periodicFlags(grid), volumeCellCount(grid)};
}

std::array<int64_t, 3> cellCoordinates(const CornerWalk& w, uint64_t index) {
  // Rejected before the divisions, so the coordinates returned lie inside the grid.
  if (index >= w.cells) throw std::invalid_argument("Invalid local relaxation cell or corner");
  // x runs fastest. In a grid of 4 x 3 x 2 cells, index 17 gives x = 17 % 4 = 1, y = 4 % 3 = 1 and
  // z = 17 / 12 = 1.
  const uint64_t nx = uint64_t(w.size[0]), ny = uint64_t(w.size[1]);
  return {int64_t(index % nx), int64_t((index / nx) % ny), int64_t(index / (nx * ny))};
}

std::array<uint64_t, 3> cornerEdges(const CornerWalk& w, const std::array<int64_t, 3>& cell,
                                    uint32_t corner, const EdgeFlags3D& active) {
  std::array<uint64_t, 3> edges{};
  for (int a = 0; a < 3; ++a) {
    std::array<int64_t, 3> c = cell;
    bool inside = true;
    for (int b = 0; b < 3; ++b) {
      // An edge is not shifted along its own axis. Corner 6 (+y and +z) thus takes the x edge of
      // the cell at +y+z, the y edge of the cell at +z and the z edge of the cell at +y. Over the
      // eight corners, each of the four edges in a direction is named twice.
      if (b == a || ((corner >> b) & 1u) == 0) continue;
      if (++c[b] == w.size[b]) {
        if (!w.periodic[b]) inside = false;
        c[b] = 0;
      }
    }
    const uint64_t index = uint64_t((c[2] * w.size[1] + c[1]) * w.size[0] + c[0]);
    // The cell count serves as the mark for "no edge", being one past the last valid index. An
    // edge beyond a non-periodic side is marked without looking at its active flag.
    edges[a] = inside && active[index][a] ? index : w.cells;
  }
  return edges;
}

// The walks index the state and the fields without further checks, so the sizes must match
// exactly.
void checkSizes(const VolumeGrid& grid, const LocalRelaxationState& state,
                const EdgeFlags3D& active, std::initializer_list<const EdgeField3D*> fields) {
  const uint64_t cells = volumeCellCount(grid);
  bool fits = state.size() == localRelaxationStateRecords(grid) && active.size() == cells;
  for (const EdgeField3D* f : fields) fits = fits && f->size() == cells;
  if (!fits) throw std::invalid_argument("Invalid local relaxation state or field size");
}

}  // namespace

uint64_t localRelaxationStateRecords(const VolumeGrid& grid) {
  uint64_t total = 0;
  for (const LocalRelaxationCell& cell : grid.local) {
    // A cell with 3 poles takes 8 * 3 = 24 records. The total is tested before it is added to, so
    // it cannot pass the budget.
    const uint64_t records = kLocalRecordsPerPole * cell.poles.size();
    if (cell.poles.size() > kMaxLocalPolesPerCell || total + records > kMaxLocalRelaxationRecords)
      throw std::invalid_argument("Local relaxation state budget exceeded");
    total += records;
  }
  return total;
}

void validateLocalRelaxation(const VolumeGrid& grid) {
  // Called for its exceptions alone; the count is not needed here.
  localRelaxationStateRecords(grid);
  if (grid.local.empty()) return;
  if (grid.tensors.empty() || (grid.pmlCells != 0 && !grid.cpml))
    throw std::invalid_argument(
        "Local relaxation requires cell tensors and CPML absorbing boundaries");
  const uint64_t cells = volumeCellCount(grid);
  for (size_t i = 0; i < grid.local.size(); ++i) {
    const LocalRelaxationCell& cell = grid.local[i];
    // Comparing with the previous index in strict order catches both unsorted and duplicate cells
    // in one pass.
    if (cell.index >= cells || (i > 0 && cell.index <= grid.local[i - 1].index) ||
        cell.poles.empty())
      throw std::invalid_argument("Local relaxation cells must be sorted, unique and nonempty");
  }
  const double dt = grid.dt;
  for (const LocalRelaxationCell& cell : grid.local)
    for (const LocalRelaxationPole& pole : cell.poles) {
      // The sum 2 tau + dt is the denominator of the update coefficients, so a finite tau that
      // makes it overflow is refused too.
      if (!std::isfinite(pole.tauNs) || pole.tauNs <= 0.0 || !std::isfinite(2.0 * pole.tauNs + dt))
        throw std::invalid_argument("Invalid local relaxation time");
      const CellTensor& chi = pole.susceptibility;
      const std::array<double, 3> e = tensorEigenvalues(chi);
      // The floor of 1e-300 keeps the bound negative when the largest eigenvalue is zero or below.
      // A zero tensor passes, and a negative one is still refused.
      if (e[0] < -kSemidefiniteSlack * std::max(1e-300, e[2]))
        throw std::invalid_argument("Local susceptibility must be positive semidefinite");
      const double w = dt / (2.0 * pole.tauNs + dt);
      bool inRange = true;
      // Stricter than the eigenvalue test: a diagonal entry may not be negative even by a
      // rounding, while off-diagonal entries may have either sign.
      for (double diagonal : {chi.xx, chi.yy, chi.zz})
        inRange = inRange && diagonal >= 0.0 && finiteAsFloat(diagonal * w);
      for (double off : {chi.xy, chi.xz, chi.yz}) inRange = inRange && finiteAsFloat(off * w);
      if (!inRange) throw std::invalid_argument("Local relaxation coefficient exceeds float range");
    }
}

void VolumeGrid::setLocalRelaxation(std::vector<LocalRelaxationCell> list) {
  // Checking the grid as it stands first means that a failure after the swap comes from the new
  // list.
  validateVolumeGrid(*this);
  std::swap(local, list);
  try {
    validateVolumeGrid(*this);
  } catch (...) {
    // Swapping back leaves the grid with its earlier list when the new one is refused.
    std::swap(local, list);
    throw;
  }
}

std::array<uint64_t, 3> localRelaxationEdges(const VolumeGrid& grid, uint64_t cell, uint32_t corner,
                                             const EdgeFlags3D& active) {
  const CornerWalk w = cornerWalk(grid);
  if (corner >= kCorners || active.size() != w.cells)
    throw std::invalid_argument("Invalid local relaxation cell or corner");
  return cornerEdges(w, cellCoordinates(w, cell), corner, active);
}

void addLocalInstantaneousSusceptibility(const VolumeGrid& grid, std::vector<CellTensor>& tensors) {
  const double dt = grid.dt;
  for (const LocalRelaxationCell& cell : grid.local) {
    if (cell.index >= tensors.size())
      throw std::out_of_range("Local relaxation cell beyond the tensor list");
    // The same factor as the gain in advanceLocalRelaxation: dt = 0.1 and tau = 0.2 give 0.1 / 0.5
    // = 0.2.
    for (const LocalRelaxationPole& pole : cell.poles)
      addScaled(tensors[cell.index], pole.susceptibility, dt / (2.0 * pole.tauNs + dt));
  }
}

void addLocalRelaxationCurrent(const VolumeGrid& grid, const LocalRelaxationState& state,
                               const EdgeFlags3D& active, EdgeField3D& edges) {
  checkSizes(grid, state, active, {&edges});
  const CornerWalk w = cornerWalk(grid);
  const double dt = grid.dt;
  // Offset of the current corner's first pole in the state. It moves on by the pole count even
  // when edges were skipped, or later corners would read another corner's records.
  size_t r = 0;
  std::array<double, kMaxLocalPolesPerCell> weight{};
  for (const LocalRelaxationCell& cell : grid.local) {
    const size_t poles = cell.poles.size();
    for (size_t m = 0; m < poles; ++m) weight[m] = 0.25 * dt / (2.0 * cell.poles[m].tauNs + dt);
    const std::array<int64_t, 3> at = cellCoordinates(w, cell.index);
    for (uint32_t corner = 0; corner < kCorners; ++corner) {
      const std::array<uint64_t, 3> e = cornerEdges(w, at, corner, active);
      for (int c = 0; c < 3; ++c) {
        if (e[c] == w.cells) continue;
        // The poles' terms in their state order, summed into the edge one by one.
        double& edge = edges[e[c]][c];
        for (size_t m = 0; m < poles; ++m) edge += weight[m] * state[r + m][c];
      }
      r += poles;
    }
  }
}

void advanceLocalRelaxation(const VolumeGrid& grid, LocalRelaxationState& state,
                            const EdgeField3D& oldField, const EdgeField3D& newField,
                            const EdgeFlags3D& active) {
  checkSizes(grid, state, active, {&oldField, &newField});
  const CornerWalk w = cornerWalk(grid);
  const double dt = grid.dt;
  size_t r = 0;
  std::array<double, kMaxLocalPolesPerCell> decay{}, gain{};
  for (const LocalRelaxationCell& cell : grid.local) {
    const size_t poles = cell.poles.size();
    for (size_t m = 0; m < poles; ++m) {
      const double tau = cell.poles[m].tauNs;
      // Trapezoidal coefficients. With dt = 0.1 and tau = 0.2, decay is 0.6 and gain 0.2. Under a
      // steady unit field the old and new values sum to 2, and p = 0.6 p + 0.4 chi settles at p =
      // chi, as it should.
      decay[m] = (2.0 * tau - dt) / (2.0 * tau + dt);
      gain[m] = dt / (2.0 * tau + dt);
    }
    const std::array<int64_t, 3> at = cellCoordinates(w, cell.index);
    for (uint32_t corner = 0; corner < kCorners; ++corner) {
      const std::array<uint64_t, 3> e = cornerEdges(w, at, corner, active);
      std::array<double, 3> field{};
      std::array<bool, 3> present{};
      for (int c = 0; c < 3; ++c) {
        present[c] = e[c] < w.cells;
        // The sum of both fields, not their mean: the factor one half is already in gain. A
        // missing edge leaves 0, so it drives nothing through the off-diagonal entries.
        if (present[c]) field[c] = oldField[e[c]][c] + newField[e[c]][c];
      }
      for (size_t m = 0; m < poles; ++m) {
        const CellTensor& chi = cell.poles[m].susceptibility;
        const std::array<double, 3> driven{
            chi.xx * field[0] + chi.xy * field[1] + chi.xz * field[2],
            chi.xy * field[0] + chi.yy * field[1] + chi.yz * field[2],
            chi.xz * field[0] + chi.yz * field[1] + chi.zz * field[2]};
        std::array<double, 3>& p = state[r + m];
        // A component without an edge is reset to zero instead of decaying, so no old polarization
        // lingers there.
        for (int c = 0; c < 3; ++c) p[c] = present[c] ? decay[m] * p[c] + gain[m] * driven[c] : 0.0;
      }
      r += poles;
    }
  }
}

}  // namespace pelk
