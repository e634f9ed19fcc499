#pragma once
#include <optional>
#include <span>

#include "field2d/diagnostic_tile.hpp"

namespace pelk {

// The lines of the "Energy diagnostics" window: the averaged tiles summed, in the units of the
// field's source, and the balance between the change of stored energy over the history and the
// mean power that goes in and out.
struct EnergyReadout {
  double storedEnergy = 0.0;
  double materialLoss = 0.0;
  double outwardFlux = 0.0;
  double sourceWork = 0.0;
  const char* energyUnit = "relative";
  const char* rateUnit = "relative / ns";
  std::optional<double> balanceResidual;  // with two or more history entries apart in time
  double windowNs = 0.0;
};

// `calibratedLine`: the field runs the 2D electric line source, whose values are SI per vertical
// metre (J/m, W/m); otherwise they are in normalised field units.
EnergyReadout energyReadout(std::span<const DiagnosticTile> averagedTiles,
                            std::span<const EnergyHistoryEntry> history, bool calibratedLine);

}  // namespace pelk
