/*
 * Solves a linear system that couples neighbouring electric edges through off-diagonal tensors,
 * and overwrites the electric totals with the result. The old field must be captured before the
 * electric half runs, because the step then reads that half's totals as E*. A step builds the
 * right-hand side from the old field, the polarizations and the local states, iterates over three
 * rotating buffers, and last advances the polarizations and local states from both old and new
 * fields. Edges that are not free hold zero in the vectors the stencil reads, so the stencil needs
 * no mask.
 */
#include "solver/volume_cpu_tensor.hpp"

#include <algorithm>

#include "platform/worker_pool.hpp"
#include "solver/volume_formulas.hpp"

namespace pelk {
namespace {

// Grids below this many cells run on the calling thread: 31 x 31 x 31 = 29791 cells stay serial,
// while 32 x 32 x 32 = 32768 use the pool if there is one.
constexpr size_t kSerialCells = 32768;
constexpr size_t kRowGrain = 8;

using Cell = std::array<int32_t, 3>;

struct Lattice {
  Cell n{};
  // Per axis and coordinate, the linear offsets of the wrapped neighbours one cell down and up:
  // a wrapped neighbour across a closed face only reaches edges that are not free.
  std::array<std::vector<int64_t>, 3> down, up;

  explicit Lattice(const Cell& size) : n(size) {
    const int64_t stride[3] = {1, int64_t(n[0]), int64_t(n[0]) * int64_t(n[1])};
    for (int a = 0; a < 3; ++a)
      for (int32_t i = 0; i < n[a]; ++i) {
        // On an axis of 4 cells with stride 1, coordinate 0 steps down by +3 to the last cell, and
        // the others by -1.
        down[a].push_back(i == 0 ? (n[a] - 1) * stride[a] : -stride[a]);
        up[a].push_back(i == n[a] - 1 ? -(n[a] - 1) * stride[a] : stride[a]);
      }
  }
  size_t index(const Cell& q) const {
    return (size_t(q[2]) * size_t(n[1]) + size_t(q[1])) * size_t(n[0]) + size_t(q[0]);
  }
  Cell step(Cell q, int axis, int delta) const {
    // Adding n first keeps the remainder from going negative: with n = 4, coordinate 0 and delta
    // -1 give 3. This holds for deltas down to -n.
    q[axis] = (q[axis] + delta + n[axis]) % n[axis];
    return q;
  }
};

// The 1/8 corner stencil of the off-diagonal tensors `m` on the c edge of cell q (index i):
// every corner around the edge adds its tensor's row c times the corner's two other edges of
// `v`, which holds 0 on edges that are not free.
template <int c>
[[gnu::always_inline]] inline float stencilOf(const Lattice& L, const VolumeTexel* m,
                                              const VolumeVec3* v, const Cell& q, size_t i) {
  constexpr int a1 = (c + 1) % 3, a2 = (c + 2) % 3;
  const int64_t down1 = L.down[a1][size_t(q[a1])], down2 = L.down[a2][size_t(q[a2])];
  const int64_t up = L.up[c][size_t(q[c])];
  float sum = 0.0f;
  for (int s2 = 0; s2 < 2; ++s2)
    for (int s1 = 0; s1 < 2; ++s1) {
      const int64_t o1 = s1 ? down1 : 0, o2 = s2 ? down2 : 0;
      // The four cells sharing the edge are q and its neighbours one down along a1, a2 or both. A
      // symmetric tensor's three off-diagonals are packed xy, xz, yz, so the pair (c, a) sits at c
      // + a - 1: for c = 2, x is at 1 and y at 2.
      const VolumeTexel& t = m[size_t(int64_t(i) + o1 + o2)];
      const float m1 = t[size_t(c + a1 - 1)], m2 = t[size_t(c + a2 - 1)];
      for (int bc = 0; bc < 2; ++bc) {
        const int64_t ob = bc ? up : 0;
        // An a1 edge leaves the c edge's end node forwards or backwards along a1, so its cell
        // depends on s1 and bc but not on s2; the a2 edge likewise ignores s1.
        const float v1 = v[size_t(int64_t(i) + o1 + ob)][size_t(a1)];
        const float v2 = v[size_t(int64_t(i) + o2 + ob)][size_t(a2)];
        sum = sum + 0.125f * (m1 * v1 + m2 * v2);
      }
    }
  return sum;
}

inline float stencil(const Lattice& L, const VolumeTexel* m, const VolumeVec3* v, const Cell& q,
                     size_t i, int c) {
  return c == 0 ? stencilOf<0>(L, m, v, q, i)
                : c == 1 ? stencilOf<1>(L, m, v, q, i) : stencilOf<2>(L, m, v, q, i);
}

// fn(slot) for every local slot whose corner touches the c edge of cell q.
template <typename Fn>
void touchingSlots(const VolumeTensorPlan& p, const Lattice& L, const Cell& q, int c, Fn&& fn) {
  const int a1 = (c + 1) % 3, a2 = (c + 2) % 3;
  for (int s2 = 0; s2 < 2; ++s2)
    for (int s1 = 0; s1 < 2; ++s1) {
      const auto [first, terms] = p.localCells[L.index(L.step(L.step(q, a1, -s1), a2, -s2))];
      for (int bc = 0; bc < 2; ++bc) {
        // A cell lowered along a1 has the edge on its high a1 side, hence the set bit. Slots run
        // corner by corner: for c = 0, s1 = 1, s2 = 0, bc = 1 the corner is 3, and with two terms
        // its slots are first + 6 and first + 7.
        const uint32_t corner = uint32_t(bc << c | s1 << a1 | s2 << a2);
        for (uint32_t j = 0; j < terms; ++j) fn(first + corner * terms + j);
      }
    }
}

// The cells of the x, y and z edges of a cell's corner.
std::array<size_t, 3> cornerEdges(const Lattice& L, const VolumeLocalSlot& s) {
  const Cell q{s.cellAndCorner[0], s.cellAndCorner[1], s.cellAndCorner[2]};
  const int corner = s.cellAndCorner[3];
  std::array<size_t, 3> e{};
  for (int c = 0; c < 3; ++c) {
    Cell at = q;
    // The corner's bit along the edge's own axis is skipped, since both ends belong to the same
    // edge. Corner 3 (x and y bits) takes the x edge one cell up in y, the y edge one up in x, and
    // the z edge one up in both.
    for (int a = 0; a < 3; ++a)
      if (a != c) at = L.step(at, a, (corner >> a) & 1);
    e[size_t(c)] = L.index(at);
  }
  return e;
}

// Rows may run concurrently, so fn may write only values of its own cell i and must not read
// neighbours from an array that the same pass writes.
template <typename Fn>
void forRows(const Lattice& L, WorkerPool* pool, Fn&& fn) {
  const size_t rows = size_t(L.n[1]) * size_t(L.n[2]);
  auto run = [&](size_t begin, size_t end) {
    for (size_t r = begin; r < end; ++r) {
      Cell q{0, int32_t(r % size_t(L.n[1])), int32_t(r / size_t(L.n[1]))};
      for (q[0] = 0; q[0] < L.n[0]; ++q[0]) fn(q, L.index(q));
    }
  };
  if (pool)
    pool->parallelFor(rows, kRowGrain, run);
  else
    run(0, rows);
}

bool isFree(const VolumeTensorPlan& p, size_t i, int c) { return (p.freeEdges[i] >> c) & 1u; }

}  // namespace

VolumeCpuTensor makeVolumeCpuTensor(const VolumeGrid& grid) {
  VolumeCpuTensor t;
  t.plan = planVolumeTensorSolve(grid);
  if (!t.plan.active) return t;
  const size_t n = grid.cells.size();
  t.previous.resize(n);
  t.rhs.resize(n);
  t.diagonal.resize(n);
  for (auto& x : t.iterates) x.resize(n);
  clearVolumeCpuTensor(t);
  return t;
}

// The cached diagonal survives a clear, as it depends on the materials and time step and not on
// the field.
void clearVolumeCpuTensor(VolumeCpuTensor& t) {
  if (!t.plan.active) return;
  const size_t n = t.previous.size();
  for (uint32_t k = 0; k < t.plan.poles; ++k) t.polarization[k].assign(n, {0.0f, 0.0f, 0.0f});
  t.localState.assign(t.plan.localSlots.size(), {0.0f, 0.0f, 0.0f, 0.0f});
  t.localScratch.assign(t.plan.localSlots.size(), {0.0f, 0.0f, 0.0f, 0.0f});
}

void captureVolumeCpuTensor(VolumeCpuTensor& t, const std::array<const float*, 3>& electric) {
  if (!t.plan.active) return;
  // The zeros matter: the stencil later reads these values at neighbouring edges without checking
  // whether they are free.
  for (size_t i = 0; i < t.previous.size(); ++i)
    for (size_t c = 0; c < 3; ++c) t.previous[i][c] = isFree(t.plan, i, int(c)) ? electric[c][i] : 0.0f;
}

// The grid must be the one the tensor was made from, since the arrays are indexed by its cells and
// the diagonal is computed once.
void stepVolumeCpuTensor(VolumeCpuTensor& t, const VolumeGrid& grid,
                         const std::array<float*, 3>& total, const std::array<float*, 3>& partA,
                         const std::array<float*, 3>& partB, WorkerPool* pool) {
  const VolumeTensorPlan& p = t.plan;
  if (!p.active) return;
  const Lattice L(p.size);
  if (grid.cells.size() < kSerialCells) pool = nullptr;
  const float dt = p.dt;
  std::array<float, kMaxVolumePoles> kappa{};
  for (uint32_t k = 0; k < p.poles; ++k) kappa[k] = debyeKappa(p.tau[k], dt);
  const std::vector<VolumeTexel>& rhsOff = p.rhsOffDiagonal.empty() ? p.offDiagonal : p.rhsOffDiagonal;
  const bool local = !p.localSlots.empty();

  // Uses the local states as the previous step left them, so it must precede the loop at the end
  // that advances them.
  if (local)
    for (size_t s = 0; s < p.localSlots.size(); ++s) {
      const VolumeLocalSlot& slot = p.localSlots[s];
      const std::array<size_t, 3> e = cornerEdges(L, slot);
      for (int c = 0; c < 3; ++c) {
        const float v = isFree(p, e[size_t(c)], c) ? t.previous[e[size_t(c)]][size_t(c)] : 0.0f;
        t.localScratch[s][size_t(c)] =
            slot.diagonal[3] * t.localState[s][size_t(c)] - slot.diagonal[size_t(c)] * v;
      }
    }

  if (!t.diagonalReady) {
    forRows(L, pool, [&](const Cell& q, size_t i) {
      const VolumeCellMaterial& m = grid.cells[i];
      for (int c = 0; c < 3; ++c) {
        if (!isFree(p, i, c)) {
          t.diagonal[i][size_t(c)] = 0.0f;
          continue;
        }
        float d = debyeWeight(m.epsilon[size_t(c)], m.sigma[size_t(c)], dt);
        for (uint32_t k = 0; k < p.poles; ++k) d = d + debyeBeta(m.debye[k][size_t(c)], p.tau[k], dt);
        if (local)
          touchingSlots(p, L, q, c, [&](uint32_t s) {
            d = d + 0.125f * p.localSlots[s].diagonal[size_t(c)];
          });
        t.diagonal[i][size_t(c)] = d;
      }
    });
    t.diagonalReady = true;
  }

  forRows(L, pool, [&](const Cell& q, size_t i) {
    const VolumeCellMaterial& m = grid.cells[i];
    for (int c = 0; c < 3; ++c) {
      if (!isFree(p, i, c)) {
        t.rhs[i][size_t(c)] = 0.0f;
        continue;
      }
      const float w = debyeWeight(m.epsilon[size_t(c)], m.sigma[size_t(c)], dt);
      const float e0 = t.previous[i][size_t(c)];
      // Here the totals still hold E*, weighted by the same w that enters the diagonal, while the
      // stencil acts on the old field E(n).
      float b = w * total[size_t(c)][i] + stencil(L, rhsOff.data(), t.previous.data(), q, i, c);
      for (uint32_t k = 0; k < p.poles; ++k)
        b = b + ((1.0f - kappa[k]) * t.polarization[k][i][size_t(c)] -
                 debyeBeta(m.debye[k][size_t(c)], p.tau[k], dt) * e0);
      if (local)
        touchingSlots(p, L, q, c, [&](uint32_t s) { b = b + 0.125f * t.localScratch[s][size_t(c)]; });
      t.rhs[i][size_t(c)] = b;
    }
  });

  // Starting from zero makes the result independent of the last step's iterates. It also cancels
  // the beta term in the first pass, where x and prev are equal.
  for (auto& x : t.iterates) std::fill(x.begin(), x.end(), VolumeVec3{0.0f, 0.0f, 0.0f});
  std::array<std::vector<VolumeVec3>*, 3> rot{&t.iterates[0], &t.iterates[1], &t.iterates[2]};
  for (const auto& [alpha, beta] : p.coefficients) {
    const std::vector<VolumeVec3>& x = *rot[0];
    const std::vector<VolumeVec3>& prev = *rot[1];
    std::vector<VolumeVec3>& next = *rot[2];
    forRows(L, pool, [&](const Cell& q, size_t i) {
      for (int c = 0; c < 3; ++c) {
        if (!isFree(p, i, c)) {
          next[i][size_t(c)] = 0.0f;
          continue;
        }
        const float xe = x[i][size_t(c)], d = t.diagonal[i][size_t(c)];
        // The residual uses the system's own off-diagonals, which may differ from those of the
        // right-hand side. Dividing by d is reached only on free edges; the others have a zero
        // diagonal.
        const float r = t.rhs[i][size_t(c)] - d * xe - stencil(L, p.offDiagonal.data(), x.data(), q, i, c);
        next[i][size_t(c)] = xe + alpha * r / d + beta * (xe - prev[i][size_t(c)]);
      }
    });
    // The new iterate becomes x, x becomes prev, and the old prev is overwritten next: buffers 0,
    // 1, 2 become 2, 0, 1, then 1, 2, 0. The number of passes is the number of coefficients, with
    // no convergence test.
    rot = {rot[2], rot[0], rot[1]};
  }
  const std::vector<VolumeVec3>& solution = *rot[0];

  forRows(L, pool, [&](const Cell&, size_t i) {
    const VolumeCellMaterial& m = grid.cells[i];
    for (size_t c = 0; c < 3; ++c) {
      const float e = solution[i][c];
      const float e0 = t.previous[i][c];
      const bool free = isFree(p, i, int(c));
      for (uint32_t k = 0; k < p.poles; ++k) {
        float& pk = t.polarization[k][i][c];
        pk = free ? debyePolarization(kappa[k], pk, debyeBeta(m.debye[k][c], p.tau[k], dt), e0, e)
                  : 0.0f;
      }
      // The right-hand side is spent: it keeps E(n+1) + E(n) for the full-tensor poles.
      t.rhs[i][c] = e + e0;
      total[c][i] = e;
      partA[c][i] = e;
      partB[c][i] = 0.0f;
    }
  });

  // A separate pass, because the stencil reads E(n+1) + E(n) at neighbouring cells and those sums
  // must all be written first. Beta is taken at unit strength, as the pole's tensor supplies the
  // magnitudes.
  for (uint32_t k = 0; k < p.poles; ++k) {
    if (((p.tensorPoles >> k) & 1u) == 0) continue;
    const float beta = debyeBeta(1.0f, p.tau[k], dt);
    forRows(L, pool, [&](const Cell& q, size_t i) {
      for (int c = 0; c < 3; ++c)
        if (isFree(p, i, c))
          t.polarization[k][i][size_t(c)] =
              t.polarization[k][i][size_t(c)] + beta * stencil(L, p.poleTensors[k].data(), t.rhs.data(), q, i, c);
    });
  }

  for (size_t s = 0; s < p.localSlots.size(); ++s) {
    const VolumeLocalSlot& slot = p.localSlots[s];
    const std::array<size_t, 3> e = cornerEdges(L, slot);
    VolumeVec3 sum{};
    for (int c = 0; c < 3; ++c)
      sum[size_t(c)] = isFree(p, e[size_t(c)], c)
                           ? solution[e[size_t(c)]][size_t(c)] + t.previous[e[size_t(c)]][size_t(c)]
                           : 0.0f;
    const VolumeTexel& d = slot.diagonal;
    const VolumeTexel& o = slot.offDiagonal;
    // A symmetric matrix with diagonal d and off-diagonals o times the field sum: a sum of (1, 0,
    // 0) drives (d[0], o[0], o[1]).
    const VolumeVec3 driven{d[0] * sum[0] + o[0] * sum[1] + o[1] * sum[2],
                            o[0] * sum[0] + d[1] * sum[1] + o[2] * sum[2],
                            o[1] * sum[0] + o[2] * sum[1] + d[2] * sum[2]};
    for (int c = 0; c < 3; ++c) {
      float& q = t.localState[s][size_t(c)];
      // The fourth off-diagonal entry is the factor that carries the old state over; the fourth
      // diagonal entry instead scales that state in the right-hand side.
      q = isFree(p, e[size_t(c)], c) ? o[3] * q + driven[size_t(c)] : 0.0f;
    }
  }
}

}  // namespace pelk
