#pragma once
#include <array>
#include <cstdint>

#include "volume/volume_grid.hpp"

namespace pelk {

// Absorber coefficients of a validated grid at one Yee position along `axis`: the integer
// position `index`, or index + 1/2 with `half` (where the components staggered along the axis
// live). Each is neutral on a periodic axis, without absorber cells and in the interior.

// The CPML recursion (a, b, 1/kappa): psi = b psi + a D, D = D / kappa + psi.
std::array<float, 3> cpmlCoefficients(const VolumeGrid& grid, int32_t index, int axis, bool half);

// The split-field absorber's conductivity over the vacuum permittivity, 1/ns.
float pmlConductivityProfile(const VolumeGrid& grid, int32_t index, int axis, bool half);

// The experimental adiabatic absorber's absorption, 1/ns.
float adiabaticAbsorberProfile(const VolumeGrid& grid, int32_t index, int axis, bool half);

}  // namespace pelk
