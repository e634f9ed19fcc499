#pragma once
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <span>
#include <vector>

#include "studies/pattern_capture_result.hpp"
#include "studies/surface_quadrature.hpp"

namespace pelk {

// Projects surface fields (wavelength in m) into at most 32768 directions about a phase centre:
// per direction E and r x E. The far-field projector of the solver layer is one.
using FarFieldProjector = std::function<std::vector<VolumePhasor>(
    const VolumeSurface& surface, const std::vector<VolumePhasor>& fields, double wavelength,
    std::span<const glm::dvec3> directions, const glm::dvec3& phaseCenter)>;

// The pattern of settled surface fields at `frequencyGHz` about `phaseCenter` (grid metres) on a
// grid of 2n polar intervals and 4n azimuth samples, checked against the grid of n and 2n and
// against the surface power; its phase centre is moved by the grid's world `origin`. n is 48 or
// 96. Throws std::invalid_argument for bad arguments, std::runtime_error when nothing radiates.
PatternCapture capturePattern(const FarFieldProjector& projector, const VolumeSurface& surface,
                              const std::vector<VolumePhasor>& fields, double frequencyGHz,
                              const glm::dvec3& phaseCenter, const glm::dvec3& origin,
                              int32_t polarIntervals);

}  // namespace pelk
