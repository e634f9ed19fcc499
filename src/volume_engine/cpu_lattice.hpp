#pragma once
// The edge lattice of the CPU engine's tensor solve: cell indices and, per axis and coordinate,
// the linear offsets of the wrapped neighbours one cell down and up. A wrapped neighbour across a
// closed face only reaches edges that are not solved for, which hold zero.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelk {

using VolumeCell = std::array<int32_t, 3>;

struct VolumeCpuLattice {
  VolumeCell n{};
  std::array<std::vector<int64_t>, 3> down, up;

  explicit VolumeCpuLattice(const VolumeCell& size) : n(size) {
    const int64_t stride[3] = {1, int64_t(n[0]), int64_t(n[0]) * int64_t(n[1])};
    for (int a = 0; a < 3; ++a)
      for (int32_t i = 0; i < n[a]; ++i) {
        down[a].push_back(i == 0 ? (n[a] - 1) * stride[a] : -stride[a]);
        up[a].push_back(i == n[a] - 1 ? -(n[a] - 1) * stride[a] : stride[a]);
      }
  }
  size_t index(const VolumeCell& q) const {
    return (size_t(q[2]) * size_t(n[1]) + size_t(q[1])) * size_t(n[0]) + size_t(q[0]);
  }
  VolumeCell step(VolumeCell q, int axis, int delta) const {
    q[axis] = (q[axis] + delta + n[axis]) % n[axis];
    return q;
  }
};

}  // namespace pelk
