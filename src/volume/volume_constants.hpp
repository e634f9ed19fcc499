#pragma once
#include "model/physical_constants.hpp"

namespace pelk {

// The field code's units: m, ns, S/m.
// The steppers' name of 1 / (2 epsilon0).
constexpr double kHalfDtOverEpsilon0PerNs = kHalfInverseEpsilon0PerNs;
// 10 ln 10: the logarithm of the absorbers' design reflection of 1e-10.
constexpr double kAbsorberLogReflection = 23.02585093;

}  // namespace pelk
