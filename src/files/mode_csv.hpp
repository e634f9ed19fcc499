#pragma once
// The CSV tables of the current-mode (port) and receiving measurements of a local volume, CR LF
// line ends, replacing the target in one step.
#include <array>
#include <complex>
#include <filesystem>
#include <optional>
#include <vector>

#include "volume/volume_grid.hpp"

namespace pelk {

// One current mode's source as the tables describe it.
struct ModeSourceRow {
  std::array<double, 3> positionM{};  // world: grid position plus the scene's origin
  std::array<double, 3> axis{};
  double radiusM = 0.0;
  bool finiteGap = false;
};

struct CurrentModeTable {
  double frequencyGHz = 0.0;
  double testingCurrentA = 0.0;
  double reciprocity = 0.0;
  std::vector<double> lengthsM;
  std::vector<ModeSourceRow> sources;
  std::vector<std::complex<double>> impedance;  // n x n, row = receiving mode
  std::vector<bool> settled;                    // per driven mode
  std::vector<double> settling;                 // per driven mode
  std::vector<double> unexplained;              // per driven mode
};

// The load solution a receiving table reports, with the series load it was solved for.
struct ReceiveLoads {
  std::vector<std::complex<double>> currents;  // A
  double resistanceOhm = 0.0;
  double reactanceOhm = 0.0;
};

struct ReceiveTable {
  double frequencyGHz = 0.0;
  bool settled = false;
  double drift = 0.0;
  double unexplained = 0.0;
  std::array<double, 3> phaseOrigin{};  // m, world
  std::vector<double> lengthsM;
  std::vector<std::complex<double>> voltages;
  std::vector<bool> finiteGap;             // per mode
  std::vector<VolumeIllumination> waves;   // the primary wave, then the composite ones
  std::optional<ReceiveLoads> loads;
};

// std::invalid_argument for lists of unequal length or no waves; "Could not save source coupling
// CSV", respectively "Could not save receiving response CSV." when the file cannot be written,
// and then the target is as it was.
void writeCurrentModesCsv(const std::filesystem::path& path, const CurrentModeTable& table);
void writeReceiveCsv(const std::filesystem::path& path, const ReceiveTable& table);

}  // namespace pelk
