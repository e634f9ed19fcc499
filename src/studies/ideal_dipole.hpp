#pragma once
#include <glm/vec3.hpp>

#include "model/elements.hpp"
#include "model/physical_constants.hpp"
#include "studies/surface_quadrature.hpp"

// An emitter as an ideal short electric dipole in free space: the model of every curved
// illumination and field exchange. The moment is in the units of E = k^2 p / (4 pi r) broadside
// far away; time dependence exp(+i omega t). Pure functions, safe on any thread.
namespace pelk {

// The moment whose far field is the emitter's own field (power, losses, port match, orientation,
// phase). Throws std::invalid_argument for a half-wave dipole or an antenna pattern, and the
// emitter field's refusals.
ComplexVector idealDipoleMoment(const Source& source);

// E and impedance-scaled H of the dipole at a world point, near field included. Throws
// std::invalid_argument for a non-finite point or one within 1e-8 m of the dipole,
// std::overflow_error for a field beyond the numerical range.
VolumePhasor idealDipolePhasor(const Source& source, const glm::dvec3& point);

// W a current moment of `momentAm` A m radiates in free space: Z0 k^2 |I l|^2 / (12 pi).
double currentMomentPower(double momentAm, double frequencyGHz);

// W the dipole delivers while `returnedField` (a scattered E at its position) acts on it: its
// free-space radiated power k^4 |p|^2 / (12 pi Z0) less the reaction of that field.
double dipoleSuppliedWork(const Source& source, const ComplexVector& returnedField);

}  // namespace pelk
