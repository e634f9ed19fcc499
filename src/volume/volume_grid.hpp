#pragma once
#include <array>
#include <complex>
#include <cstdint>
#include <vector>

#include "volume/cell_tensor.hpp"
#include "volume/volume_absorber.hpp"
#include "volume/volume_debye.hpp"
#include "volume/volume_dispersion.hpp"
#include "volume/volume_incident_waves.hpp"

namespace pelk {

constexpr int32_t kMinVolumeCellsPerAxis = 4;
constexpr int32_t kMaxVolumeCellsPerAxis = 2048;
constexpr uint64_t kVolumeVoxelBudget = 56623104;  // 384^3 cells
constexpr size_t kMaxVolumeSources = 8;
constexpr size_t kMaxCompositeWaves = 31;
// Permittivity tensors below 1 by rounding of a rotation are still accepted.
constexpr double kMinPermittivityEigenvalue = 0.999999;

// The constitutive record of one cell: its own x, y and z electric edges. 31 four-byte values,
// the layout the solvers upload.
struct VolumeCellMaterial {
  std::array<float, 3> epsilon{1.0f, 1.0f, 1.0f};  // relative permittivity, >= 1
  std::array<float, 3> sigma{0.0f, 0.0f, 0.0f};    // S/m
  uint32_t conductor = 0;  // perfect-conductor edges: bit 0 x, bit 1 y, bit 2 z
  std::array<std::array<float, 3>, kMaxVolumePoles> debye{};  // susceptibility per relaxation time

  bool operator==(const VolumeCellMaterial&) const = default;
};
static_assert(sizeof(VolumeCellMaterial) == 31 * 4);

struct LocalRelaxationPole {
  CellTensor susceptibility = kZeroCellTensor;  // positive semidefinite
  double tauNs = 1.0;
};

// A cell with relaxation terms of its own, beyond the grid's shared relaxation times.
struct LocalRelaxationCell {
  uint64_t index = 0;  // linear cell index, x fastest
  std::vector<LocalRelaxationPole> poles;  // 1 to 17
};

enum class VolumeCurrentProfile : int32_t { Gaussian = 0, FiniteBox = 1 };

// One impressed electric current source, 21 four-byte values.
struct VolumeSource {
  std::array<float, 3> position{};       // m, grid frame (cell index i at i x spacing)
  std::array<float, 3> orientation{};    // unit once installed
  std::array<float, 3> normalisation{};  // per component, > 0 once installed
  float width = 0.0f;                    // m, Gaussian standard deviation
  float amplitude = 0.0f;                // current moment
  float frequency = 0.0f;                // GHz
  float phase = 0.0f;                    // rad
  float pulseCycles = 0.0f;              // carrier cycles of the burst, 0: continuous
  VolumeCurrentProfile profile = VolumeCurrentProfile::Gaussian;
  std::array<int32_t, 3> boxLow{};   // finite box: lowest cell per axis
  std::array<int32_t, 3> boxHigh{};  // finite box: highest cell per axis
};
static_assert(sizeof(VolumeSource) == 21 * 4);

// The frozen description of one local volume on a Yee grid. Validate it with
// validateVolumeGrid; consumers never change it while they run. The absorber, the injection and
// each dispersion model keep their data in a record of their own, a base of the grid
// (volume_dispersion.hpp lists the models').
struct VolumeGrid : VolumeAbsorberData, VolumeInjectionData, VolumeDispersionData {
  std::array<int32_t, 3> size{0, 0, 0};
  std::array<float, 3> spacing{0.0f, 0.0f, 0.0f};  // m
  float dt = 0.0f;                                 // ns
  bool periodic = false;                           // all three axes
  uint32_t periodicAxes = 0;  // bit a: axis a periodic
  std::vector<VolumeCellMaterial> cells;     // x fastest, then y, then z
  std::vector<VolumeSource> sources;
  std::vector<CellTensor> tensors;       // relative permittivity: empty or one per cell
  std::vector<CellTensor> conductivity;  // S/m: empty or one per cell
  std::vector<LocalRelaxationCell> local;  // sorted by index, unique

  // True when cell `index` differs from vacuum anywhere in the constitutive data (exact
  // comparisons). Throws std::out_of_range for an index beyond the cells.
  bool isMaterialCell(uint64_t index) const;
  // True when cells a and b have the same conductor mask and, within a relative 1e-6, the same
  // permittivity, conductivity, active susceptibilities (tensors where the grid lists them) and
  // local relaxation terms.
  bool sameCellMaterial(uint64_t a, uint64_t b) const;
  // The cell's own relaxation terms, or an empty list.
  const std::vector<LocalRelaxationPole>& localPolesOf(uint64_t index) const;

  // The profile weight of `source` on the electric edge of component c of `cell`.
  double currentProfileWeight(const VolumeSource& source, const std::array<int32_t, 3>& cell,
                              int c) const;

  // Throws std::runtime_error unless the stored `sigma` (pole -1) or `debye`[pole] edge values
  // are those that the passive tensor list implies. An empty list passes.
  void checkPassiveEdgeCoefficients(const std::vector<CellTensor>& passive, int pole) const;

  // Every rule of one incident wave against this grid; std::runtime_error on the first one
  // broken. With `checkScatterers`, every material cell must keep clear of the wave's surface.
  void validateIllumination(const VolumeIllumination& wave, bool checkScatterers) const;
  // The primary wave with its scatterer check, then every further wave against it.
  void validateCompositeIllumination() const;

  // Installs per-cell permittivity tensors and derives every edge permittivity from them (and
  // turns a plain absorber into CPML). The grid is unchanged on a throw.
  void setPermittivityTensors(std::vector<CellTensor> permittivity);
  // Installs the conductivity and susceptibility tensor lists (each empty or one per cell) and
  // derives the edge conductivities and susceptibilities. The grid is unchanged on a throw.
  void setPassiveTensors(std::vector<CellTensor> conductivityTensors,
                         std::array<std::vector<CellTensor>, kMaxVolumePoles> susceptibility);
  // Replaces the local relaxation list; an invalid list leaves the previous one in place.
  void setLocalRelaxation(std::vector<LocalRelaxationCell> list);
};

// The effective periodic flag of axis a (all three when `periodic` is set).
bool isPeriodicAxis(const VolumeGrid& grid, int axis);
std::array<bool, 3> periodicFlags(const VolumeGrid& grid);
uint64_t volumeCellCount(const VolumeGrid& grid);
// Every cell's perfect-conductor mask, in cell order.
std::vector<uint32_t> conductorMasks(const VolumeGrid& grid);
uint32_t activePoles(const VolumeGrid& grid);

// A cell's material tensors: from the grid's lists where it has them, else the diagonal of the
// cell record.
CellTensor permittivityOf(const VolumeGrid& grid, size_t cell);
CellTensor conductivityOf(const VolumeGrid& grid, size_t cell);
CellTensor susceptibilityOf(const VolumeGrid& grid, uint32_t pole, size_t cell);
CellTensor diagonalTensor(const std::array<float, 3>& values);

// |a - b| <= 1e-6 max(1, |a|, |b|), for every component of two tensors.
bool relativelyEqual(double a, double b);
bool relativelyEqual(const CellTensor& a, const CellTensor& b);
// Diagonal entries pairwise equal and off-diagonal entries zero, by relative equality.
bool relativelyIsotropic(const CellTensor& t);

// Throws std::runtime_error with the first violated rule's sentence (std::invalid_argument for
// the tensor operator's and the local relaxation's own rules). Touches nothing.
void validateVolumeGrid(const VolumeGrid& grid);

// A copy of `grid` whose cell list is faulted in by the pool first: on one thread a large grid's
// copy spends most of its time in page faults.
VolumeGrid copyVolumeGrid(const VolumeGrid& grid);

// A validated uniform grid of one background permittivity, time step 0.95 of the Courant limit.
// The host memory is checked before the cell list is allocated.
VolumeGrid makeVolumeGrid(const std::array<int32_t, 3>& size, const std::array<float, 3>& spacing,
                          float background, bool periodic, int32_t pmlCells);

}  // namespace pelk
