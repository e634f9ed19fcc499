#pragma once
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "model/antenna_pattern.hpp"
#include "studies/surface_quadrature.hpp"

namespace pelk {

// The far-field pattern radiated by one set of settled surface fields, with how well its fine
// sampling and its power are resolved.
struct PatternCapture {
  AntennaPatternData pattern;  // 2n polar intervals, 4n azimuth samples; world phase centre
  double power = 0.0;          // W, integrated
  double angularError = 0.0;   // fine pattern against the coarse one, relative
  double fluxError = 0.0;      // |power - surface power| / surface power
};

inline constexpr const char* kNotInBuildPatternCapture =
    "Capturing a far-field pattern from surface fields is not available in this build.";

// Stand in for capturing the pattern of surface fields (frequency in GHz, phase centre in grid
// metres, world origin, 48 or 96 coarse polar intervals): refuses with the sentence above.
[[noreturn]] void capturePatternStandIn(const VolumeSurface& surface,
                                        const std::vector<VolumePhasor>& phasors,
                                        double frequencyGHz, const glm::dvec3& phaseCenter,
                                        const glm::dvec3& origin, int32_t polarIntervals);

}  // namespace pelk
