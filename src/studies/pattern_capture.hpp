#pragma once
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <span>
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

// Sets the level of a captured pattern to the closed-surface power that the lattice carries, W.
// The surface currents it was projected from are interpolated between the lattice's nodes and
// fall short of that power at second order in the cell size; the shape and the errors stay.
// Throws std::runtime_error for a power that is not finite and positive.
void levelPattern(PatternCapture& capture, double powerW);

}  // namespace pelk
