#pragma once
#include <glm/vec3.hpp>

#include <array>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "studies/radiation_cuts.hpp"

namespace pelk {

// One completed two-grid accuracy comparison with the study settings it was built with, in the
// order of the CSV columns.
struct GridComparisonRow {
  uint32_t coarseCells = 0;
  uint32_t fineCells = 0;
  float span = 0.0f;
  float currentRadius = 0.0f;
  float currentMoment = 0.0f;
  double carrierGHz = 0.0;
  bool extendedAbsorber = false;
  double coarsePowerW = 0.0;
  double finePowerW = 0.0;
  double complexFarFieldDifference = 0.0;
  double powerDifference = 0.0;
  double coarseDrift = 0.0;
  double fineDrift = 0.0;
  std::vector<float> sourceMoments;  // A m, one per current source
  std::vector<float> sourcePhases;   // rad
  bool boundaryPadding = false;      // false: the grid was refined
  double secondSpan = 0.0;
  uint32_t interiorProbes = 0;
  double interiorDifference = 0.0;
  double coarseInteriorDrift = 0.0;
  double fineInteriorDrift = 0.0;
  double coarseUnexplainedAc = 0.0;
  double fineUnexplainedAc = 0.0;
  bool boundedPoleSharing = false;
  uint32_t coarseApproximatedCells = 0;
  uint32_t fineApproximatedCells = 0;
  double coarseResponseBound = 0.0;
  double fineResponseBound = 0.0;
  uint32_t coarseCapacityFallbackCells = 0;
  uint32_t fineCapacityFallbackCells = 0;
  bool finiteDipoles = false;
  float coarseDipoleLength = 0.0f;
  float fineDipoleLength = 0.0f;
  float coarseDipoleWidth = 0.0f;
  float fineDipoleWidth = 0.0f;
  float coarseDipoleGap = 0.0f;
  float fineDipoleGap = 0.0f;
  bool localInterfacePoles = false;
  uint32_t coarseLocalInterfaceCells = 0;
  uint32_t fineLocalInterfaceCells = 0;
  bool tensorObjectInterfaces = false;
  uint32_t coarseTensorFaceCells = 0;
  uint32_t fineTensorFaceCells = 0;
  uint32_t coarseTensorFallbackCells = 0;
  uint32_t fineTensorFallbackCells = 0;
};

// The far field of a radiation measurement in those directions: E x, y, z then Z0 H x, y, z,
// radius-scaled (V).
struct FarFieldCuts {
  double frequencyGHz = 0.0;
  glm::dvec3 phaseCentre{0.0, 0.0, 0.0};  // plan coordinates, m
  double closedSurfacePowerW = 0.0;
  bool settled = false;
  std::vector<std::array<std::complex<double>, 6>> fields;  // one per direction
};

// The CSV files, with CR LF line ends, replacing the target in one step; throw "Could not
// save ..." when they cannot be written, and then the target is as it was.
void writeGridComparisonCsv(const std::filesystem::path& path, const GridComparisonRow& row);
void writeFarFieldCsv(const std::filesystem::path& path, const FarFieldCuts& cuts);

}  // namespace pelk
