#pragma once
// The state of a running 2D field as the CPU steppers hold it, one array per component.
#include <array>
#include <cstdint>
#include <vector>

#include "field2d/field_study.hpp"

namespace pelk {

// The scalar wave, one float per cell each: the field now (u) and one step earlier (v).
struct ScalarFieldState {
  std::vector<float> u;
  std::vector<float> v;
};

// Four components per cell, one array each. As the electromagnetic state: a + b is the
// out-of-plane field (Ez in TM, Hz in TE) split into its parts driven by x and by y differences; p
// is the in-plane component on the face above the cell (Hx in TM, -Ex in TE) and q the one on the
// face to the right (Hy in TM, -Ey in TE), magnetic values in the units of the electric field. The
// same record holds one Debye pole's polarization of each component and the convolutional
// absorber's auxiliary state of each component's difference.
struct ElectromagneticField {
  std::vector<float> a;
  std::vector<float> b;
  std::vector<float> p;
  std::vector<float> q;
};

// The polarizations of the four Debye poles.
using PolarizationState = std::array<ElectromagneticField, kMaxFieldPoles>;

ScalarFieldState zeroScalarField(int32_t cells);
ElectromagneticField zeroElectromagneticField(int32_t cells);

}  // namespace pelk
