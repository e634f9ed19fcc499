/*
 * Keeps a grid's full cell tensors and its per-edge coefficients in agreement.
 * passiveTensorOperator turns a conductivity or susceptibility list into an edge operator, from
 * which passiveEdgeCoefficients writes the edge values and checkPassiveEdgeCoefficients tests the
 * stored ones. setPermittivityTensors has to run before setPassiveTensors; both validate the grid
 * before and after the change and restore it on failure. effectiveUpdateTensors merges the grid's
 * tensors into the single list used for a time step.
 */
#include "volume/passive_tensors.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "volume/local_relaxation.hpp"
#include "volume/tensor_helpers.hpp"
#include "volume/volume_constants.hpp"

namespace pelk {
namespace {

constexpr double kSemidefiniteSlack = 1e-12;
// Stored coefficients are floats while the recomputed ones are doubles, so they cannot be expected
// to match exactly.
constexpr double kEdgeTolerance = 1e-6;

// The edge value a passive list implies: what the list adds to the operator's diagonal.
double passiveEdgeValue(const TensorOperator3D& op, size_t cell, int axis) {
  // The operator is built from I + T, hence the 1 taken off: a diagonal of 3.5 gives 2.5. A result
  // that rounding pushes below zero becomes 0, and an edge that is not free has no coefficient.
  return op.freeEdges[cell][axis] ? std::max(op.edgeDiagonal[cell][axis] - 1.0, 0.0) : 0.0;
}

}  // namespace

TensorOperator3D passiveTensorOperator(const VolumeGrid& grid,
                                       const std::vector<CellTensor>& passive) {
  if (passive.size() != grid.cells.size())
    throw std::runtime_error("Passive tensor cell count mismatch");
  for (const CellTensor& t : passive) {
    const std::array<double, 3> e = tensorEigenvalues(t);
    // Relative to the largest eigenvalue when that exceeds 1, and an absolute 1e-12 otherwise, so
    // small tensors are not refused over rounding.
    if (e[0] < -kSemidefiniteSlack * std::max(e[2], 1.0))
      throw std::runtime_error(
          "Conductivity and susceptibility tensors must be positive semidefinite");
  }
  // A passive tensor may be singular or zero. Adding the identity lifts its eigenvalues to about 1
  // or more, and the off-diagonal entries stay as they are. The caller's list is const, so a copy
  // is shifted.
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
  // Without a list there is nothing to compare with, and the cells' own coefficients stand as they
  // are.
  if (passive.empty()) return;
  if (tensors.empty() || (pole >= 0 && uint32_t(pole) >= poles))
    throw std::runtime_error(
        "Passive cell tensors require cell permittivity and an active Debye pole");
  const TensorOperator3D op = passiveTensorOperator(*this, passive);
  for (size_t i = 0; i < cells.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      const double v = passiveEdgeValue(op, i, c);
      const double stored = pole < 0 ? cells[i].sigma[c] : cells[i].debye[size_t(pole)][c];
      // The tolerance is relative above 1 and absolute below: for v = 20 the stored value may
      // differ by 2e-5, for v = 0.1 by 1e-6.
      if (std::fabs(stored - v) > std::max(v, 1.0) * kEdgeTolerance)
        throw std::runtime_error("Passive edge coefficients are inconsistent with cell tensors");
    }
}

void passiveEdgeCoefficients(VolumeGrid& grid, const std::vector<CellTensor>& passive, int pole) {
  // A pole of -1 selects the conductivity. An index outside the array is a bad argument, while one
  // inside it but beyond the grid's poles is a runtime error, reported only when a list was given.
  if (pole < -1 || pole >= int(kMaxVolumePoles))
    throw std::invalid_argument("Invalid passive tensor pole index");
  if (passive.empty()) return;
  if (pole >= 0 && uint32_t(pole) >= grid.poles)
    throw std::runtime_error("Inactive full-tensor Debye pole");
  const TensorOperator3D op = passiveTensorOperator(grid, passive);
  for (size_t i = 0; i < grid.cells.size(); ++i) {
    std::array<float, 3>& edges = pole < 0 ? grid.cells[i].sigma : grid.cells[i].debye[pole];
    for (int c = 0; c < 3; ++c) edges[c] = float(passiveEdgeValue(op, i, c));
  }
}

void VolumeGrid::setPermittivityTensors(std::vector<CellTensor> permittivity) {
  validateVolumeGrid(*this);
  TensorOperator3D op = makeTensorOperator3D(size, std::move(permittivity), periodicFlags(*this),
                                             conductorMasks(*this));
  // Tested before any member changes, so a refusal here needs no restoring.
  if (op.minEigenvalue < kMinPermittivityEigenvalue)
    throw std::runtime_error("3D tensor eigenvalues must be at least one");
  std::vector<std::array<float, 3>> previousEpsilon(cells.size());
  // Saves just what is overwritten below: the cells' epsilon, the cpml flag and the tensors.
  for (size_t i = 0; i < cells.size(); ++i) previousEpsilon[i] = cells[i].epsilon;
  const bool previousCpml = cpml;
  std::vector<CellTensor> previousTensors = std::move(tensors);
  // The tensors' own plain absorber is refused: they need CPML.
  if (pmlCells != 0) cpml = true;
  for (size_t i = 0; i < cells.size(); ++i)
    for (int c = 0; c < 3; ++c)
      // An eigenvalue a rounding below 1 gives an edge a rounding below 1, which no cell may
      // hold; 1 stays within the edges' agreement with their tensors.
      cells[i].epsilon[c] = std::max(float(op.edgeDiagonal[i][c]), 1.0f);
  // Taken from the operator, because the caller's list was moved into it.
  tensors = std::move(op.tensors);
  try {
    validateVolumeGrid(*this);
  } catch (...) {
    // The three saved parts go back together. Edge values left without their tensors, or the
    // reverse, would not describe the same medium.
    for (size_t i = 0; i < cells.size(); ++i) cells[i].epsilon = previousEpsilon[i];
    cpml = previousCpml;
    tensors = std::move(previousTensors);
    throw;
  }
}

void VolumeGrid::setPassiveTensors(
    std::vector<CellTensor> conductivityTensors,
    std::array<std::vector<CellTensor>, kMaxVolumePoles> susceptibility) {
  validateVolumeGrid(*this);
  if (tensors.empty()) throw std::runtime_error("Set cell permittivity before full loss tensors");
  // The edge coefficients are written list by list, so a later pole can throw after earlier ones
  // have changed the cells. This copy undoes them.
  std::vector<VolumeCellMaterial> previousCells = cells;
  try {
    passiveEdgeCoefficients(*this, conductivityTensors, -1);
    // Runs over all pole slots, not only the active ones, so a nonempty list for an inactive pole
    // raises an error instead of passing unnoticed.
    for (uint32_t k = 0; k < kMaxVolumePoles; ++k)
      passiveEdgeCoefficients(*this, susceptibility[k], int(k));
    std::swap(conductivity, conductivityTensors);
    std::swap(debye, susceptibility);
    try {
      validateVolumeGrid(*this);
    } catch (...) {
      // Undoes the list swaps, then rethrows into the outer handler, which restores the cells. A
      // failure before the swaps reaches the outer handler directly, as the lists have not moved
      // yet.
      std::swap(conductivity, conductivityTensors);
      std::swap(debye, susceptibility);
      throw;
    }
  } catch (...) {
    cells = std::move(previousCells);
    throw;
  }
}

void applyPassiveTensorsInto(const TensorOperator3D& edges, const std::vector<CellTensor>& passive,
                             const EdgeField3D& field, EdgeField3D& out, WorkerPool* pool) {
  // The operator supplies the edges and the passive list the values, so both must cover the same
  // cells.
  if (passive.size() != edges.tensors.size())
    throw std::runtime_error("Passive tensor cell count mismatch");
  edges.applyTensorsInto(passive, field, out, pool);
}

EdgeField3D applyPassiveTensors(const VolumeGrid& grid, const std::vector<CellTensor>& passive,
                                const EdgeField3D& field) {
  // The free edges of I + T are those of every operator on this grid; the stencil of T itself
  // spares the cancellation of (I + T) e - e.
  const TensorOperator3D op = passiveTensorOperator(grid, passive);
  EdgeField3D out;
  applyPassiveTensorsInto(op, passive, field, out);
  return out;
}

void addScaledTensors(std::vector<CellTensor>& destination, const std::vector<CellTensor>& source,
                      double factor) {
  // An empty source is an error here, not a zero, so callers test for empty lists first.
  if (destination.size() != source.size())
    throw std::invalid_argument("Invalid constitutive tensor count");
  for (size_t i = 0; i < destination.size(); ++i) addScaled(destination[i], source[i], factor);
}

std::vector<CellTensor> effectiveUpdateTensors(const VolumeGrid& grid) {
  std::vector<CellTensor> update = grid.tensors;
  const double dt = grid.dt;
  // Lists left empty contribute nothing. The cells' scalar sigma and debye values are not
  // consulted, so losses known only from those do not enter the result.
  if (!grid.conductivity.empty())
    addScaledTensors(update, grid.conductivity, dt * kHalfInverseEpsilon0PerNs);
  const uint32_t active = std::min(grid.poles, kMaxVolumePoles);
  // A pole adds dt / (2 tau + dt) of its susceptibility: with dt = 0.1 and tau = 0.2 that is one
  // fifth. The time is widened to double before the arithmetic.
  for (uint32_t k = 0; k < active; ++k)
    if (!grid.debye[k].empty())
      addScaledTensors(update, grid.debye[k], dt / (2.0 * double(grid.tau[k]) + dt));
  // Local terms use the same factor with their own times, so shared and local poles add up
  // consistently in one tensor per cell.
  addLocalInstantaneousSusceptibility(grid, update);
  return update;
}

}  // namespace pelk
