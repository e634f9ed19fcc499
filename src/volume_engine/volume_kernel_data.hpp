#pragma once
// What a dispersion model's GL kernels need, as plain data in its model header: the GL engine
// (src/solver/volume_gl_*.cpp) builds, clears, binds and counts it for every model of the list
// (dispersion_models.hpp), so the engine's own code names no model.
#include <array>
#include <cstddef>
#include <cstdint>

#include "volume/volume_grid.hpp"

namespace pelk {

using VolumeKernelTexel = std::array<float, 4>;

// A texture of the model's cell layers (one per pole, say), stacked on the grid's shortest axis
// as the pole atlas lays them out; rgba32f, 16 bytes per cell and layer.
struct VolumeKernelTexture {
  unsigned binding = 0;  // the sampler's texture unit, or the image's unit
  bool image = false;    // read and written by the kernels, else sampled
  bool clearedWithField = false;
  // Absent where the material-class cache holds the cells' coefficients instead.
  bool classCoefficients = false;
  // The initial texel of layer `layer` at cell `cell` (grid.cells order); none: zero.
  VolumeKernelTexel (*texel)(const VolumeGrid& grid, size_t cell, uint32_t layer) = nullptr;
};

// Where the engine placed a model's data, as its register writer records it.
struct VolumeKernelLayout {
  uint32_t atlasAxis = 0;    // the stacking axis of its layers
  uint32_t classRecord = 0;  // its first record in a material class of the cache
};

// The registers of the dispersion range (shaders/volume_registers.glsl): register 0 is the
// range's own (whether a model runs, the records of a material class); the models place theirs
// after it, each at its own first register.
constexpr uint32_t kVolumeDispersionRegisters = 8;
// The records of a material class before the models' own: epsilon and sigma in, the loss rate
// and the field's weight out.
constexpr uint32_t kVolumeClassMaterialRecords = 2;

}  // namespace pelk
