#pragma once
// The constant block of the volume's field image and the matrices that place its lattice.
#include <array>
#include <cstddef>
#include <cstdint>

#include "volume/volume_grid.hpp"

namespace pelk {

using VolumeViewRegister = std::array<float, 4>;
constexpr size_t kMaxViewCompositeWaves = 31;

// std140 twin of ViewConstants (shaders/volume_sprites.glsl): 138 registers.
struct VolumeViewConstants {
  std::array<VolumeViewRegister, 4> mvp{};  // rows, row-vector convention
  VolumeViewRegister sizeAndScale{};        // nx, ny, nz, colour scale
  float cropX = 0.0f;
  uint32_t component = 0;
  float aspect = 1.0f;  // height / width
  float zero5 = 0.0f;
  VolumeViewRegister wavevector{};     // spacing x real wavevector, phase
  VolumeViewRegister polarization{};   // ramp x real polarization, view
  VolumeViewRegister imaginary{};      // ramp x imaginary polarization, closed flag
  VolumeViewRegister boxLow{};         // cells, sheet position
  VolumeViewRegister boxHigh{};        // cells, sheet axis
  VolumeViewRegister growth{};         // spacing x imaginary wavevector, composite waves
  std::array<VolumeViewRegister, 4 * kMaxViewCompositeWaves> composite{};
  VolumeViewRegister lattice{};  // lattice size, opacity factor, sprite size, placed flag
  VolumeViewRegister crop{};     // (pmlCells + 1) / n per axis
};
static_assert(sizeof(VolumeViewConstants) == 2208);
static_assert(offsetof(VolumeViewConstants, wavevector) == 6 * 16);
static_assert(offsetof(VolumeViewConstants, composite) == 12 * 16);
static_assert(offsetof(VolumeViewConstants, lattice) == 136 * 16);

// The standalone camera: the box scaled to its largest extent, seen from 2.2 units away at yaw
// and pitch (radians) in an orthographic view that fits the cropped box with a margin.
std::array<float, 16> volumeImageMatrix(const VolumeGrid& grid, int32_t width, int32_t height,
                                        float yaw, float pitch);
// The lattice placed at `origin` (plan x, y, height; m) under the scene's row-vector
// view-projection.
std::array<float, 16> volumePlacedMatrix(const VolumeGrid& grid,
                                         const std::array<float, 16>& viewProjection,
                                         const std::array<float, 3>& origin);
// (pmlCells + 1) / n per axis: the faces the sprites leave out.
std::array<float, 3> volumeImageCrop(const VolumeGrid& grid);

}  // namespace pelk
