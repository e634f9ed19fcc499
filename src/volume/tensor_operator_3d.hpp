#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "volume/cell_tensor.hpp"

namespace pelk {

struct WorkerPool;

// One electric edge value per cell and axis, index (z ny + y) nx + x: component c is the edge
// along axis c that starts at the cell's low corner.
using EdgeField3D = std::vector<std::array<double, 3>>;

// Per-cell material tensors on the Yee edges: every cell spreads one eighth of T times its
// corner's three edge values back onto those edges. Constrained edges (closed outer faces, the
// last edge along a non-periodic axis, perfect conductors) are identity rows and columns.
struct TensorOperator3D {
  std::array<int32_t, 3> size{0, 0, 0};
  std::array<bool, 3> periodic{false, false, false};
  std::vector<CellTensor> tensors;
  std::vector<std::array<bool, 3>> freeEdges;
  std::vector<std::array<double, 3>> edgeDiagonal;  // 1 on constrained edges
  double minEigenvalue = 1.0;
  double minScaledEigenvalue = 1.0;
  double maxScaledEigenvalue = 1.0;

  // The linear indices of the x, y and z edges that meet at corner `corner` (bit 0 +x, bit 1 +y,
  // bit 2 +z) of cell (i, j, k); the cell count where an edge lies outside a non-periodic grid.
  std::array<uint64_t, 3> neighbourCellIndices(const std::array<int32_t, 3>& cell,
                                               uint32_t corner) const;

  // The operator times `field`. Rows of cells run in blocks over `pool` when one is given; every
  // edge sums its terms in one fixed order, so the result does not depend on the threads.
  EdgeField3D apply(const EdgeField3D& field, WorkerPool* pool = nullptr) const;
  // The same into `out`, which is resized to the cell count.
  void applyInto(const EdgeField3D& field, EdgeField3D& out, WorkerPool* pool = nullptr) const;
  // The same corner stencil with another list of per-cell tensors (a loss or dispersion term) on
  // this operator's free edges, and 0 on its constrained ones. Allocates nothing once `out` has
  // the cell count.
  void applyTensorsInto(const std::vector<CellTensor>& other, const EdgeField3D& field,
                        EdgeField3D& out, WorkerPool* pool = nullptr) const;
};

// Takes the tensors and the masks over. Throws std::invalid_argument.
TensorOperator3D makeTensorOperator3D(const std::array<int32_t, 3>& size,
                                      std::vector<CellTensor>&& tensors,
                                      const std::array<bool, 3>& periodic,
                                      std::vector<uint32_t>&& conductorMasks);

// The operator plus a non-negative diagonal loss on every edge.
struct LossyTensorOperator3D {
  const TensorOperator3D& op;
  const EdgeField3D& loss;

  EdgeField3D apply(const EdgeField3D& field, WorkerPool* pool = nullptr) const;
};

// Sum of a[i][k] b[i][k] in index order, one running double: the same bits on any machine.
double dotEdgeFields(const EdgeField3D& a, const EdgeField3D& b);

struct TensorSolveResult3D {
  EdgeField3D solution;
  int32_t iterations = 0;
  double relativeResidual = 0.0;
};

// Solves (op + diag(loss)) x = forcing by Jacobi-preconditioned conjugate gradients. Returns only
// a solution whose true relative residual is within twice `tolerance`; throws otherwise.
TensorSolveResult3D solveTensorConstitutive3D(const TensorOperator3D& op, const EdgeField3D& loss,
                                              const EdgeField3D& forcing, double tolerance,
                                              uint32_t maxIterations, WorkerPool* pool = nullptr);

}  // namespace pelk
