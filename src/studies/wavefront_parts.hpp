#pragma once
#include "studies/wavefront_fit.hpp"

// Fits of the parts of an incident field that arrive from different sides, each about its own
// direction, whose directions must share the grid's 32 injected waves.
namespace pelk {

// `waves` plane-wave directions about `axis`, as the cone sets of that size hold them: 8, the
// axis and a ring of seven at `halfAngle` rad (at most 3); 16, with the rings at a quarter and a
// half of `halfAngle`.
struct WavefrontCone {
  glm::dvec3 axis{1.0, 0.0, 0.0};
  double halfAngle = 0.1;
  int waves = 8;
};

// fitVolumeWavefront with its larger sets trimmed to their inner rings, `largestSet` (8, 16, 24
// or 32) directions at most, and every set joined by the directions of `cones`, for a part that
// arrives from elsewhere; the sphere and hemisphere sets only at 32. Throws as it does, and
// std::invalid_argument for more than 32 directions in all.
VolumeWavefrontFit fitVolumeWavefrontWithin(const VolumeGrid& grid, double frequencyGHz,
                                            glm::dvec3 direction, glm::dvec3 supportMin,
                                            glm::dvec3 supportMax, WavefrontTarget field,
                                            bool evanescent, bool wide, bool dense,
                                            int largestSet,
                                            const std::vector<WavefrontCone>& cones);

}  // namespace pelk
