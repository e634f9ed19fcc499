#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "radio/coverage_snapshot.hpp"

namespace pelk {

// One coverage map a study needs: the project variant it is computed for.
struct ExplorationJob {
  Project project;
  std::string label;
};

// The plausible variants of wall `wall`: the unchanged project ("Original assumptions"), then for
// a homogeneous wall three thicknesses of each chosen catalogue material, for a layered wall nine
// combinations of dielectric contrast and conductivity. Throws std::invalid_argument for a bad
// wall or variation, an ideal screen or no chosen material, and the project rule a variant breaks.
std::vector<ExplorationJob> materialUncertaintyScenarios(const Project& project, int32_t wall,
                                                         float variation,
                                                         const std::array<bool, 5>& presets);

// Per-cell minimum and maximum over the maps and the cells valid in all of them. Throws
// std::invalid_argument "No material scenarios" for no map, and the comparison's error for maps
// of different planes.
CoverageEnvelope coverageEnvelope(const std::vector<CoverageSnapshot>& maps);

}  // namespace pelk
