#pragma once
#include <vector>

#include "model/rooms.hpp"
#include "radio/coverage_snapshot.hpp"

namespace pelk {

// One row per room of the snapshot's own project (its analysis error passes): the valid cells
// whose centre lies in the room, those at or above the threshold, the weakest and mean level.
std::vector<RoomCoverage> roomCoverage(const CoverageSnapshot& snapshot, float thresholdDbm);

}  // namespace pelk
