#pragma once
#include <array>
#include <cstdint>

#include "volume/volume_grid.hpp"

namespace pelk {

// What a stored grid claims before its lists are read: the cell counts and every list's length
// (the dispersion models' lists in their records' claims, a base).
struct VolumeGridClaim : VolumeDispersionData::ListClaims {
  std::array<int32_t, 3> size{0, 0, 0};
  uint64_t cells = 0;
  uint64_t tensors = 0;
  uint64_t conductivity = 0;
  uint64_t localCells = 0;
  uint64_t localPoles = 0;  // over all local cells
};

// Of the memory the machine has free, what a volume may take: a build's plan, a grid read back.
inline constexpr double kUsableMemoryShare = 0.8;
// Host bytes a build and the studies of its grid take per grid point: the build peaks at about
// 150 (it holds one list of cell records at a time), then the scene keeps its records as runs
// beside the live field's engine, at most about 90. A study sets up from the grid whole: its list
// of records (124) and its own engine beside the live one hold up to about 300 with smoothed
// interfaces, the most of any stage. A stepper checks its own need again when configured.
inline constexpr uint64_t kWorkingBytesPerGridPoint = 320;
// The sentence of a volume the free memory cannot take.
inline constexpr const char* kRegionNeedsMoreMemory =
    "This region needs more working memory than is currently available. Reduce Grid resolution "
    "or shorten one region dimension.";
// Whether `bytes` fit within the usable share of `availableBytes` (0: unknown, anything fits).
bool fitsUsableMemory(double bytes, uint64_t availableBytes);

// Host bytes the claimed grid takes, with the tensor operators its validation builds.
uint64_t volumeGridHostBytes(const VolumeGridClaim& claim);

// Refuses a claim before anything is allocated, in this order: the cell counts per axis, the
// voxel budget, the list lengths against the cell count, the local relaxation budget, then the
// memory (more than 80 % of `availableBytes`; 0 means unknown and skips that test). The sentences
// are those the grid's validation gives for the same fault.
void checkVolumeGridClaim(const VolumeGridClaim& claim, uint64_t availableBytes);

// A grid whose lists have the claimed lengths (default records), allocated only after
// checkVolumeGridClaim passed; the reader fills it and validates it.
VolumeGrid allocateVolumeGrid(const VolumeGridClaim& claim, uint64_t availableBytes);

// The host memory the platform reports as available now (0 when it cannot tell).
uint64_t availableHostBytes();

}  // namespace pelk
