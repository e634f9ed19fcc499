#pragma once
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

#include "field2d/field_study.hpp"

namespace pelk {

// The graded absorber: per cell the damping per step of the state components a, b, p, q of the
// electromagnetic field. All zero without `electromagnetic` or when the study uses the
// convolutional absorber.
std::vector<glm::vec4> pmlDampingProfile(const FieldStudy& study, bool electromagnetic,
                                         float fraction);

// The scalar wave's own absorber, a sponge: the loss per step of a cell `edgeCells` from the
// nearest edge of a grid of `cells` per side. It grows as the cube of the depth into the outer
// 0.15 N cells, to 1/4 at the edge for a layer of up to 24 cells; a wider layer is weaker at its
// edge (as the fourth root of 24 / width), which keeps its gradient from reflecting.
double scalarAbsorberLoss(int32_t edgeCells, int32_t cells);

// The update factors of a TM step without poles, made once per study: per cell 1 / (1 + c / 2)
// for a, b, p and q, where c is the component's damping in `profile` plus, for a and b, the
// cell's conductivity loss. A component then advances as (2 f - 1) x + f h, with no division.
std::vector<glm::vec4> tmUpdateFactors(const FieldStudy& study,
                                       const std::vector<glm::vec4>& profile);

// The convolutional absorber coefficients of every cell.
std::vector<CpmlCoefficients> cpmlProfile(const FieldStudy& study, float kappaMax, float alphaScale,
                                          float sigmaScale);

}  // namespace pelk
