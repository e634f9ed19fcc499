#pragma once
// Moving the effective medium of a cut cell onto a volume grid: its relaxation terms either join
// the grid's at most eight shared times, are refitted onto them, or stay with the cell.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "materials/causal_palette.hpp"
#include "volume/volume_grid.hpp"

namespace pelk {

// Largest relative response error of a refit onto the grid's existing times.
constexpr double kMaxInterfaceRefitError = 0.005;

// The effective medium of one cut cell as the grid holds it.
struct InterfaceResponse {
  CellTensor permittivity{};
  CellTensor conductivity = kZeroCellTensor;  // S/m
  std::array<CellTensor, kMaxVolumePoles> susceptibility = zeroTensors<kMaxVolumePoles>();
  std::array<int32_t, kMaxVolumePoles> slot{};  // grid time of each used term
  std::array<double, kMaxVolumePoles> tauNs{};
  int32_t used = 0;
  double responseBound = 0.0;  // relative response error of a refit, 0 otherwise
  std::vector<LocalRelaxationPole> local;
};

struct InterfaceFit {
  InterfaceResponse response;
  bool accepted = false;
  // kPoleListFull: the grid has no time left; kPoleNotRepresentable: a time beyond float range.
  int32_t status = kPolesPlaced;
};

// One shared relaxation term of an interface cell.
struct SharedRelaxationTerm {
  CellTensor susceptibility = kZeroCellTensor;
  uint32_t pole = 0;
};

// A cut cell that received an effective tensor medium.
struct InterfaceCellRecord {
  uint64_t index = 0;
  CellTensor permittivity{};
  CellTensor conductivity = kZeroCellTensor;  // S/m
  std::vector<SharedRelaxationTerm> shared;   // at most eight
  std::vector<LocalRelaxationPole> local;
};

// Places the medium's terms on `grid`'s times (appending new ones while it has fewer than eight).
// When they do not fit, `localInterfacePoles` keeps them with the cell and `boundedPoleSharing`
// refits them onto the existing times. Throws std::invalid_argument "Invalid causal material pole
// count" for more than 17 terms.
InterfaceFit fitInterfaceResponse(VolumeGrid& grid, const CausalMaterial& medium,
                                  bool boundedPoleSharing, bool localInterfacePoles);

// Every term of the medium as a relaxation term of the cell's own.
InterfaceResponse interfaceResponseFromTensor(const CausalMaterial& medium);

InterfaceCellRecord interfaceCellRecord(uint64_t index, const InterfaceResponse& response);

// The effective medium of a plane of normal n between two cell-centred media, `fraction` of the
// cell holding p; none when the two need no dispersive treatment (no relaxation terms, or a
// perfect conductor). Throws std::invalid_argument "Invalid volume pole count" for a grid with
// more than eight times, and the interface builders' own refusals.
std::optional<CausalMaterial> dispersiveInterfaceTensor(
    const VolumeGrid& grid, const VolumeCellMaterial& p, double pInPlane,
    const VolumeCellMaterial& q, double qInPlane, const std::array<double, 3>& normal,
    double fraction);

// The passive medium of a plane between two non-dispersive cell media (their diagonal
// conductivities), with its one interfacial relaxation term when it has one.
CausalMaterial conductingInterfaceMedium(const VolumeCellMaterial& p, double pInPlane,
                                         const VolumeCellMaterial& q, double qInPlane,
                                         const std::array<double, 3>& normal, double fraction);

// The cell-centred permittivity tensor: the diagonal with the in-plane entry as xy.
CellTensor cellPermittivity(const VolumeCellMaterial& cell, double inPlane);

// Writes an interface cell into its cell-centred record: the diagonals of its tensors, its shared
// terms added into their grid times, and its permittivity's xy as the in-plane entry.
void applyInterfaceRecord(const InterfaceCellRecord& record, VolumeCellMaterial& cell,
                          double& inPlane);

}  // namespace pelk
