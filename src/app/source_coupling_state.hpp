#pragma once
// What the App keeps of the two port studies of the local volume: the current-mode matrix of
// its sources with the "Local source coupling" section, and the receiving measurement with the
// "Incoming waves and receiving modes" section, each with the switches that show its field in the
// Local 3D window.
#include <array>
#include <cstdint>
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
  bool preview = false;  // the window shows the driven field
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
  std::optional<ModeNetworkSolution> receiveLoads;  // receiveComposite mirrors it
  std::array<double, 2> receiveLoadImpedance{};     // ohm: resistance, reactance
  std::array<float, 2> circularButtonAnchor{};      // screen point of "Circular +"
  // The window shows the incoming waves: the loaded composite, else the measurement's field.
  bool incomingWaveView = false;
  VolumeFieldView incomingRepresentation = VolumeFieldView::total;  // or scattered
  float incomingContrast = 1.0f;
  bool receiveComposite = false;
};

}  // namespace pelk
