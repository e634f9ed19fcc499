#pragma once
#include <cstdint>

#include "volume/volume_grid.hpp"

namespace pelk {

constexpr size_t kMaxLocalPolesPerCell = 17;
constexpr uint64_t kLocalRecordsPerPole = 8;  // one 16-byte state record per cell corner
constexpr uint64_t kMaxLocalRelaxationRecords = 4000000;

// The 16-byte state records the grid's local relaxation terms need, one per cell corner and pole.
// Throws std::invalid_argument "Local relaxation state budget exceeded".
uint64_t localRelaxationStateRecords(const VolumeGrid& grid);

// The rules of the grid's local relaxation list, in order; std::invalid_argument on the first one
// violated.
void validateLocalRelaxation(const VolumeGrid& grid);

}  // namespace pelk
