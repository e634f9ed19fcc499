/*
 * Checks and compares the Debye part of a grid: relaxation times, per-cell susceptibilities and
 * their optional tensor lists. Validation covers all eight entries, while the material queries
 * look only at the active poles.
 */
#include "volume/volume_debye.hpp"

#include <cmath>
#include <stdexcept>

#include "volume/volume_grid.hpp"

namespace pelk {
namespace {

constexpr std::array<float, 3> kNoLoss{0.0f, 0.0f, 0.0f};

}  // namespace

// Poles in a grid with absorber cells need cpml; without absorber cells the flag does not matter.
void VolumeDebyeData::validateSettings(const VolumeGrid& grid) const {
  if (poles > kMaxVolumePoles || (poles != 0 && grid.pmlCells != 0 && !grid.cpml))
    throw std::runtime_error("3D Debye media require CPML for an absorbing exterior");
  // Unused times must be finite too: the workspace stores all eight.
  for (uint32_t k = 0; k < kMaxVolumePoles; ++k)
    if (!std::isfinite(tau[k]) || (k < poles && tau[k] <= 0.0f))
      throw std::runtime_error("Invalid Debye relaxation time");
}

void VolumeDebyeData::validatePassiveEdges(const VolumeGrid& grid) const {
  for (uint32_t k = 0; k < kMaxVolumePoles; ++k)
    grid.checkPassiveEdgeCoefficients(debye[k], int(k));
}

// Entries at or past the pole count must be exactly 0: with 2 poles, a nonzero value in entry 2 is
// refused.
const char* VolumeDebyeData::cellRefusal(const VolumeCellMaterial& cell) const {
  for (uint32_t k = 0; k < kMaxVolumePoles; ++k)
    for (float chi : cell.debye[k])
      if (!std::isfinite(chi) || chi < 0.0f || (k >= poles && chi != 0.0f))
        return "Invalid passive Debye susceptibility";
  return nullptr;
}

// An index past the end of a list counts as no tensor, so an empty list needs no case of its own.
bool VolumeDebyeData::materialAt(const VolumeCellMaterial& cell, uint64_t index) const {
  const uint32_t active = activeEntries();
  for (uint32_t k = 0; k < active; ++k)
    if (cell.debye[k] != kNoLoss || (index < debye[k].size() && debye[k][index] != kZeroCellTensor))
      return true;
  return false;
}

bool VolumeDebyeData::sameMaterialAt(const VolumeGrid& grid, uint64_t a, uint64_t b) const {
  const uint32_t active = activeEntries();
  for (uint32_t k = 0; k < active; ++k)
    if (!relativelyEqual(susceptibilityOf(grid, k, a), susceptibilityOf(grid, k, b))) return false;
  return true;
}

// The span views the cell's own record, so the record must outlive it.
std::span<const std::array<float, 3>> VolumeDebyeData::activeCellValues(
    const VolumeCellMaterial& cell) const {
  return {cell.debye.data(), activeEntries()};
}

}  // namespace pelk
