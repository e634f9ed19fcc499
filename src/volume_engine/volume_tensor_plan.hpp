#pragma once
// What the semi-implicit electric update of a grid with material tensors needs, in the single
// precision both engines solve in: the Chebyshev coefficients, the off-diagonal update tensors,
// the full-tensor poles and the local relaxation slots. The GL solver uploads it; the CPU engine
// steps on it. A grid whose per-edge update is already exact plans an inactive solve.
#include <array>
#include <cstdint>
#include <vector>

#include "volume/volume_grid.hpp"

namespace pelk {

constexpr uint32_t kMaxChebyshevPasses = 512;
constexpr double kChebyshevReduction = 2e7;
constexpr double kMinTensorEigenvalue = 0.001;

using VolumeTexel = std::array<float, 4>;

// One local relaxation term at one corner of its cell (48 bytes), with O = dt / (2 tau + dt) and
// a = (2 tau - dt) / (2 tau + dt).
struct VolumeLocalSlot {
  std::array<int32_t, 4> cellAndCorner{};  // x, y, z, corner (bit 0 +x, bit 1 +y, bit 2 +z)
  VolumeTexel diagonal{};                  // O S_xx, O S_yy, O S_zz, 2 O
  VolumeTexel offDiagonal{};               // O S_xy, O S_xz, O S_yz, a
};
static_assert(sizeof(VolumeLocalSlot) == 48);

struct VolumeTensorPlan {
  bool active = false;
  std::array<int32_t, 3> size{};
  uint32_t periodicAxes = 0;
  uint32_t poles = 0;
  uint32_t tensorPoles = 0;  // bit k: pole k has a full tensor
  float dt = 0.0f;
  std::array<float, kMaxVolumePoles> tau{};
  std::vector<std::array<float, 2>> coefficients;  // (alpha, beta) per pass
  std::vector<VolumeTexel> offDiagonal;     // per cell (xy, xz, yz, 0) of the update tensors
  std::vector<VolumeTexel> rhsOffDiagonal;  // of 2 epsilon - update; empty: offDiagonal's
  std::array<std::vector<VolumeTexel>, kMaxVolumePoles> poleTensors;  // full-tensor poles
  std::vector<VolumeLocalSlot> localSlots;  // cells in list order, corner, then term
  std::vector<std::array<uint32_t, 2>> localCells;  // per cell (first slot, terms); or empty
  std::vector<uint8_t> freeEdges;  // per cell bit c: edge c is solved for
};

// The (alpha, beta) pairs of the Jacobi-preconditioned Chebyshev iteration over the scaled
// eigenvalue range [lo, hi]: enough passes to reduce the error 2e7 times. Throws
// std::runtime_error beyond 512 passes.
std::vector<std::array<float, 2>> chebyshevCoefficients(double lo, double hi);

// Throws std::runtime_error with the range, condition and budget sentences, and the errors of
// the tensor operator and the local relaxation budget.
VolumeTensorPlan planVolumeTensorSolve(const VolumeGrid& grid);

}  // namespace pelk
