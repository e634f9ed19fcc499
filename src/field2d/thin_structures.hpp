#pragma once
#include <glm/vec2.hpp>

#include <cstdint>

namespace pelk {

struct Project;

// The members of a 2D field study that the thin-structure rule reads: cells per side, the study
// rectangle (empty: the whole plan counts) and the cell sizes in m.
struct ThinStructureGrid {
  int32_t cells = 0;
  glm::vec2 regionMin{0.0f, 0.0f};
  glm::vec2 regionMax{0.0f, 0.0f};
  float dx = 0.0f;
  float dy = 0.0f;
};

// Raises `requirement` (cells per side) to what keeps every wall section, wall layer and field
// object cut by the slice at the current receiver's height at least three cells across.
double thinStructureRequirement(const Project& project, const ThinStructureGrid& grid,
                                double requirement);

// The number of those structures that the grid does not resolve; 0 for a grid without cells.
int32_t countUnresolvedThinStructures(const Project& project, const ThinStructureGrid& grid);

}  // namespace pelk
