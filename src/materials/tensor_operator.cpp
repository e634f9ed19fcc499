/*
 * Applies and inverts a material operator on a periodic n x n grid, with one symmetric 2 x 2
 * tensor per cell and an x and a y value per edge entry. The matrix is never stored: apply spreads
 * each cell's tensor over its edges. makeTensorOperatorGrid admits only positive definite tensors,
 * which the conjugate gradient solver depends on. The solver adds a nonnegative diagonal loss and
 * uses the diagonal from preconditioner to speed convergence.
 */
#include "materials/tensor_operator.hpp"

#include <cmath>
#include <stdexcept>

namespace pelk {
namespace {

constexpr int32_t kMinGridCells = 2;
constexpr int32_t kMaxGridCells = 4096;

double dot(const EdgeVector& a, const EdgeVector& b) {
  double sum = 0.0;
  for (size_t k = 0; k < a.size(); ++k) sum += a[k].x * b[k].x + a[k].y * b[k].y;
  return sum;
}

// (A + diag(loss)) u.
EdgeVector applyWithLoss(const TensorOperatorGrid& grid, const EdgeVector& loss,
                         const EdgeVector& u) {
  EdgeVector out = grid.apply(u);
  for (size_t k = 0; k < out.size(); ++k) {
    out[k].x += loss[k].x * u[k].x;
    out[k].y += loss[k].y * u[k].y;
  }
  return out;
}

// z must already have the size of r, and the entries of m must be nonzero.
void divide(const EdgeVector& r, const EdgeVector& m, EdgeVector& z) {
  for (size_t k = 0; k < r.size(); ++k) z[k] = {r[k].x / m[k].x, r[k].y / m[k].y};
}

}  // namespace

TensorOperatorGrid makeTensorOperatorGrid(int32_t n, std::vector<PlanTensor>&& tensors,
                                          std::vector<EdgeConstraint>&& mask) {
  TensorOperatorGrid grid;
  grid.n = n;
  grid.tensors = std::move(tensors);
  grid.mask = std::move(mask);
  // A moved-from vector has an unspecified content, so both are cleared explicitly. The caller's
  // vectors are therefore empty even when a check below throws.
  tensors.clear();
  mask.clear();
  // An empty mask means that every edge is free.
  if (!grid.mask.empty() && grid.mask.size() != grid.tensors.size()) {
    throw std::runtime_error("Tensor constraint size mismatch");
  }
  // The range test runs first, so a negative n never reaches the conversion to size_t.
  if (n < kMinGridCells || n > kMaxGridCells ||
      grid.tensors.size() != static_cast<size_t>(n) * static_cast<size_t>(n)) {
    throw std::runtime_error("Invalid tensor operator grid");
  }
  for (const PlanTensor& t : grid.tensors) {
    // Positive diagonals and a positive determinant together mean positive definite: xx = yy = 2
    // passes with xy = 1 (determinant 3) and fails with xy = 2 (determinant 0).
    if (!std::isfinite(t.xx) || !std::isfinite(t.xy) || !std::isfinite(t.yy) || t.xx <= 0.0 ||
        t.yy <= 0.0 || t.xx * t.yy - t.xy * t.xy <= 0.0) {
      throw std::runtime_error("Material tensor must be finite, symmetric and positive definite");
    }
  }
  return grid;
}

EdgeVector TensorOperatorGrid::apply(const EdgeVector& u) const {
  const size_t cells = static_cast<size_t>(n) * static_cast<size_t>(n);
  if (u.size() != cells) throw std::runtime_error("Tensor vector size mismatch");
  const bool masked = !mask.empty();
  EdgeVector out(cells);
  for (int32_t row = 0; row < n; ++row) {
    // Adding n before the remainder keeps the index from going negative: row 0 of a grid of 4
    // wraps to row 3.
    const int32_t below = (row + n - 1) % n;
    for (int32_t col = 0; col < n; ++col) {
      const int32_t left = (col + n - 1) % n;
      const size_t c = static_cast<size_t>(row) * n + col;
      const PlanTensor& e = tensors[c];
      const size_t xEdges[2] = {c, static_cast<size_t>(below) * n + col};
      const size_t yEdges[2] = {c, static_cast<size_t>(row) * n + left};
      // Each of the four edge pairs of a cell has weight 0.25. An x edge occurs in two pairs of
      // each of two cells, so its diagonal entry is the mean of their xx values, and identity
      // tensors reproduce u. The xy term is added both ways, which keeps the operator symmetric.
      for (size_t p : xEdges) {
        const double ux = !masked || mask[p].xFree ? u[p].x : 0.0;
        for (size_t q : yEdges) {
          const double uy = !masked || mask[q].yFree ? u[q].y : 0.0;
          out[p].x += 0.25 * (e.xy * uy + e.xx * ux);
          out[q].y += 0.25 * (e.xy * ux + e.yy * uy);
        }
      }
    }
  }
  // Constrained edges were read as zero above, and here their rows become identity rows. Both
  // halves are needed: dropping only the row would make the matrix unsymmetric.
  if (masked) {
    for (size_t k = 0; k < cells; ++k) {
      if (!mask[k].xFree) out[k].x = u[k].x;
      if (!mask[k].yFree) out[k].y = u[k].y;
    }
  }
  return out;
}

EdgeVector TensorOperatorGrid::preconditioner() const {
  EdgeVector diagonal(tensors.size());
  for (int32_t row = 0; row < n; ++row) {
    const int32_t above = (row + 1) % n;
    for (int32_t col = 0; col < n; ++col) {
      const int32_t right = (col + 1) % n;
      const size_t k = static_cast<size_t>(row) * n + col;
      // These means are the diagonal of apply. The neighbours are the cells above and to the right
      // because those cells reach back to edge k through their below and left indices.
      diagonal[k].x = 0.5 * (tensors[k].xx + tensors[static_cast<size_t>(above) * n + col].xx);
      diagonal[k].y = 0.5 * (tensors[k].yy + tensors[static_cast<size_t>(row) * n + right].yy);
      // Matches the identity row in apply. With the loss added by the solver, a constrained edge
      // solves to rhs / (1 + loss).
      if (!mask.empty() && !mask[k].xFree) diagonal[k].x = 1.0;
      if (!mask.empty() && !mask[k].yFree) diagonal[k].y = 1.0;
    }
  }
  return diagonal;
}

TensorSolveResult solveTensorConstitutive(const TensorOperatorGrid& grid, const EdgeVector& loss,
                                          const EdgeVector& rhs, double tolerance,
                                          int32_t maxIterations) {
  EdgeVector m = grid.preconditioner();
  if (loss.size() != m.size() || rhs.size() != m.size() || !std::isfinite(tolerance) ||
      tolerance <= 0.0 || maxIterations < 1) {
    throw std::runtime_error("Invalid tensor solve arguments");
  }
  for (size_t k = 0; k < m.size(); ++k) {
    const bool lossOk = std::isfinite(loss[k].x) && loss[k].x >= 0.0 &&
                        std::isfinite(loss[k].y) && loss[k].y >= 0.0;
    if (!lossOk || !std::isfinite(rhs[k].x) || !std::isfinite(rhs[k].y)) {
      throw std::runtime_error("Invalid tensor RHS or loss");
    }
    // Turns the diagonal of A into that of A + diag(loss); it stays positive because loss is
    // nonnegative.
    m[k].x += loss[k].x;
    m[k].y += loss[k].y;
  }

  TensorSolveResult result;
  result.solution.assign(m.size(), EdgeValue{});
  // The copies in z and p only give them their size; both are overwritten before use.
  EdgeVector r = rhs, z = rhs, p = rhs;
  const double bb = dot(rhs, rhs);
  // Finite entries can still overflow when squared and summed.
  if (!std::isfinite(bb)) throw std::runtime_error("Tensor RHS magnitude overflow");
  // A zero right-hand side has the zero solution, and the relative residual below would divide by
  // zero.
  if (bb == 0.0) return result;

  EdgeVector& x = result.solution;
  divide(r, m, z);
  p = z;
  double rz = dot(r, z);
  for (int32_t k = 0;; ++k) {
    const EdgeVector q = applyWithLoss(grid, loss, p);
    const double pq = dot(p, q);
    // Written to catch NaN too. The step length divides by pq, which is positive for a positive
    // definite system and a nonzero direction.
    if (!(pq > 0.0) || !std::isfinite(pq)) {
      throw std::runtime_error("Tensor solve lost positive definiteness");
    }
    const double alpha = rz / pq;
    for (size_t e = 0; e < x.size(); ++e) {
      x[e].x += alpha * p[e].x;
      x[e].y += alpha * p[e].y;
      r[e].x -= alpha * q[e].x;
      r[e].y -= alpha * q[e].y;
    }
    result.iterations = k + 1;
    result.residual = std::sqrt(dot(r, r) / bb);
    if (result.residual <= tolerance) {
      // The recurrence drifts from the true residual; only the true one may end the solve.
      EdgeVector t = applyWithLoss(grid, loss, x);
      for (size_t e = 0; e < t.size(); ++e) {
        t[e].x -= rhs[e].x;
        t[e].y -= rhs[e].y;
      }
      result.residual = std::sqrt(dot(t, t) / bb);
      // The true residual is allowed twice the tolerance: at 1e-8, a value of 1.5e-8 ends the
      // solve, while 3e-8 replaces the drifted r and the iteration goes on.
      if (result.residual <= 2.0 * tolerance) return result;
      for (size_t e = 0; e < t.size(); ++e) r[e] = {-t[e].x, -t[e].y};
    }
    divide(r, m, z);
    const double rzNext = dot(r, z);
    const double beta = rzNext / rz;
    for (size_t e = 0; e < p.size(); ++e) {
      p[e].x = z[e].x + beta * p[e].x;
      p[e].y = z[e].y + beta * p[e].y;
    }
    rz = rzNext;
    // Tested after convergence, so a solve that succeeds in its last permitted iteration still
    // returns.
    if (k + 1 >= maxIterations) {
      throw std::runtime_error("Tensor constitutive solve failed convergence");
    }
  }
}

}  // namespace pelk
