#pragma once
#include <cstdint>

#include "model/project.hpp"

namespace pelk {

// The furnished apartment of the validation runs and test start-up modes.
Project apartmentSample();

// The wave experiment `index` of the lessons (0..6; any other index gives the two-emitter scene).
Project experimentProject(int32_t index);

// Appends a 0.18 m thick, 2.7 m high wall from a to b with a fresh identifier.
void addSampleWall(Project& project, PlanPoint a, PlanPoint b, int32_t material);

}  // namespace pelk
