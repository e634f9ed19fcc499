#pragma once
#include <glm/vec3.hpp>

#include <string>
#include <vector>

#include "model/project.hpp"
#include "radio/diffraction.hpp"

namespace pelk {

// A copy of the project whose primary source owns a zero-sized local region listing
// `excludedWalls`, so that the ray model ignores them; the copy radiates at `carrierGHz`
// (0.7..7) with polarised, coherent paths and no clutter. Throws the first project rule that
// fails (std::runtime_error) or std::invalid_argument for a bad carrier, an unknown or repeated
// wall, or a remaining wall with directional layers.
Project makeHybridProject(const Project& project, double carrierGHz,
                          const std::vector<std::string>& excludedWalls);

// Carries a transverse field from `from` to `to` through the walls of a hybrid project.
ComplexVector wallTransmission(const Project& project, const glm::dvec3& from, const glm::dvec3& to,
                               const ComplexVector& field);

}  // namespace pelk
