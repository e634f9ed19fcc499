#pragma once
#include <glm/vec3.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "model/antenna_pattern.hpp"
#include "studies/global_energy.hpp"
#include "studies/surface_quadrature.hpp"

namespace pelk {

// The finite-distance cuts of a complete radiation measurement with its settling and audit
// figures: 181 receivers of cut "XY", then 181 of cut "XZ".
struct RadiationCutsTable {
  double radius = 1.0;  // m
  double frequencyGHz = 0.0;
  std::vector<glm::dvec3> receivers;  // plan coordinates, m
  std::vector<VolumePhasor> samples;
  double closedSurfacePowerW = 0.0;
  double settlingRelative = 0.0;  // final surface-phasor drift
  bool settled = false;
  double simulatedPeriods = 0.0;
  uint32_t settlingComparisons = 0;
  double unexplainedAc = 0.0;
  bool surfaceCheckComplete = false;
  double quadratureFieldDifference = 0.0;
  double quadraturePowerDifference = 0.0;
  double placementFieldDifference = 0.0;
  double placementPowerDifference = 0.0;
  double surfaceCheckDrift = 0.0;
  bool sourceWorkComplete = false;
  bool materialLossComplete = false;
  double sourceWorkW = 0.0;
  double absorbedW = 0.0;
  std::optional<GlobalEnergyResult> energy;
};

// A captured full-sphere pattern with the figures it was checked by.
struct FullSphereTable {
  const AntennaPatternData* pattern = nullptr;  // phase centre in plan coordinates
  double powerW = 0.0;
  double angularError = 0.0;
  double fluxError = 0.0;
  bool settled = false;
};

// The CSV files, with CR LF line ends, replacing the target in one step. std::invalid_argument
// for a table of the wrong size; "Could not save 3D radiation CSV", respectively "Could not save
// full-sphere radiation pattern" when the file cannot be written, and then the target is as it
// was.
void writeRadiationCutsCsv(const std::filesystem::path& path, const RadiationCutsTable& table);
void writeFullSphereCsv(const std::filesystem::path& path, const FullSphereTable& table);

}  // namespace pelk
