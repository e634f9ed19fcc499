#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "volume/volume_cell_runs.hpp"
#include "volume/volume_grid.hpp"
#include "volume/volume_sources.hpp"

namespace pelk {

constexpr int32_t kMaxStructuralResolution = 1000000;

// What one absorber face of a built volume meets; each member 0 or 1.
struct VolumeBoundaryFace {
  uint8_t absorbing = 0;    // not periodic, and the grid has an absorber
  uint8_t material = 0;     // a non-vacuum cell in the first interior layer or the absorber
  uint8_t changing = 0;     // an absorber cell differs from the interior cell it continues
  uint8_t directional = 0;  // anisotropic permittivity, conductivity or susceptibility
  uint8_t dispersive = 0;   // a susceptibility or a cell's own relaxation term
  uint8_t metal = 0;        // a conductor edge

  bool operator==(const VolumeBoundaryFace&) const = default;
};
static_assert(sizeof(VolumeBoundaryFace) == 6);

// Counts over the absorbing faces.
struct BoundaryFaceSummary {
  uint32_t absorbing = 0;
  uint32_t changing = 0;
  uint32_t directional = 0;
  uint32_t dispersive = 0;
  uint32_t metal = 0;

  // Some absorbing face needs a material check; `absorbing` alone does not count.
  bool hasFeatures() const { return changing || directional || dispersive || metal; }
};

// How well the grid resolves the thin walls, layers and objects in the study box.
struct StructuralSampling {
  int32_t requiredResolution = 16;  // resolution that gives every sampled feature three cells
  uint64_t unresolvedCount = 0;     // features under three cells across at the requested one
  double minCellsAcross = 0.0;      // 0 when nothing was sampled

  bool resolved() const { return unresolvedCount == 0; }
};

// A built local volume: its grid placed in the world and what the volume window reports of it.
// Once its field is set up, the scene may keep its cell records as runs (packVolumeSceneCells):
// `grid.cells` is then empty and `cellRuns` holds them; volumeSceneGrid gives the grid whole.
struct VolumeScene {
  VolumeGrid grid;
  VolumeCellRuns cellRuns;
  std::array<VolumeBoundaryFace, 6> boundaryFaces{};  // x low, x high, y low, y high, z low, z high
  StructuralSampling thinStructures;
  std::vector<std::string> sourceIds;  // emitters that became current sources, in source order
  std::vector<FiniteDipole> finiteDipoles;
  std::array<float, 3> origin{0.0f, 0.0f, 0.0f};  // m: plan x, plan y, height of cell 0's corner
  int32_t outsideEmitters = 0;
  uint32_t neededResolution = 0;  // for 12 cells per shortest wavelength
  int32_t tensorObjectCount = 0;
  uint64_t planarInterfaceCells = 0;
  uint64_t fallbackInterfaceCells = 0;
  uint64_t causalConductingCells = 0;
  uint64_t relaxationCapacityFallbacks = 0;
  uint64_t relaxationRangeFallbacks = 0;
  uint64_t boundedMaterialCells = 0;
  uint64_t localRelaxationCells = 0;
  double responseBound = 0.0;  // largest relative response error of the bounded cells
  float cellsPerWavelength = 0.0f;
  float emitterRadiusCells = 0.0f;
  bool wavelengthResolved = false;
  bool emitterResolved = false;
  bool pulsed = false;
  bool hasMaterial = false;  // some cell holds a wall, an object or a floor
  uint64_t improvedTensorCells = 0;
  uint64_t averagedTensorCells = 0;
};

BoundaryFaceSummary summarizeBoundaryFaces(const std::array<VolumeBoundaryFace, 6>& faces);

// Moves the grid's cell records into `cellRuns` and returns the list, for the caller to free
// where it suits: freeing a large one takes a while. Nothing when the list is already empty.
[[nodiscard]] std::vector<VolumeCellMaterial> packVolumeSceneCells(VolumeScene& scene);
// As packVolumeSceneCells with `runs` packed from the grid's list already (off the caller's
// thread); runs of another list are refused.
[[nodiscard]] std::vector<VolumeCellMaterial> keepVolumeSceneCellRuns(VolumeScene& scene,
                                                                      VolumeCellRuns runs);
// A copy of the scene's grid with its cell records: from the list where it holds them, else made
// again from the runs.
VolumeGrid volumeSceneGrid(const VolumeScene& scene);

}  // namespace pelk
