/*
 * Throws kNotInBuildPatternCapture as a std::runtime_error on each call, before reading any of the
 * arguments.
 */
#include <stdexcept>

#include "studies/pattern_capture.hpp"

namespace pelk {

void capturePatternStandIn(const VolumeSurface&, const std::vector<VolumePhasor>&, double,
                           const glm::dvec3&, const glm::dvec3&, int32_t) {
  throw std::runtime_error(kNotInBuildPatternCapture);
}

}  // namespace pelk
