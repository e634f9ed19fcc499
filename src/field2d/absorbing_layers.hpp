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

// The update factors of a TM step without poles, made once per study: per cell 1 / (1 + c / 2)
// for a, b, p and q, where c is the component's damping in `profile` plus, for a and b, the
// cell's conductivity loss. A component then advances as (2 f - 1) x + f h, with no division.
std::vector<glm::vec4> tmUpdateFactors(const FieldStudy& study,
                                       const std::vector<glm::vec4>& profile);

// The convolutional absorber coefficients of every cell.
std::vector<CpmlCoefficients> cpmlProfile(const FieldStudy& study, float kappaMax, float alphaScale,
                                          float sigmaScale);

}  // namespace pelk
