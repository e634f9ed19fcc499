#pragma once
// The single-precision arithmetic of reading the volume's field out, as the kernels of
// shaders/volume_sampling.glsl write it (same names, same order), for the CPU engine.
#include <array>
#include <cmath>
#include <cstdint>

namespace pelk {

// The trilinear sum over the eight nodes of a cell at fractions f past its first node;
// corner(b) is the component's total at the first node plus b (each 0 or 1).
template <typename CornerTotal>
float gatherCorners(const std::array<float, 3>& f, CornerTotal&& corner) {
  float v = 0.0f;
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) {
    const std::array<int32_t, 3> b{k & 1, (k >> 1) & 1, k >> 2};
    const float w = (b[0] == 1 ? f[0] : 1.0f - f[0]) * (b[1] == 1 ? f[1] : 1.0f - f[1]) *
                    (b[2] == 1 ? f[2] : 1.0f - f[2]);
    v = v + w * corner(b);
  }
  return v;
}

// Where a point u (cells) falls on both lattices of an axis: its node below and its fraction
// past it at u (index 0) and half a cell back (index 1). Electric components sit half a cell
// along their own axis, magnetic ones along the two others.
struct GatherPlacement {
  std::array<std::array<int32_t, 3>, 2> node{};
  std::array<std::array<float, 3>, 2> fraction{};
};

inline GatherPlacement gatherPlacement(const std::array<float, 3>& u) {
  GatherPlacement p;
  for (size_t a = 0; a < 3; ++a)
    for (size_t half = 0; half < 2; ++half) {
      const float s = half == 1 ? u[a] - 0.5f : u[a];
      const float low = std::floor(s);
      p.fraction[half][a] = s - low;
      p.node[half][a] = int32_t(low);
    }
  return p;
}

// Which of a placement's lattices component c of the field uses along `axis`.
inline size_t gatherHalf(size_t axis, bool magnetic, int c) {
  return (int(axis) == c) != magnetic ? 1 : 0;
}

// Trilinear interpolation of component c at u (cells) over its Yee lattice. nodeTotal(q, c) is
// the component's total at node q (0 outside a non-periodic grid).
template <typename NodeTotal>
float gatherComponent(const std::array<float, 3>& u, bool magnetic, int c, NodeTotal&& nodeTotal) {
  const GatherPlacement p = gatherPlacement(u);
  std::array<float, 3> f{};
  std::array<int32_t, 3> node{};
  for (size_t a = 0; a < 3; ++a) {
    f[a] = p.fraction[gatherHalf(a, magnetic, c)][a];
    node[a] = p.node[gatherHalf(a, magnetic, c)][a];
  }
  return gatherCorners(f, [&](const std::array<int32_t, 3>& b) {
    return nodeTotal(std::array<int32_t, 3>{node[0] + b[0], node[1] + b[1], node[2] + b[2]}, c);
  });
}

}  // namespace pelk
