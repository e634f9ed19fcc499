#pragma once
#include <vector>

#include "volume/tensor_operator_3d.hpp"
#include "volume/volume_grid.hpp"

namespace pelk {

struct WorkerPool;

// The operator of I + T for a passive (conductivity or susceptibility) tensor list, with the
// grid's conductor masks and periodic axes. Throws std::runtime_error for a list of another
// length or a tensor that is not positive semidefinite.
TensorOperator3D passiveTensorOperator(const VolumeGrid& grid,
                                       const std::vector<CellTensor>& passive);

// Writes the edge values that `passive` implies into the cells of `grid`: `sigma` for pole -1,
// `debye`[pole] for a relaxation time. An empty list changes nothing. Throws std::runtime_error.
void passiveEdgeCoefficients(VolumeGrid& grid, const std::vector<CellTensor>& passive, int pole);

// T e for a passive tensor list T on the grid's Yee edges: (I + T) e - e in the operator's
// discretisation, 0 on constrained edges. Checks the list as passiveTensorOperator does.
EdgeField3D applyPassiveTensors(const VolumeGrid& grid, const std::vector<CellTensor>& passive,
                                const EdgeField3D& field);
// The same for a time-stepper that has validated its grid: `edges` is the grid's permittivity
// operator (its free edges are the passive list's), nothing is checked but the sizes, and
// nothing is allocated once `out` has the cell count.
void applyPassiveTensorsInto(const TensorOperator3D& edges, const std::vector<CellTensor>& passive,
                             const EdgeField3D& field, EdgeField3D& out,
                             WorkerPool* pool = nullptr);

// Per cell, the matrix of the semi-implicit electric update: the permittivity tensor plus
// sigma dt / (2 epsilon0), plus dt / (2 tau + dt) times every susceptibility tensor (shared
// relaxation times and local terms). Empty without permittivity tensors.
std::vector<CellTensor> effectiveUpdateTensors(const VolumeGrid& grid);

// destination[i] += factor x source[i]. Throws std::invalid_argument for lists of two lengths.
void addScaledTensors(std::vector<CellTensor>& destination, const std::vector<CellTensor>& source,
                      double factor);

}  // namespace pelk
