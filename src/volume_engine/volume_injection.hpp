#pragma once
// The incident plane waves in the update kernels' single precision: the total-field surface and
// each wave's vectors as the constant registers hold them, and the injection term of a difference
// across the surface as shaders/volume_update.glsl computes it (same names), for the CPU engine.
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "volume/volume_grid.hpp"

namespace pelk {

struct VolumeWaveRecord {
  std::array<float, 3> kReal{}, kImag{};  // wavevector, rad/m and 1/m
  std::array<float, 3> eReal{}, eImag{};  // electric polarization
  std::array<float, 3> hReal{}, hImag{};  // magnetic phasor in the units of E
};

// Where the incident waves enter: nowhere, across a sheet normal to `axis`, or on a closed box's
// faces. The GL kernel's constant block keeps its number.
enum class InjectionShape : uint32_t { none = 0, sheet = 1, closedBox = 2 };

struct VolumeInjection {
  InjectionShape mode = InjectionShape::none;
  int32_t axis = 0;
  float sheet = 0.0f;  // cells
  std::array<float, 3> low{}, high{};  // box, cells
  std::vector<VolumeWaveRecord> waves;  // the primary wave, then the composite ones
};

// The surface and waves of the grid's illumination; shape none without one.
VolumeInjection volumeInjection(const VolumeGrid& grid);

// cos(2 pi f t) and sin(2 pi f t) of the primary wave's frequency, times each wave's ramp at t.
using WaveTimeFactors = std::vector<std::array<float, 2>>;
WaveTimeFactors waveTimeFactors(const VolumeGrid& grid, double timeNs);

inline std::array<float, 3> yeePosition(const std::array<int32_t, 3>& q, bool electric, int comp) {
  std::array<float, 3> p{float(q[0]), float(q[1]), float(q[2])};
  for (int a = 0; a < 3; ++a)
    if ((a == comp) == electric) p[a] += 0.5f;
  return p;
}

inline bool totalFieldRegion(const VolumeInjection& in, const std::array<float, 3>& p) {
  if (in.mode == InjectionShape::closedBox) {
    for (int a = 0; a < 3; ++a)
      if (!(p[a] > in.low[a] && p[a] < in.high[a])) return false;
    return true;
  }
  return p[in.axis] > in.sheet;
}

// One wave at x (m from its phase reference) with its time factors.
inline float waveComponent(const VolumeWaveRecord& w, const std::array<float, 2>& time,
                           const std::array<float, 3>& x, bool electric, int comp) {
  const float phi = w.kReal[0] * x[0] + w.kReal[1] * x[1] + w.kReal[2] * x[2];
  const float v = time[0] * std::cos(phi) + time[1] * std::sin(phi);
  const float u = time[1] * std::cos(phi) - time[0] * std::sin(phi);
  const float growth = w.kImag[0] * x[0] + w.kImag[1] * x[1] + w.kImag[2] * x[2];
  const float re = electric ? w.eReal[comp] : w.hReal[comp];
  const float im = electric ? w.eImag[comp] : w.hImag[comp];
  return (re * v - im * u) * std::exp(growth);
}

inline float incidentField(const VolumeInjection& in, const WaveTimeFactors& time,
                           const std::array<float, 3>& spacing, std::array<float, 3> p,
                           bool electric, int comp) {
  if (in.mode == InjectionShape::sheet) p[in.axis] -= in.sheet;
  const std::array<float, 3> x{p[0] * spacing[0], p[1] * spacing[1], p[2] * spacing[2]};
  float f = waveComponent(in.waves[0], time[0], x, electric, comp);
  for (size_t j = 1; j < in.waves.size(); ++j)
    f = f + waveComponent(in.waves[j], time[j], x, electric, comp);
  return f;
}

// What the difference along `axis` of component `other` of the other field, in the update of
// component `comp` at cell q, gains from the neighbours hi and lo on the other side of the
// surface; `crossed` tells whether any neighbour is.
inline float injection(const VolumeInjection& in, const WaveTimeFactors& time,
                       const std::array<float, 3>& spacing, const std::array<int32_t, 3>& q,
                       bool electric, int comp, int axis, int other,
                       const std::array<int32_t, 3>& hi, const std::array<int32_t, 3>& lo,
                       bool& crossed) {
  crossed = false;
  if (in.mode == InjectionShape::sheet && axis != in.axis) return 0.0f;
  const bool inside = totalFieldRegion(in, yeePosition(q, electric, comp));
  const std::array<float, 3> pHi = yeePosition(hi, !electric, other);
  const std::array<float, 3> pLo = yeePosition(lo, !electric, other);
  float fromHi = 0.0f, fromLo = 0.0f;
  if (totalFieldRegion(in, pHi) != inside) {
    const float f = incidentField(in, time, spacing, pHi, !electric, other);
    fromHi = inside ? f : -f;
    crossed = true;
  }
  if (totalFieldRegion(in, pLo) != inside) {
    const float f = incidentField(in, time, spacing, pLo, !electric, other);
    fromLo = inside ? f : -f;
    crossed = true;
  }
  return (fromHi - fromLo) / spacing[axis];
}

}  // namespace pelk
