#pragma once
#include <glm/vec3.hpp>

#include "model/project.hpp"
#include "studies/surface_quadrature.hpp"

namespace pelk {

// The free-space far-zone field of an emitter at a world receiver (x, y, height, m): E and the
// impedance-scaled H, from its pattern or its dipole model, with its power, feed loss, efficiency,
// port mismatch and field phase. Throws std::invalid_argument for settings outside the modelled
// ranges, a pulsed emitter, a pattern at another carrier or a receiver nearer than
// max(wavelength, 0.1 m, the pattern's minimum distance). A disabled emitter gives zero.
VolumePhasor transmitterField(const Source& source, const glm::dvec3& receiver);

}  // namespace pelk
