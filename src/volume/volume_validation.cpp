/*
 * Checks a complete grid and throws the sentence of the first broken rule it meets.
 * validateVolumeGrid runs the checks in a fixed order: settings first, then sizes and time step,
 * then tensors, edges and sources, and the scan over all cells at the end. The order matters,
 * because later checks index lists and divide by spacings that validateExtent has already vouched
 * for. Nothing in the grid is changed, so it can run again after every modification.
 */
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "platform/worker_pool.hpp"

#include "model/physical_constants.hpp"
#include "volume/local_relaxation.hpp"
#include "volume/tensor_operator_3d.hpp"
#include "volume/volume_constants.hpp"
#include "volume/volume_grid.hpp"
#include "volume/volume_sources.hpp"

namespace pelk {
namespace {

constexpr float kMaxAbsorberStrength = 8.0f;
constexpr float kMaxCpmlKappa = 20.0f;
constexpr float kMaxCpmlShift = 2.0f;
// Leaves room for the rounding of a float time step that sits right at the stability limit.
constexpr double kCourantSlack = 1.000001;
constexpr double kEdgePermittivityTolerance = 1e-6;
// Applies to the squared length, since setVolumeSources stores the unit vector rounded to float.
constexpr double kOrientationTolerance = 1e-5;
// One bit per axis: 1 for x, 2 for y, 4 for z. It serves both as the full periodic mask and as the
// largest conductor mask.
constexpr uint32_t kAllAxes = 7;
constexpr size_t kCellBlock = 65536;

[[noreturn]] void refuse(const char* sentence) { throw std::runtime_error(sentence); }

bool finite(float v) { return std::isfinite(v); }

void validateAbsorber(const VolumeGrid& g) {
  constexpr const char* kAdiabatic = "Invalid experimental adiabatic absorber configuration";
  if (!finite(g.adiabatic) || g.adiabatic < 0.0f || g.adiabatic > kMaxAbsorberStrength)
    refuse(kAdiabatic);
  // A strength of 0 turns this absorber off and lifts the conditions. Otherwise it needs CPML and
  // both tensor lists, and excludes poles, local poles and illumination.
  if (g.adiabatic != 0.0f &&
      (!g.cpml || g.tensors.empty() || g.conductivity.empty() || g.poles != 0 || !g.local.empty() ||
       g.illuminationEnabled || !g.compositeWaves.empty()))
    refuse(kAdiabatic);
  constexpr const char* kCpml = "Invalid volume CPML configuration";
  if (!finite(g.cpmlFrequency) || g.cpmlFrequency <= 0.0f) refuse(kCpml);
  // CPML needs absorber cells and at least one axis that is not periodic. The frequency and
  // profile tests around this line apply even when CPML is off.
  if (g.cpml && (g.pmlCells == 0 || g.periodic || g.periodicAxes == kAllAxes)) refuse(kCpml);
  if (g.periodicAxes > kAllAxes) refuse(kCpml);
  constexpr const char* kProfile = "Invalid volume CPML profile";
  if (!finite(g.cpmlStrength) || g.cpmlStrength <= 0.0f || g.cpmlStrength > kMaxAbsorberStrength)
    refuse(kProfile);
  if (!finite(g.cpmlKappa) || g.cpmlKappa < 1.0f || g.cpmlKappa > kMaxCpmlKappa) refuse(kProfile);
  if (!finite(g.cpmlShift) || g.cpmlShift < 0.0f || g.cpmlShift > kMaxCpmlShift) refuse(kProfile);
}

void validateExtent(const VolumeGrid& g) {
  uint64_t cells = 1;
  double inverseSquares = 0.0;
  for (int a = 0; a < 3; ++a) {
    if (g.size[a] < kMinVolumeCellsPerAxis || g.size[a] > kMaxVolumeCellsPerAxis ||
        !finite(g.spacing[a]) || g.spacing[a] <= 0.0f)
      refuse("Invalid volume dimensions or spacing");
    // At least four cells must remain between the absorbers: with 12 absorber cells per side, 2 x
    // 12 + 3 = 27 cells are refused and 28 pass. The 64-bit arithmetic keeps a huge absorber count
    // from overflowing the int.
    if (g.pmlCells < 0 ||
        (!isPeriodicAxis(g, a) && 2 * int64_t(g.pmlCells) + 3 >= int64_t(g.size[a])))
      refuse("Volume absorber leaves no interior");
    cells *= uint64_t(g.size[a]);
    inverseSquares += 1.0 / (double(g.spacing[a]) * double(g.spacing[a]));
  }
  if (cells > kVolumeVoxelBudget) refuse("Volume exceeds the voxel budget");
  // The Courant limit for the vacuum speed of light: at 0.004 m spacing on all axes, sqrt(3) /
  // 0.004 = 433 per m allows a step of about 0.0077 ns. The cell count is settled here too, before
  // other checks walk the list beside the tensors.
  if (g.cells.size() != cells || !finite(g.dt) || g.dt <= 0.0f ||
      std::sqrt(inverseSquares) * double(g.dt) * kSpeedOfLightMPerNs > kCourantSlack)
    refuse("Invalid volume material count or CFL timestep");
}

void validatePermittivityTensors(const VolumeGrid& g) {
  if (g.tensors.empty()) return;
  if (g.pmlCells != 0 && !g.cpml)
    refuse("Rotated 3D materials require CPML for absorbing boundaries");
  // The operator gets its own copy of the tensors, so the grid keeps its list.
  const TensorOperator3D op = makeTensorOperator3D(
      g.size, std::vector<CellTensor>(g.tensors), periodicFlags(g), conductorMasks(g));
  // The time step is bounded with the vacuum speed, so no direction of a tensor may let waves run
  // faster than that.
  if (op.minEigenvalue < kMinPermittivityEigenvalue)
    refuse("3D tensor eigenvalues must be at least one for this CFL bound");
  for (size_t i = 0; i < g.cells.size(); ++i)
    for (int a = 0; a < 3; ++a) {
      // The cell records and the tensors both describe the edges and have to agree. The tolerance
      // is relative: an edge permittivity of 4 may differ by 4e-6.
      const double e = op.edgeDiagonal[i][a];
      if (std::fabs(double(g.cells[i].epsilon[a]) - e) > kEdgePermittivityTolerance * e)
        refuse("3D edge permittivity is inconsistent with cell tensors");
    }
}

void validateSources(const VolumeGrid& g) {
  if (g.sources.size() > kMaxVolumeSources ||
      (!g.sources.empty() && (g.periodic || g.periodicAxes != 0)))
    refuse("Invalid volume source count or periodic drive");
  for (const VolumeSource& s : g.sources) {
    if (!hasValidDrive(s)) refuse("Invalid volumetric drive");
    // Catches sources put into the grid without setVolumeSources, for example with a normalisation
    // still at 0. The support is measured again, because the grid's spacing or absorber may differ
    // from when the source was installed.
    for (int a = 0; a < 3; ++a) {
      if (!finite(s.position[a]) || !finite(s.orientation[a]) || !finite(s.normalisation[a]) ||
          s.normalisation[a] <= 0.0f)
        refuse("Unprepared volumetric source");
      const auto [low, high] = currentSupportInterval(g, s, a);
      if (!supportClearOfAbsorber(g, a, low, high))
        refuse("Volume current support reaches absorber or exterior");
    }
    double length2 = 0.0;
    for (float o : s.orientation) length2 += double(o) * double(o);
    if (std::fabs(length2 - 1.0) > kOrientationTolerance)
      refuse("Unnormalized volumetric source orientation");
  }
}

// The sentence of the first rule a cell breaks, or nothing: the dispersion models' own rules
// first.
const char* cellRefusal(const VolumeGrid& g, const VolumeCellMaterial& cell) {
  const char* refusal = nullptr;
  // The visit cannot be left early, so the test keeps the first sentence and skips the remaining
  // records.
  g.forEachDispersion([&](const auto& record) {
    if (!refusal) refusal = record.cellRefusal(cell);
  });
  if (refusal) return refusal;
  if (cell.conductor > kAllAxes) return "Invalid conductor edge mask";
  // A permittivity below 1 would break the vacuum-speed time step limit, and a negative
  // conductivity would add energy instead of absorbing it.
  for (int a = 0; a < 3; ++a)
    if (!finite(cell.epsilon[a]) || cell.epsilon[a] < 1.0f || !finite(cell.sigma[a]) ||
        cell.sigma[a] < 0.0f)
      return "Invalid passive volume material";
  return nullptr;
}

// Large grids are checked in blocks over the shared pool; the first block that finds a fault
// holds the first faulty cell, so the sentence is the one a scan in cell order gives.
void validateCells(const VolumeGrid& g) {
  const size_t count = g.cells.size();
  // Rounds up: 100000 cells make two blocks, the second with 34464 cells.
  const size_t blocks = (count + kCellBlock - 1) / kCellBlock;
  // Each block writes only its own slot, so the workers need no lock.
  std::vector<const char*> refusals(blocks, nullptr);
  const auto scan = [&](size_t first, size_t last) {
    for (size_t b = first; b < last; ++b)
      for (size_t i = b * kCellBlock, end = std::min(count, i + kCellBlock); i < end; ++i)
        if (const char* sentence = cellRefusal(g, g.cells[i])) {
          refusals[b] = sentence;
          // Leaves only the current block, as later cells in it cannot come first. Other blocks
          // still run, since an earlier one may hold an earlier fault.
          break;
        }
  };
  // A single block is scanned on the calling thread, without handing work to the pool.
  if (blocks > 1)
    sharedWorkerPool().parallelFor(blocks, 1, scan);
  else
    scan(0, blocks);
  for (const char* sentence : refusals)
    if (sentence) refuse(sentence);
}

}  // namespace

void validateVolumeGrid(const VolumeGrid& grid) {
  validateAbsorber(grid);
  grid.forEachDispersion([&](const auto& record) { record.validateSettings(grid); });
  validateExtent(grid);
  validatePermittivityTensors(grid);
  validateLocalRelaxation(grid);
  grid.checkPassiveEdgeCoefficients(grid.conductivity, -1);
  grid.forEachDispersion([&](const auto& record) { record.validatePassiveEdges(grid); });
  validateSources(grid);
  // Only a fully periodic grid is refused here. With one or two periodic axes the absorber may
  // stay on the remaining ones.
  if ((grid.periodic || grid.periodicAxes == kAllAxes) && grid.pmlCells != 0)
    refuse("Periodic volume cannot have a PML");
  grid.validateCompositeIllumination();
  validateCells(grid);
}

}  // namespace pelk
