#include "volume/passive_tensors.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "volume/tensor_helpers.hpp"

namespace pelk {
namespace {

constexpr double kSemidefiniteSlack = 1e-12;
constexpr double kEdgeTolerance = 1e-6;

}  // namespace

TensorOperator3D passiveTensorOperator(const VolumeGrid& grid,
                                       const std::vector<CellTensor>& passive) {
  if (passive.size() != grid.cells.size())
    throw std::runtime_error("Passive tensor cell count mismatch");
  for (const CellTensor& t : passive) {
    const std::array<double, 3> e = tensorEigenvalues(t);
    if (e[0] < -kSemidefiniteSlack * std::max(e[2], 1.0))
      throw std::runtime_error(
          "Conductivity and susceptibility tensors must be positive semidefinite");
  }
  std::vector<CellTensor> shifted = passive;
  for (CellTensor& t : shifted) {
    t.xx += 1.0;
    t.yy += 1.0;
    t.zz += 1.0;
  }
  return makeTensorOperator3D(grid.size, std::move(shifted), periodicFlags(grid),
                              conductorMasks(grid));
}

void VolumeGrid::checkPassiveEdgeCoefficients(const std::vector<CellTensor>& passive,
                                              int pole) const {
  if (passive.empty()) return;
  if (tensors.empty() || (pole >= 0 && uint32_t(pole) >= poles))
    throw std::runtime_error(
        "Passive cell tensors require cell permittivity and an active Debye pole");
  const TensorOperator3D op = passiveTensorOperator(*this, passive);
  for (size_t i = 0; i < cells.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      const double v = op.freeEdges[i][c] ? std::max(op.edgeDiagonal[i][c] - 1.0, 0.0) : 0.0;
      const double stored = pole < 0 ? cells[i].sigma[c] : cells[i].debye[size_t(pole)][c];
      if (std::fabs(stored - v) > std::max(v, 1.0) * kEdgeTolerance)
        throw std::runtime_error("Passive edge coefficients are inconsistent with cell tensors");
    }
}

}  // namespace pelk
