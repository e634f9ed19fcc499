/*
 * Answers both beginning and ticking with the same std::runtime_error; the arguments are unnamed
 * because neither function reads the grid, settings or probes.
 */
#include "studies/radiation_measurement_stand_ins.hpp"

#include <stdexcept>

namespace pelk {

void beginRadiationMeasurementStandIn(GlContext*, const VolumeGrid&, const RadiationSettings&,
                                      const std::vector<std::array<float, 3>>&) {
  throw std::runtime_error(kNotInBuildRadiationMeasurement);
}

void tickRadiationMeasurementStandIn(uint32_t) {
  throw std::runtime_error(kNotInBuildRadiationMeasurement);
}

}  // namespace pelk
