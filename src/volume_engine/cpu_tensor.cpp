// The CPU engine's tensor solve: set-up (the plan's lists per component, the per-edge weights and
// drives, the diagonal) and step (right-hand side, Chebyshev passes, polarizations). Each row of
// each component runs as loops along x whose neighbours lie at fixed offsets; along a periodic x
// the first and last cells of the row, whose neighbours wrap, take the same loops one at a time.
#include "volume_engine/cpu_tensor.hpp"

#include <algorithm>

#include "platform/worker_pool.hpp"
#include "profiling/profile_counters.hpp"
#include "volume_engine/cpu_tensor_sweep.hpp"
#include "volume_engine/volume_formulas.hpp"

namespace pelk {
namespace {

constexpr size_t kSerialCells = 32768;
constexpr size_t kRowGrain = 8;
// What a Chebyshev pass reads and writes per cell: both iterates, the right-hand side, the
// diagonal, the off-diagonals and the free flags.
constexpr size_t kPassBytesPerCell = 3 * (5 * sizeof(float) + 1);

// The stencil's neighbours of a c edge: down along (c + 1) mod 3 and (c + 2) mod 3, up along c.
struct Offsets {
  int64_t down1 = 0;
  int64_t down2 = 0;
  int64_t up = 0;
};

Offsets offsetsAt(const VolumeCpuLattice& L, int c, const VolumeCell& q) {
  const int a1 = (c + 1) % 3, a2 = (c + 2) % 3;
  return {L.down[size_t(a1)][size_t(q[size_t(a1)])], L.down[size_t(a2)][size_t(q[size_t(a2)])],
          L.up[size_t(c)][size_t(q[size_t(c)])]};
}

// The 1/8 corner stencil of the off-diagonal tensors on a c edge: every corner around the edge
// adds its tensor's row c (entries m1, m2) times the corner's two other edges of v (v1 the
// (c + 1) mod 3 component, v2 the (c + 2) mod 3 one), which hold 0 on edges that are not free.
[[gnu::always_inline]] inline float stencilAt(const float* __restrict m1,
                                              const float* __restrict m2,
                                              const float* __restrict v1,
                                              const float* __restrict v2, int64_t i,
                                              const Offsets& o) {
  float sum = 0.0f;
  for (int s2 = 0; s2 < 2; ++s2)
    for (int s1 = 0; s1 < 2; ++s1) {
      const int64_t o1 = s1 ? o.down1 : 0, o2 = s2 ? o.down2 : 0;
      const float a = m1[i + o1 + o2], b = m2[i + o1 + o2];
      for (int bc = 0; bc < 2; ++bc) {
        const int64_t ob = bc ? o.up : 0;
        sum = sum + 0.125f * (a * v1[i + o1 + ob] + b * v2[i + o2 + ob]);
      }
    }
  return sum;
}

// The arrays of one stencil: the tensor entries of row c and the two other components of v.
struct Stencil {
  const float* m1 = nullptr;
  const float* m2 = nullptr;
  const float* v1 = nullptr;
  const float* v2 = nullptr;
};

Stencil stencilOf(const VolumeEdgeValues& tensors, const VolumeEdgeValues& v, int c) {
  const int a1 = (c + 1) % 3, a2 = (c + 2) % 3;
  return {tensors[size_t(c + a1 - 1)].data(), tensors[size_t(c + a2 - 1)].data(),
          v[size_t(a1)].data(), v[size_t(a2)].data()};
}

// Which iterates a Chebyshev pass reads: the first pass none (both are zero), the second the
// current one (the previous is zero), every later pass both.
enum class Reads { none, current, both };

// The kernels take every array and offset of their stencil as a parameter of its own: a record
// passed by value keeps the compiler from vectorising them. `older` holds the previous iterate
// and receives the next one: a cell's previous value is read only by the cell itself.
template <Reads kReads>
[[gnu::target_clones("avx512f", "avx2", "default"), gnu::noinline]] void chebyshevCells(
    float* __restrict older, const float* __restrict x, const float* __restrict rhs,
    const float* __restrict d, const uint8_t* __restrict free, const float* __restrict m1,
    const float* __restrict m2, const float* __restrict v1, const float* __restrict v2,
    int64_t down1, int64_t down2, int64_t up, float alpha, float beta, int64_t i0, int64_t i1) {
  const Offsets o{down1, down2, up};
  for (int64_t i = i0; i < i1; ++i) {
    float value = 0.0f;
    if constexpr (kReads == Reads::none) {
      // The residual of the zero iterate is the right-hand side.
      value = alpha * rhs[i] / d[i];
    } else {
      const float xe = x[i], de = d[i];
      const float r = rhs[i] - de * xe - stencilAt(m1, m2, v1, v2, i, o);
      const float last = kReads == Reads::both ? older[i] : 0.0f;
      value = xe + alpha * r / de + beta * (xe - last);
    }
    older[i] = free[i] ? value : 0.0f;
  }
}

[[gnu::target_clones("avx512f", "avx2", "default"), gnu::noinline]] void rhsCells(
    float* __restrict rhs, const float* __restrict weight, const float* __restrict total,
    const float* __restrict m1, const float* __restrict m2,
    const float* __restrict v1, const float* __restrict v2, int64_t down1, int64_t down2,
    int64_t up, int64_t i0, int64_t i1) {
  const Offsets o{down1, down2, up};
  for (int64_t i = i0; i < i1; ++i)
    rhs[i] = weight[i] * total[i] + stencilAt(m1, m2, v1, v2, i, o);
}

[[gnu::target_clones("avx512f", "avx2", "default"), gnu::noinline]] void addPoleCurrents(
    float* __restrict rhs, const float* __restrict polarization, const float* __restrict drive,
    const float* __restrict e0, float release, int64_t i0, int64_t i1) {
  for (int64_t i = i0; i < i1; ++i)
    rhs[i] = rhs[i] + (release * polarization[i] - drive[i] * e0[i]);
}

[[gnu::target_clones("avx512f", "avx2", "default"), gnu::noinline]] void keepFree(
    float* __restrict values, const uint8_t* __restrict free, int64_t i0, int64_t i1) {
  for (int64_t i = i0; i < i1; ++i) values[i] = free[i] ? values[i] : 0.0f;
}

[[gnu::target_clones("avx512f", "avx2", "default"), gnu::noinline]] void copyFree(
    float* __restrict out, const float* __restrict values, const uint8_t* __restrict free,
    int64_t i0, int64_t i1) {
  for (int64_t i = i0; i < i1; ++i) out[i] = free[i] ? values[i] : 0.0f;
}

[[gnu::target_clones("avx512f", "avx2", "default"), gnu::noinline]] void advancePolarization(
    float* __restrict polarization, const float* __restrict drive, const float* __restrict e0,
    const float* __restrict e, const uint8_t* __restrict free, float kappa, int64_t i0,
    int64_t i1) {
  for (int64_t i = i0; i < i1; ++i) {
    const float p = debyePolarization(kappa, polarization[i], drive[i], e0[i], e[i]);
    polarization[i] = free[i] ? p : 0.0f;
  }
}

[[gnu::target_clones("avx512f", "avx2", "default"), gnu::noinline]] void storeSolution(
    float* __restrict rhs, float* __restrict total, float* __restrict partA,
    float* __restrict partB, const float* __restrict e, const float* __restrict e0, int64_t i0,
    int64_t i1) {
  for (int64_t i = i0; i < i1; ++i) {
    // The right-hand side is spent: it keeps E(n+1) + E(n) for the full-tensor poles.
    rhs[i] = e[i] + e0[i];
    total[i] = e[i];
    partA[i] = e[i];
    partB[i] = 0.0f;
  }
}

[[gnu::target_clones("avx512f", "avx2", "default"), gnu::noinline]] void addTensorPole(
    float* __restrict polarization, const uint8_t* __restrict free, const float* __restrict m1,
    const float* __restrict m2, const float* __restrict v1, const float* __restrict v2,
    int64_t down1, int64_t down2, int64_t up, float beta, int64_t i0, int64_t i1) {
  const Offsets o{down1, down2, up};
  for (int64_t i = i0; i < i1; ++i) {
    const float p = polarization[i] + beta * stencilAt(m1, m2, v1, v2, i, o);
    polarization[i] = free[i] ? p : polarization[i];
  }
}

// fn(first, end) over the cells of each row, on the pool.
template <typename Fn>
void forRows(const VolumeCpuLattice& L, WorkerPool* pool, Fn&& fn) {
  const size_t rows = size_t(L.n[1]) * size_t(L.n[2]), nx = size_t(L.n[0]);
  ProfileShare share;
  beginProfileShare(share);
  auto run = [&](size_t begin, size_t end) {
    ProfileTask counting(share);
    for (size_t r = begin; r < end; ++r) fn(r, int64_t(r * nx), int64_t((r + 1) * nx));
  };
  if (pool)
    pool->parallelFor(rows, kRowGrain, run);
  else
    run(0, rows);
  addProfileShare(share);
}

// fn(first, end, offsets) over the pieces of row r of component c. Along a closed x axis the
// edges whose neighbours wrap (the first and last cells of the row) are never solved for, so the
// whole row takes the offsets of its inner cells; along a periodic one the first cell, the cells
// between and the last cell are pieces of their own.
template <typename Fn>
[[gnu::always_inline]] inline void forStencilPieces(const VolumeCpuLattice& L, bool periodicX,
                                                    int c, size_t r, int64_t first, Fn&& fn) {
  const int32_t nx = L.n[0];
  const VolumeCell q{0, int32_t(r % size_t(L.n[1])), int32_t(r / size_t(L.n[1]))};
  if (!periodicX && nx > 2) {
    fn(first, first + nx, offsetsAt(L, c, {1, q[1], q[2]}));
    return;
  }
  fn(first, first + 1, offsetsAt(L, c, q));
  if (nx > 2) fn(first + 1, first + nx - 1, offsetsAt(L, c, {1, q[1], q[2]}));
  if (nx > 1) fn(first + nx - 1, first + nx, offsetsAt(L, c, {nx - 1, q[1], q[2]}));
}

VolumeEdgeValues edgeValues(size_t cells) {
  return {zeroVolumeFloats(cells), zeroVolumeFloats(cells), zeroVolumeFloats(cells)};
}

// The off-diagonal entries of the plan's texels, per entry.
VolumeEdgeValues texelEntries(std::vector<VolumeTexel>& texels) {
  VolumeEdgeValues out = edgeValues(texels.size());
  for (size_t e = 0; e < 3; ++e)
    for (size_t i = 0; i < texels.size(); ++i) out[e][i] = texels[i][e];
  std::vector<VolumeTexel>().swap(texels);
  return out;
}

}  // namespace

VolumeCpuTensor makeVolumeCpuTensor(const VolumeGrid& grid) {
  VolumeCpuTensor t;
  t.plan = planVolumeTensorSolve(grid);
  VolumeTensorPlan& p = t.plan;
  if (!p.active) return t;
  const size_t n = grid.cells.size();
  const float dt = p.dt;
  for (size_t c = 0; c < 3; ++c) {
    t.free[c].resize(n);
    for (size_t i = 0; i < n; ++i) t.free[c][i] = uint8_t((p.freeEdges[i] >> c) & 1u);
  }
  std::vector<uint8_t>().swap(p.freeEdges);
  t.offDiagonal = texelEntries(p.offDiagonal);
  if (!p.rhsOffDiagonal.empty()) t.rhsOffDiagonal = texelEntries(p.rhsOffDiagonal);
  for (uint32_t k = 0; k < p.poles; ++k)
    if (!p.poleTensors[k].empty()) t.poleTensors[k] = texelEntries(p.poleTensors[k]);
  t.weight = edgeValues(n);
  for (uint32_t k = 0; k < p.poles; ++k) t.drive[k] = edgeValues(n);
  t.diagonal = edgeValues(n);
  for (size_t i = 0; i < n; ++i) {
    const VolumeCellMaterial& m = grid.cells[i];
    for (size_t c = 0; c < 3; ++c) {
      t.weight[c][i] = debyeWeight(m.epsilon[c], m.sigma[c], dt);
      float d = t.weight[c][i];
      for (uint32_t k = 0; k < p.poles; ++k) {
        t.drive[k][c][i] = debyeBeta(m.debye[k][c], p.tau[k], dt);
        d = d + t.drive[k][c][i];
      }
      t.diagonal[c][i] = t.free[c][i] ? d : 0.0f;
    }
  }
  const VolumeCpuLattice L(p.size);
  t.local = makeVolumeCpuLocalPoles(p, L, t.free);
  addLocalPoleDiagonal(p, L, t.local, t.diagonal);
  t.previous = edgeValues(n);
  t.rhs = edgeValues(n);
  for (auto& x : t.iterates) x = edgeValues(n);
  clearVolumeCpuTensor(t);
  return t;
}

void clearVolumeCpuTensor(VolumeCpuTensor& t) {
  if (!t.plan.active) return;
  const size_t n = t.previous[0].size();
  for (uint32_t k = 0; k < t.plan.poles; ++k) t.polarization[k] = edgeValues(n);
  clearVolumeCpuLocalPoles(t.local);
}

void captureVolumeCpuTensor(VolumeCpuTensor& t, const std::array<const float*, 3>& electric,
                            WorkerPool* pool) {
  if (!t.plan.active) return;
  const VolumeCpuLattice L(t.plan.size);
  if (t.previous[0].size() < kSerialCells) pool = nullptr;
  forRows(L, pool, [&](size_t, int64_t first, int64_t end) {
    for (size_t c = 0; c < 3; ++c)
      copyFree(t.previous[c].data(), electric[c], t.free[c].data(), first, end);
  });
}

void stepVolumeCpuTensor(VolumeCpuTensor& t, const std::array<float*, 3>& total,
                         const std::array<float*, 3>& partA, const std::array<float*, 3>& partB,
                         WorkerPool* pool) {
  const VolumeTensorPlan& p = t.plan;
  if (!p.active) return;
  const VolumeCpuLattice L(p.size);
  if (t.previous[0].size() < kSerialCells) pool = nullptr;
  const float dt = p.dt;
  std::array<float, kMaxVolumePoles> kappa{};
  for (uint32_t k = 0; k < p.poles; ++k) kappa[k] = debyeKappa(p.tau[k], dt);
  const VolumeEdgeValues& rhsOff = t.rhsOffDiagonal[0].empty() ? t.offDiagonal : t.rhsOffDiagonal;
  const bool local = !p.localSlots.empty();
  const bool periodicX = (p.periodicAxes & 1u) != 0;
  const size_t passes = p.coefficients.size();

  if (local) {
    ProfileScope scope(kProfileVolumeLocalPoles);
    driveLocalPoles(p, L, t.free, t.previous, t.local);
  }

  auto rhsRow = [&](int c, size_t r, int64_t first, int64_t end) {
    const Stencil s = stencilOf(rhsOff, t.previous, c);
    forStencilPieces(L, periodicX, c, r, first, [&](int64_t i0, int64_t i1, const Offsets& o) {
      rhsCells(t.rhs[c].data(), t.weight[c].data(), total[c], s.m1, s.m2, s.v1, s.v2, o.down1,
               o.down2, o.up, i0, i1);
    });
    for (uint32_t k = 0; k < p.poles; ++k)
      addPoleCurrents(t.rhs[c].data(), t.polarization[k][c].data(), t.drive[k][c].data(),
                      t.previous[c].data(), 1.0f - kappa[k], first, end);
    keepFree(t.rhs[c].data(), t.free[c].data(), first, end);
  };
  // Pass `pass` on row r of component c: it reads iterate pass - 1 and overwrites iterate
  // pass - 2 with the next. The last pass stores the solution on the row as well: E(n+1) into
  // the field, the poles' polarization, and E(n+1) + E(n) into the spent right-hand side for
  // the full-tensor poles.
  auto passRow = [&](size_t pass, int c, size_t r, int64_t first, int64_t end) {
    const auto [alpha, beta] = p.coefficients[pass];
    const VolumeEdgeValues& x = t.iterates[(pass + 1) % 2];
    float* older = t.iterates[pass % 2][c].data();
    const Stencil s = stencilOf(t.offDiagonal, x, c);
    auto run = [&]<Reads kReads>() {
      forStencilPieces(L, periodicX, c, r, first, [&](int64_t i0, int64_t i1, const Offsets& o) {
        chebyshevCells<kReads>(older, x[c].data(), t.rhs[c].data(), t.diagonal[c].data(),
                               t.free[c].data(), s.m1, s.m2, s.v1, s.v2, o.down1, o.down2, o.up,
                               alpha, beta, i0, i1);
      });
    };
    if (pass == 0)
      run.template operator()<Reads::none>();
    else if (pass == 1)
      run.template operator()<Reads::current>();
    else
      run.template operator()<Reads::both>();
    if (pass + 1 < passes) return;
    for (uint32_t k = 0; k < p.poles; ++k)
      advancePolarization(t.polarization[k][c].data(), t.drive[k][c].data(),
                          t.previous[c].data(), older, t.free[c].data(), kappa[k], first, end);
    storeSolution(t.rhs[c].data(), total[c], partA[c], partB[c], older, t.previous[c].data(),
                  first, end);
  };

  // The first pass needs only the right-hand side of its own cells: it follows it row by row,
  // in the sweep of the passes, unless the local poles still add to the right-hand side.
  if (local) {
    forRows(L, pool, [&](size_t r, int64_t first, int64_t end) {
      for (int c = 0; c < 3; ++c) rhsRow(c, r, first, end);
    });
    ProfileScope scope(kProfileVolumeLocalPoles);
    addLocalPoleCurrent(p, L, t.local, t.rhs);
  }
  const size_t nx = size_t(L.n[0]), ny = size_t(L.n[1]);
  sweepTensorPasses(L.n, p.periodicAxes, pool, 0, passes, nx * ny * kPassBytesPerCell,
                    [&](size_t pass, int32_t k, int32_t j0, int32_t j1) {
                      for (size_t r = size_t(k) * ny + size_t(j0); r < size_t(k) * ny + size_t(j1);
                           ++r) {
                        const int64_t first = int64_t(r * nx), end = first + int64_t(nx);
                        for (int c = 0; c < 3; ++c) {
                          if (pass == 0 && !local) rhsRow(c, r, first, end);
                          passRow(pass, c, r, first, end);
                        }
                      }
                    });
  const VolumeEdgeValues& solution = t.iterates[(passes + 1) % 2];

  for (uint32_t k = 0; k < p.poles; ++k) {
    if (((p.tensorPoles >> k) & 1u) == 0) continue;
    const float beta = debyeBeta(1.0f, p.tau[k], dt);
    forRows(L, pool, [&](size_t r, int64_t first, int64_t) {
      for (int c = 0; c < 3; ++c) {
        const Stencil s = stencilOf(t.poleTensors[k], t.rhs, c);
        forStencilPieces(L, periodicX, c, r, first, [&](int64_t i0, int64_t i1, const Offsets& o) {
          addTensorPole(t.polarization[k][c].data(), t.free[c].data(), s.m1, s.m2, s.v1, s.v2,
                        o.down1, o.down2, o.up, beta, i0, i1);
        });
      }
    });
  }

  if (local) {
    ProfileScope scope(kProfileVolumeLocalPoles);
    advanceLocalPoles(p, L, t.free, t.previous, solution, t.local);
  }
}

}  // namespace pelk
