/*
 * Finds the edge field whose operator product plus diagonal loss equals the forcing, by conjugate
 * gradients with the inverse diagonal as preconditioner. The operator product and the per-entry
 * updates may run on the pool, while the dot products are sums in index order, so the iterates do
 * not depend on the thread count. A cheaply updated residual steers the loop, and a nonzero
 * forcing gets its solution back only after the residual has been computed afresh from it.
 */
#include <cmath>
#include <functional>
#include <stdexcept>

#include "platform/worker_pool.hpp"
#include "volume/tensor_operator_3d.hpp"

namespace pelk {
namespace {

constexpr uint32_t kMaxSolveIterations = 4096;
constexpr size_t kEntryGrain = 32768;

// fn(i) for every entry; entries are independent, so the pool changes no result.
void forEachEntry(WorkerPool* pool, size_t count, const std::function<void(size_t, size_t)>& fn) {
  if (pool)
    pool->parallelFor(count, kEntryGrain, fn);
  else
    fn(0, count);
}

// Divides without a check, so d must be nonzero on each edge; the solve passes the operator's
// diagonal plus the loss.
void precondition(WorkerPool* pool, const EdgeField3D& r, const EdgeField3D& d, EdgeField3D& z) {
  forEachEntry(pool, r.size(), [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i)
      for (int k = 0; k < 3; ++k) z[i][k] = r[i][k] / d[i][k];
  });
}

}  // namespace

TensorSolveResult3D solveTensorConstitutive3D(const TensorOperator3D& op, const EdgeField3D& loss,
                                              const EdgeField3D& forcing, double tolerance,
                                              uint32_t maxIterations, WorkerPool* pool) {
  EdgeField3D d = op.edgeDiagonal;
  if (loss.size() != d.size() || forcing.size() != d.size() || !std::isfinite(tolerance) ||
      !(tolerance > 0.0 && tolerance < 1.0) || maxIterations < 1 ||
      maxIterations > kMaxSolveIterations)
    throw std::invalid_argument("Invalid volume tensor solve arguments");
  for (size_t i = 0; i < d.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(forcing[i][k]) || !std::isfinite(loss[i][k]) || loss[i][k] < 0.0)
        throw std::invalid_argument("Invalid tensor forcing or diagonal loss");
      d[i][k] += loss[i][k];
    }
  TensorSolveResult3D result;
  result.solution.assign(forcing.size(), {0.0, 0.0, 0.0});
  const double bb = dotEdgeFields(forcing, forcing);
  if (!std::isfinite(bb)) throw std::invalid_argument("Tensor forcing overflow");
  // Zero forcing has the zero solution, returned after 0 iterations; going on would divide by bb.
  if (bb == 0.0) return result;

  const size_t n = forcing.size();
  EdgeField3D& x = result.solution;
  EdgeField3D r = forcing, z(n), p(n), q(n);
  precondition(pool, r, d, z);
  p = z;
  double rho = dotEdgeFields(r, z);
  const LossyTensorOperator3D lossy{op, loss};
  for (uint32_t it = 0;;) {
    op.applyInto(p, q, pool);
    forEachEntry(pool, n, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i)
        for (int k = 0; k < 3; ++k) q[i][k] += loss[i][k] * p[i][k];
    });
    const double pq = dotEdgeFields(p, q);
    // pq is p times the matrix times p, positive for a nonzero p while the matrix is positive
    // definite. The negated comparison also catches NaN, and alpha needs the nonzero divisor.
    if (!(pq > 0.0) || !std::isfinite(pq))
      throw std::runtime_error("3D tensor solve lost definiteness");
    const double alpha = rho / pq;
    forEachEntry(pool, n, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i)
        for (int k = 0; k < 3; ++k) {
          x[i][k] += alpha * p[i][k];
          r[i][k] -= alpha * q[i][k];
        }
    });
    result.iterations = int32_t(it + 1);
    result.relativeResidual = std::sqrt(dotEdgeFields(r, r) / bb);
    double rhoNext = 0.0;
    if (result.relativeResidual <= tolerance) {
      // The recursive residual drifts from the true one; trust only the true one.
      EdgeField3D t = lossy.apply(x, pool);
      for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) t[i][k] -= forcing[i][k];
      result.relativeResidual = std::sqrt(dotEdgeFields(t, t) / bb);
      // A tolerance of 1e-6 accepts a true residual up to 2e-6, which leaves room for rounding
      // drift.
      if (result.relativeResidual <= 2.0 * tolerance) return result;
      // t holds the matrix times x minus the forcing, so the true residual is -t. The search
      // restarts from it with p = z, since the old directions belong to the drifted residual.
      for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) r[i][k] = -t[i][k];
      precondition(pool, r, d, z);
      p = z;
      rhoNext = dotEdgeFields(r, z);
    } else {
      precondition(pool, r, d, z);
      rhoNext = dotEdgeFields(r, z);
      // rho must still be the value from before this step here, which is why it is overwritten
      // only at the end of the loop.
      const double beta = rhoNext / rho;
      forEachEntry(pool, n, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
          for (int k = 0; k < 3; ++k) p[i][k] = beta * p[i][k] + z[i][k];
      });
    }
    if (++it >= maxIterations)
      throw std::runtime_error("3D tensor constitutive solve did not converge");
    rho = rhoNext;
  }
}

}  // namespace pelk
