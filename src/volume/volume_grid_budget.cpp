/*
 * Judges a stored grid by its claimed lengths alone, then allocates lists of those lengths.
 * allocateVolumeGrid runs the check itself before its first resize, so a refused claim costs no
 * cell memory. The dispersion lists are reached through forEachDispersionField with two visitors,
 * one that reads the claimed lengths and one that resizes the lists to them. The byte estimate
 * also counts the operators that exist only during validation.
 */
#include "volume/volume_grid_budget.hpp"

#include <stdexcept>

#include "platform/sysinfo.hpp"
#include "volume/local_relaxation.hpp"

namespace pelk {
namespace {

// A tensor operator holds a tensor, three edge flags and three diagonal entries per cell.
constexpr uint64_t kOperatorBytesPerCell =
    sizeof(CellTensor) + sizeof(std::array<bool, 3>) + sizeof(std::array<double, 3>);

// Each axis is tested before it enters the product, so the largest result is 2048^3 = 2^33, which
// 64 bits hold easily.
uint64_t claimedCells(const VolumeGridClaim& claim) {
  uint64_t cells = 1;
  for (int32_t n : claim.size) {
    if (n < kMinVolumeCellsPerAxis || n > kMaxVolumeCellsPerAxis)
      throw std::runtime_error("Invalid volume dimensions or spacing");
    cells *= uint64_t(n);
  }
  return cells;
}

bool emptyOrOnePerCell(uint64_t length, uint64_t cells) { return length == 0 || length == cells; }

// fn(claimed length) for each tensor list of the dispersion records.
template <typename F>
struct ClaimedLengths : DispersionFieldVisitor {
  const VolumeGridClaim& claim;
  F& fn;
  template <typename R, size_t N, typename C>
  void tensorLists(const char*, std::array<std::vector<CellTensor>, N> R::*,
                   std::array<uint64_t, N> C::*claimed) {
    for (uint64_t n : claim.*claimed) fn(n);
  }
};

template <typename F>
void forEachClaimedLength(const VolumeGridClaim& claim, F fn) {
  // The empty braces initialise the visitor base. The visitor refers to `claim` and `fn`, which
  // both outlive this call.
  VolumeDispersionData::forEachDispersionField(ClaimedLengths<F>{{}, claim, fn});
}

// The dispersion records' tensor lists at their claimed lengths.
struct ClaimedLists : DispersionFieldVisitor {
  const VolumeGridClaim& claim;
  VolumeGrid& grid;
  template <typename R, size_t N, typename C>
  void tensorLists(const char*, std::array<std::vector<CellTensor>, N> R::*member,
                   std::array<uint64_t, N> C::*claimed) {
    // The claim's array and the grid's array share the length N, so claimed length k belongs to
    // list k.
    for (size_t k = 0; k < N; ++k) (grid.*member)[k].resize((claim.*claimed)[k]);
  }
};

}  // namespace

bool fitsUsableMemory(double bytes, uint64_t availableBytes) {
  return availableBytes == 0 || bytes <= kUsableMemoryShare * double(availableBytes);
}

uint64_t volumeGridHostBytes(const VolumeGridClaim& claim) {
  uint64_t tensorLists = claim.tensors + claim.conductivity;
  forEachClaimedLength(claim, [&](uint64_t n) { tensorLists += n; });
  uint64_t bytes = claim.cells * sizeof(VolumeCellMaterial) + tensorLists * sizeof(CellTensor) +
                   claim.localCells * sizeof(LocalRelaxationCell) +
                   claim.localPoles * sizeof(LocalRelaxationPole);
  // Validation builds the permittivity operator, and one passive operator at a time beside it.
  if (claim.tensors != 0)
    bytes += (tensorLists > claim.tensors ? 2 : 1) * claim.tensors * kOperatorBytesPerCell;
  return bytes;
}

// The order matters: once the cell count is within the budget, each list is either empty or
// exactly that long, which bounds the byte estimate at the end.
void checkVolumeGridClaim(const VolumeGridClaim& claim, uint64_t availableBytes) {
  const uint64_t cells = claimedCells(claim);
  if (cells > kVolumeVoxelBudget) throw std::runtime_error("Volume exceeds the voxel budget");
  if (claim.cells != cells)
    throw std::runtime_error("Invalid volume material count or CFL timestep");
  if (!emptyOrOnePerCell(claim.tensors, cells))
    throw std::invalid_argument("3D tensor material count mismatch");
  if (!emptyOrOnePerCell(claim.conductivity, cells))
    throw std::runtime_error("Passive tensor cell count mismatch");
  forEachClaimedLength(claim, [&](uint64_t n) {
    if (!emptyOrOnePerCell(n, cells))
      throw std::runtime_error("Passive tensor cell count mismatch");
  });
  // A sorted list without duplicates cannot hold more entries than there are cells.
  if (claim.localCells > cells)
    throw std::invalid_argument("Local relaxation cells must be sorted, unique and nonempty");
  // Dividing the limit instead of multiplying the claimed count keeps a huge claim from wrapping
  // around and passing.
  if (claim.localPoles > kMaxLocalRelaxationRecords / kLocalRecordsPerPole)
    throw std::invalid_argument("Local relaxation state budget exceeded");
  if (!fitsUsableMemory(double(volumeGridHostBytes(claim)), availableBytes))
    throw std::runtime_error("Volume exceeds the available memory");
}

VolumeGrid allocateVolumeGrid(const VolumeGridClaim& claim, uint64_t availableBytes) {
  checkVolumeGridClaim(claim, availableBytes);
  VolumeGrid grid;
  grid.size = claim.size;
  grid.cells.resize(claim.cells);
  grid.tensors.resize(claim.tensors);
  grid.conductivity.resize(claim.conductivity);
  VolumeDispersionData::forEachDispersionField(ClaimedLists{{}, claim, grid});
  // Reserved, not resized: the local list stays empty until the reader appends to it. The claimed
  // poles count in the check but get no storage here.
  grid.local.reserve(claim.localCells);
  return grid;
}

uint64_t availableHostBytes() { return systemMemory().availableBytes; }

}  // namespace pelk
