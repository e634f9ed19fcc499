#pragma once
// The single-precision arithmetic of reading the volume's field out, as the kernels of
// shaders/volume_sampling.glsl write it (same names, same order), for the CPU engine.
#include <array>
#include <cmath>

namespace pelk {

// Trilinear interpolation of component c at u (cells) over its Yee lattice: electric components
// sit half a cell along their own axis, magnetic ones along the two others. nodeTotal(q, c) is
// the component's total at node q (0 outside a non-periodic grid).
template <typename NodeTotal>
float gatherComponent(const std::array<float, 3>& u, bool magnetic, int c, NodeTotal&& nodeTotal) {
  std::array<float, 3> s = u;
  for (int a = 0; a < 3; ++a)
    if ((a == c) != magnetic) s[size_t(a)] -= 0.5f;
  std::array<float, 3> f{};
  std::array<int32_t, 3> node{};
  for (size_t a = 0; a < 3; ++a) {
    const float low = std::floor(s[a]);
    f[a] = s[a] - low;
    node[a] = int32_t(low);
  }
  float v = 0.0f;
  for (int corner = 0; corner < 8; ++corner) {
    const std::array<int32_t, 3> b{corner & 1, (corner >> 1) & 1, corner >> 2};
    const float w = (b[0] == 1 ? f[0] : 1.0f - f[0]) * (b[1] == 1 ? f[1] : 1.0f - f[1]) *
                    (b[2] == 1 ? f[2] : 1.0f - f[2]);
    v = v + w * nodeTotal(std::array<int32_t, 3>{node[0] + b[0], node[1] + b[1], node[2] + b[2]}, c);
  }
  return v;
}

}  // namespace pelk
