#pragma once
// What the App keeps of the two port studies of the local volume: the current-mode matrix of
// its sources with the "Local source coupling" section, and the receiving measurement with the
// "Incoming waves and receiving modes" section. The preview flags of the Local 3D window
// (`portsPreview`, `incomingWaveView`, `receiveComposite`, `incomingContrast`) stay in
// LocalVolumeState.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "solver/current_mode_measurement.hpp"
#include "solver/receive_measurement.hpp"
#include "solver/volume_stepper.hpp"
#include "studies/incident_waves.hpp"
#include "studies/mode_network.hpp"
#include "volume/volume_grid.hpp"

namespace pelk {

struct SourceCouplingState {
  CurrentModeMeasurement currentModes;
  std::string currentModeStatus;
  bool openRequest = false;    // force the section open on the next frame
  bool scrollRequest = false;  // scroll its matrix into view
  float sourceVoltage = 0.1f;  // V, peak drive of source 1
  std::array<float, 2> seriesLoad{50.0f, 0.0f};  // ohm: resistance, reactance of every mode
  std::optional<ModeNetworkSolution> appliedCurrents;
};

struct ReceivingState {
  ReceiveMeasurement receive;
  IncidentWaveSettings incidentWave;
  std::vector<IncidentWaveSettings> extraWaves;  // at most kMaxExtraIncidentWaves
  VolumeGrid receiveGrid;  // the built grid lit by the incoming waves, later with its loads
  VolumeStepper receiveStepper;    // the composite field once loads are applied
  std::string receiveStatus;
  bool openRequest = false;
  bool scrollRequest = false;
  std::optional<ModeNetworkSolution> receiveLoads;  // LocalVolumeState::receiveComposite mirrors it
  std::array<double, 2> receiveLoadImpedance{};     // ohm: resistance, reactance
  std::array<float, 2> circularButtonAnchor{};      // screen point of "Circular +"
};

}  // namespace pelk
