#pragma once
#include <glm/vec4.hpp>

#include <vector>

#include "field2d/field_study.hpp"

namespace pelk {

// The graded absorber: per cell the damping per step of the state components a, b, p, q of the
// electromagnetic field. All zero without `electromagnetic` or when the study uses the
// convolutional absorber.
std::vector<glm::vec4> pmlDampingProfile(const FieldStudy& study, bool electromagnetic,
                                         float fraction);

// The convolutional absorber coefficients of every cell.
std::vector<CpmlCoefficients> cpmlProfile(const FieldStudy& study, float kappaMax, float alphaScale,
                                          float sigmaScale);

}  // namespace pelk
