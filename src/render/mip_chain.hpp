#pragma once
// Mip chains made on the CPU, where the CPU engine has the texels anyway: the driver's mipmap
// generation runs on the interface thread, and on a software device it is slow (its first use
// builds a shader).
#include <cstdint>
#include <vector>

#include "platform/gl/gl_objects.hpp"

namespace pelk {

// The levels below level 0 of a square texture of side n (a power of two) down to 1 x 1, each
// texel the mean of the 2 x 2 texels above it: level k (k >= 1) is element k - 1.
std::vector<std::vector<float>> meanMipLevels(const std::vector<float>& level0, int n);
// The same of RGBA8 texels (red in the low byte), each channel's mean rounded.
std::vector<std::vector<std::uint32_t>> meanMipLevels(const std::vector<std::uint32_t>& level0,
                                                      int n);

// Level 0 and the levels below it into a mipmapped texture of their side and format.
template <class T>
void uploadMipChain(const GlTexture& texture, const std::vector<T>& level0,
                    const std::vector<std::vector<T>>& levels) {
  uploadGlTexture(texture, level0.data());
  for (std::size_t k = 0; k < levels.size(); ++k)
    uploadGlTextureLevel(texture, int(k) + 1, levels[k].data());
}

}  // namespace pelk
