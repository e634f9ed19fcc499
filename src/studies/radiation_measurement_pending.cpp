/*
 * Throws the shared refusal sentence from both entry points, so beginning leaves no state behind
 * and a tick fails whatever preceded it.
 */
#include "studies/radiation_measurement_pending.hpp"

#include <stdexcept>

namespace pelk {

void beginRadiationMeasurementPending(GlContext*, const VolumeGrid&, const RadiationSettings&,
                                      const std::vector<std::array<float, 3>>&) {
  throw std::runtime_error(kNotInBuildRadiationMeasurement);
}

void tickRadiationMeasurementPending(uint32_t) {
  throw std::runtime_error(kNotInBuildRadiationMeasurement);
}

}  // namespace pelk
