// The field image of the volume. Its sprite drawing has not arrived yet: the settings are
// checked as the drawing will check them, then the image is refused.
#include <cmath>
#include <stdexcept>

#include "solver/volume_gpu.hpp"

namespace pelk {

const GlTexture* VolumeGpu::render(int32_t, int32_t, float yaw, float pitch, float scale,
                                   int32_t component, VolumeFieldView view,
                                   const VolumePlacement*) {
  if (!configured() || !std::isfinite(yaw) || !std::isfinite(pitch) || !std::isfinite(scale) ||
      scale <= 0.0f || component < 0 || component > 3 || uint32_t(view) > 2)
    throw std::runtime_error("Invalid volume visualization settings");
  throw std::runtime_error(kVolumeFieldImageMissing);
}

std::vector<uint8_t> VolumeGpu::imageBgra() const {
  // No standalone image is ever drawn while the drawing is missing.
  throw std::runtime_error("Render a volume image before reading it");
}

}  // namespace pelk
