#pragma once
// The small records that the volume stepper and its engines share: memory figures, sample
// points and the key of the CPU engine's coloured sprites.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "solver/volume_tensor_gpu.hpp"

namespace pelk {

// Field and material textures; the tensor solver; buffers; readback resources.
struct VolumeStepperMemory {
  VolumeMemoryGroup textures;
  VolumeMemoryGroup tensor;
  VolumeMemoryGroup buffers;
  VolumeMemoryGroup readback;
};

constexpr size_t kMaxVolumeSamplePoints = 65536;
using VolumePoint = std::array<float, 3>;

// Field samples at points: the electric ones belong to time step x dt, the magnetic ones to
// (step - 1/2) x dt.
struct VolumeFieldSamples {
  uint64_t step = 0;
  std::vector<VolumePoint> electric;
  std::vector<VolumePoint> magnetic;
};

// A set of points sampled with others in one call, and where its samples go: per point Ex Ey Ez
// Hx Hy Hz, at the times of VolumeFieldSamples.
struct VolumeSampleSet {
  const std::vector<VolumePoint>* points = nullptr;
  std::span<float> six;
};

// One component of each field per point, at the times of VolumeFieldSamples.
struct VolumeComponentSamples {
  uint64_t step = 0;
  std::vector<float> electric;
  std::vector<float> magnetic;  // empty when none was asked for
};

// What the CPU engine's sprite colours were made from: the field revision and the settings.
struct VolumeSpriteKey {
  uint64_t revision = ~0ull;
  float scale = 0.0f;
  int32_t component = -1;
  int32_t lattice = 0;
  bool operator==(const VolumeSpriteKey&) const = default;
};

// Bytes per texel of the solver's texture formats; std::runtime_error for any other.
uint64_t texelBytes(GlFormat format);

// Adds a texture or a buffer to a memory group; an empty one adds nothing.
void addVolumeTexture(VolumeMemoryGroup& group, const GlTexture& texture);
void addVolumeBuffer(VolumeMemoryGroup& group, const GlBuffer& buffer);

}  // namespace pelk
