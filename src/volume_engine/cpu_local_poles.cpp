// The local relaxation terms of the CPU engine's tensor solve, in the order of the GL solver's
// kernels: set-up (touched edges, diagonal share) and step (drive before, state after the solve).
#include "volume_engine/cpu_local_poles.hpp"

#include <algorithm>

namespace pelk {
namespace {

// fn(slot) for every local slot whose corner touches the c edge of cell q, in the kernels' order.
template <typename Fn>
void touchingSlots(const VolumeTensorPlan& p, const VolumeCpuLattice& L, const VolumeCell& q,
                   int c, Fn&& fn) {
  // The four cells around a c edge are q and its neighbours one down along a1 and/or a2. For c =
  // 0, s1 = 1, s2 = 0, bc = 1 the slot's cell is one down in y and the corner is 1 | 2 = 3, whose
  // x edge is the one at q.
  const int a1 = (c + 1) % 3, a2 = (c + 2) % 3;
  for (int s2 = 0; s2 < 2; ++s2)
    for (int s1 = 0; s1 < 2; ++s1) {
      const auto [first, terms] = p.localCells[L.index(L.step(L.step(q, a1, -s1), a2, -s2))];
      for (int bc = 0; bc < 2; ++bc) {
        // Both ends of the edge along c count, so an edge meets up to 4 x 2 = 8 corners. A cell's
        // slots are stored corner by corner, `terms` for each.
        const uint32_t corner = uint32_t(bc << c | s1 << a1 | s2 << a2);
        for (uint32_t j = 0; j < terms; ++j) fn(first + corner * terms + j);
      }
    }
}

// The cells of the x, y and z edges of a cell's corner.
std::array<size_t, 3> cornerEdges(const VolumeCpuLattice& L, const VolumeLocalSlot& s) {
  const VolumeCell q{s.cellAndCorner[0], s.cellAndCorner[1], s.cellAndCorner[2]};
  const int corner = s.cellAndCorner[3];
  std::array<size_t, 3> e{};
  // The corner's bit along c is ignored, since both ends share the edge. Corner 5 (x and z bits)
  // gives the x edge one up in z, the y edge one up in x and z, and the z edge one up in x.
  for (int c = 0; c < 3; ++c) {
    VolumeCell at = q;
    for (int a = 0; a < 3; ++a)
      if (a != c) at = L.step(at, a, (corner >> a) & 1);
    e[size_t(c)] = L.index(at);
  }
  return e;
}

// Inverse of VolumeCpuLattice::index, x running fastest: on a 4 x 3 plane, i = 17 gives (1, 1, 1).
VolumeCell cellOf(const VolumeCpuLattice& L, size_t i) {
  const size_t nx = size_t(L.n[0]), ny = size_t(L.n[1]);
  return {int32_t(i % nx), int32_t((i / nx) % ny), int32_t(i / (nx * ny))};
}

}  // namespace

VolumeCpuLocalPoles makeVolumeCpuLocalPoles(const VolumeTensorPlan& p, const VolumeCpuLattice& L,
                                            const VolumeEdgeMasks& free) {
  VolumeCpuLocalPoles local;
  // Without slots every list stays empty, so the passes below do nothing.
  if (p.localSlots.empty()) return local;
  // A slot at a corner of cell q touches the edges of q and of its neighbours up one cell along
  // the two axes across each edge.
  for (size_t i = 0; i < p.localCells.size(); ++i) {
    if (p.localCells[i][1] == 0) continue;
    const VolumeCell q = cellOf(L, i);
    for (int c = 0; c < 3; ++c) {
      const int a1 = (c + 1) % 3, a2 = (c + 2) % 3;
      for (int s2 = 0; s2 < 2; ++s2)
        for (int s1 = 0; s1 < 2; ++s1) {
          const size_t at = L.index(L.step(L.step(q, a1, s1), a2, s2));
          // Only solved edges are listed, so the passes over `touched` need no mask.
          if (free[size_t(c)][at]) local.touched.push_back({uint32_t(at), uint32_t(c)});
        }
    }
  }
  // Neighbouring cells list the same edge repeatedly. One entry must remain, because touchingSlots
  // already gathers every slot of an edge and a duplicate would add the whole share again.
  std::sort(local.touched.begin(), local.touched.end());
  local.touched.erase(std::unique(local.touched.begin(), local.touched.end()), local.touched.end());
  clearVolumeCpuLocalPoles(local);
  local.state.resize(p.localSlots.size());
  local.scratch.resize(p.localSlots.size());
  return local;
}

void clearVolumeCpuLocalPoles(VolumeCpuLocalPoles& local) {
  std::fill(local.state.begin(), local.state.end(), VolumeTexel{0.0f, 0.0f, 0.0f, 0.0f});
  std::fill(local.scratch.begin(), local.scratch.end(), VolumeTexel{0.0f, 0.0f, 0.0f, 0.0f});
}

void addLocalPoleDiagonal(const VolumeTensorPlan& p, const VolumeCpuLattice& L,
                          const VolumeCpuLocalPoles& local, VolumeEdgeValues& diagonal) {
  for (const auto& [i, c] : local.touched) {
    float& d = diagonal[c][i];
    // Each corner weighs one eighth, so eight corners with equal terms add exactly one full term.
    // This accumulates, so the other parts of `diagonal` are kept and a second call would count
    // the share twice.
    touchingSlots(p, L, cellOf(L, i), int(c),
                  [&](uint32_t s) { d = d + 0.125f * p.localSlots[s].diagonal[c]; });
  }
}

void driveLocalPoles(const VolumeTensorPlan& p, const VolumeCpuLattice& L,
                     const VolumeEdgeMasks& free, const VolumeEdgeValues& previous,
                     VolumeCpuLocalPoles& local) {
  for (size_t s = 0; s < p.localSlots.size(); ++s) {
    const VolumeLocalSlot& slot = p.localSlots[s];
    const std::array<size_t, 3> e = cornerEdges(L, slot);
    for (size_t c = 0; c < 3; ++c) {
      const float v = free[c][e[c]] ? previous[c][e[c]] : 0.0f;
      // Uses the state before advanceLocalPoles changes it. The fourth entry of `diagonal` scales
      // that state, the first three the field. Unsolved edges count as zero field.
      local.scratch[s][c] = slot.diagonal[3] * local.state[s][c] - slot.diagonal[c] * v;
    }
  }
}

void addLocalPoleCurrent(const VolumeTensorPlan& p, const VolumeCpuLattice& L,
                         const VolumeCpuLocalPoles& local, VolumeEdgeValues& rhs) {
  for (const auto& [i, c] : local.touched) {
    float& b = rhs[c][i];
    // Gathering per edge instead of scattering per slot means each entry of `rhs` is written by
    // one iteration. The scratch must already come from driveLocalPoles for the same step.
    touchingSlots(p, L, cellOf(L, i), int(c),
                  [&](uint32_t s) { b = b + 0.125f * local.scratch[s][c]; });
  }
}

void advanceLocalPoles(const VolumeTensorPlan& p, const VolumeCpuLattice& L,
                       const VolumeEdgeMasks& free, const VolumeEdgeValues& previous,
                       const VolumeEdgeValues& solution, VolumeCpuLocalPoles& local) {
  for (size_t s = 0; s < p.localSlots.size(); ++s) {
    const VolumeLocalSlot& slot = p.localSlots[s];
    const std::array<size_t, 3> e = cornerEdges(L, slot);
    // All three sums are needed before any state is updated, since the off-diagonal terms mix
    // components.
    std::array<float, 3> sum{};
    for (size_t c = 0; c < 3; ++c)
      sum[c] = free[c][e[c]] ? solution[c][e[c]] + previous[c][e[c]] : 0.0f;
    const VolumeTexel& d = slot.diagonal;
    const VolumeTexel& o = slot.offDiagonal;
    // A symmetric 3 x 3 product, with o[0] = xy, o[1] = xz and o[2] = yz. For d = (2, 3, 4), o =
    // (1, 0, 0) and sums (1, 2, 0) it gives (4, 7, 0).
    const std::array<float, 3> driven{d[0] * sum[0] + o[0] * sum[1] + o[1] * sum[2],
                                      o[0] * sum[0] + d[1] * sum[1] + o[2] * sum[2],
                                      o[1] * sum[0] + o[2] * sum[1] + d[2] * sum[2]};
    for (size_t c = 0; c < 3; ++c) {
      float& q = local.state[s][c];
      // o[3] is the factor kept of the old state: with o[3] = 0.5, a state of 4 and a drive of 4
      // become 6. Unsolved edges are held at zero.
      q = free[c][e[c]] ? o[3] * q + driven[c] : 0.0f;
    }
  }
}

}  // namespace pelk
