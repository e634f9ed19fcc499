#pragma once
#include <cstdint>
#include <vector>

#include "materials/plan_tensor.hpp"

namespace pelk {

// The two edge components owned by one cell of a periodic n x n grid: x on the edge towards the
// next row, y on the edge towards the next column.
struct EdgeValue {
  double x = 0.0;
  double y = 0.0;
};
using EdgeVector = std::vector<EdgeValue>;  // one entry per cell, k = row * n + column

// Per-cell constraint: a zero byte fixes that edge component.
struct EdgeConstraint {
  uint8_t xFree = 1;
  uint8_t yFree = 1;
};

// Matrix-free operator that averages the staggered edge field onto each cell, applies the cell
// tensor and scatters back. Symmetric, and positive definite on the free components.
struct TensorOperatorGrid {
  int32_t n = 0;
  std::vector<PlanTensor> tensors;
  std::vector<EdgeConstraint> mask;  // empty: every component free

  EdgeVector apply(const EdgeVector& u) const;
  // The operator's diagonal (1 on fixed components).
  EdgeVector preconditioner() const;
};

// Takes the tensors and the mask over (the caller's vectors are left empty) and checks them.
TensorOperatorGrid makeTensorOperatorGrid(int32_t n, std::vector<PlanTensor>&& tensors,
                                          std::vector<EdgeConstraint>&& mask);

struct TensorSolveResult {
  EdgeVector solution;
  int32_t iterations = 0;  // conjugate-gradient updates
  double residual = 0.0;   // relative residual norm last computed
};

// Solves (A + diag(loss)) x = rhs by Jacobi-preconditioned conjugate gradients. Succeeds only
// when the true relative residual is within twice `tolerance`; throws std::runtime_error otherwise.
TensorSolveResult solveTensorConstitutive(const TensorOperatorGrid& grid, const EdgeVector& loss,
                                          const EdgeVector& rhs, double tolerance,
                                          int32_t maxIterations);

}  // namespace pelk
