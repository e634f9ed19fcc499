#pragma once
// Which walls and objects of the plan a pulse comparison's domain box holds, and which it cuts.
#include <glm/vec3.hpp>

#include <string>
#include <vector>

#include "model/project.hpp"

namespace pelk {

struct PulseDomainStructures {
  std::string structures;            // "wall:ID;" and "object:ID;" of every overlapping structure
  std::vector<std::string> clipped;  // "wall:ID", "object:ID", "floor", "ceiling"
};

// The structures of the box `low`..`high` (plan x, plan y, height; m). A structure or a floor or
// ceiling that crosses the box is refused with std::runtime_error unless `allowClipping`, which
// lists it as clipped instead.
PulseDomainStructures pulseDomainStructures(const Project& project, const glm::dvec3& low,
                                            const glm::dvec3& high, bool allowClipping);

}  // namespace pelk
