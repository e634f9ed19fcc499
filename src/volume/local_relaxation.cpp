#include "volume/local_relaxation.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "volume/tensor_helpers.hpp"

namespace pelk {
namespace {

constexpr double kSemidefiniteSlack = 2.842170943040401e-14;  // 2^-45

bool finiteAsFloat(double v) { return std::isfinite(static_cast<float>(v)); }

}  // namespace

uint64_t localRelaxationStateRecords(const VolumeGrid& grid) {
  uint64_t total = 0;
  for (const LocalRelaxationCell& cell : grid.local) {
    const uint64_t records = kLocalRecordsPerPole * cell.poles.size();
    if (cell.poles.size() > kMaxLocalPolesPerCell || total + records > kMaxLocalRelaxationRecords)
      throw std::invalid_argument("Local relaxation state budget exceeded");
    total += records;
  }
  return total;
}

void validateLocalRelaxation(const VolumeGrid& grid) {
  localRelaxationStateRecords(grid);
  if (grid.local.empty()) return;
  if (grid.tensors.empty() || (grid.pmlCells != 0 && !grid.cpml))
    throw std::invalid_argument(
        "Local relaxation requires cell tensors and CPML absorbing boundaries");
  const uint64_t cells = volumeCellCount(grid);
  for (size_t i = 0; i < grid.local.size(); ++i) {
    const LocalRelaxationCell& cell = grid.local[i];
    if (cell.index >= cells || (i > 0 && cell.index <= grid.local[i - 1].index) ||
        cell.poles.empty())
      throw std::invalid_argument("Local relaxation cells must be sorted, unique and nonempty");
  }
  const double dt = grid.dt;
  for (const LocalRelaxationCell& cell : grid.local)
    for (const LocalRelaxationPole& pole : cell.poles) {
      if (!std::isfinite(pole.tauNs) || pole.tauNs <= 0.0 || !std::isfinite(2.0 * pole.tauNs + dt))
        throw std::invalid_argument("Invalid local relaxation time");
      const CellTensor& chi = pole.susceptibility;
      const std::array<double, 3> e = tensorEigenvalues(chi);
      if (e[0] < -kSemidefiniteSlack * std::max(1e-300, e[2]))
        throw std::invalid_argument("Local susceptibility must be positive semidefinite");
      const double w = dt / (2.0 * pole.tauNs + dt);
      bool inRange = true;
      for (double diagonal : {chi.xx, chi.yy, chi.zz})
        inRange = inRange && diagonal >= 0.0 && finiteAsFloat(diagonal * w);
      for (double off : {chi.xy, chi.xz, chi.yz}) inRange = inRange && finiteAsFloat(off * w);
      if (!inRange) throw std::invalid_argument("Local relaxation coefficient exceeds float range");
    }
}

}  // namespace pelk
