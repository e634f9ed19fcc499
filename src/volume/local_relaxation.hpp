#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "volume/tensor_operator_3d.hpp"
#include "volume/volume_grid.hpp"

namespace pelk {

constexpr size_t kMaxLocalPolesPerCell = 17;
constexpr uint64_t kLocalRecordsPerPole = 8;  // one 16-byte state record per cell corner
constexpr uint64_t kMaxLocalRelaxationRecords = 4000000;

// Per cell, whether its x, y and z edges are solved for (the tensor operator's free edges).
using EdgeFlags3D = std::vector<std::array<bool, 3>>;
// One polarization vector per local cell, corner and pole, in that order.
using LocalRelaxationState = std::vector<std::array<double, 3>>;

// The 16-byte state records the grid's local relaxation terms need, one per cell corner and pole.
// Throws std::invalid_argument "Local relaxation state budget exceeded".
uint64_t localRelaxationStateRecords(const VolumeGrid& grid);

// The rules of the grid's local relaxation list, in order; std::invalid_argument on the first one
// violated.
void validateLocalRelaxation(const VolumeGrid& grid);

// The cells whose x, y and z edges corner `corner` (bit 0 +x, bit 1 +y, bit 2 +z) of `cell`
// designates; the cell count for an edge outside a non-periodic grid or not active.
std::array<uint64_t, 3> localRelaxationEdges(const VolumeGrid& grid, uint64_t cell, uint32_t corner,
                                             const EdgeFlags3D& active);

// Adds dt / (2 tau + dt) times every local susceptibility to its cell's tensor. Throws
// std::out_of_range for a cell beyond the list.
void addLocalInstantaneousSusceptibility(const VolumeGrid& grid, std::vector<CellTensor>& tensors);

// Adds every corner polarization, weighted 0.25 dt / (2 tau + dt), into the edges it designates.
void addLocalRelaxationCurrent(const VolumeGrid& grid, const LocalRelaxationState& state,
                               const EdgeFlags3D& active, EdgeField3D& edges);

// One trapezoidal step of every corner polarization, driven by the old and new edge fields.
void advanceLocalRelaxation(const VolumeGrid& grid, LocalRelaxationState& state,
                            const EdgeField3D& oldField, const EdgeField3D& newField,
                            const EdgeFlags3D& active);

}  // namespace pelk
