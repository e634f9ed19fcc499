/*
 * Sums the averaged tiles into energy, loss, outflow and source work, then checks them against the
 * change of stored energy between the first and last history entries. Sums stay in field units
 * until the scales are applied at the end. The residual stays unset without a positive time span.
 */
#include "app/energy_readout.hpp"

#include "model/physical_constants.hpp"

namespace pelk {

namespace {

// One joule per nanosecond is 1e9 watts.
constexpr double kPerNanosecond = 1e9;

double storedEnergyOf(std::span<const DiagnosticTile> tiles) {
  double sum = 0.0;
  for (const DiagnosticTile& tile : tiles) sum += tile[kTileEnergy];
  return sum;
}

}  // namespace

EnergyReadout energyReadout(std::span<const DiagnosticTile> averagedTiles,
                            std::span<const EnergyHistoryEntry> history, bool calibratedLine) {
  EnergyReadout out;
  double energy = 0.0, loss = 0.0, flux = 0.0, work = 0.0;
  for (const DiagnosticTile& tile : averagedTiles) {
    energy += tile[kTileEnergy];
    loss += tile[kTileLoss];
    flux += tile[kTileOutflow];
    work += tile[kTileSource];
  }
  // Field values are in units where the permittivity of vacuum is 1 and time runs in ns.
  const double energyScale = calibratedLine ? kVacuumPermittivityFPerM : 1.0;
  const double rateScale = calibratedLine ? kVacuumPermittivityFPerM * kPerNanosecond : 1.0;
  if (calibratedLine) {
    out.energyUnit = "J/m";
    out.rateUnit = "W/m";
  }
  out.storedEnergy = energyScale * energy;
  out.materialLoss = rateScale * loss;
  out.outwardFlux = rateScale * flux;
  out.sourceWork = rateScale * work;
  if (history.size() >= 2) {
    out.windowNs = history.back().timeNs - history.front().timeNs;
    // Entries at one time give no rate of change.
    if (out.windowNs > 0.0) {
      const double change =
          (storedEnergyOf(history.back().tiles) - storedEnergyOf(history.front().tiles)) /
          out.windowNs;
      // Zero when the books balance: energy rising from 2 to 3 in 0.5 ns changes by 2 per ns,
      // which work 5, loss 1 and outflow 2 explain exactly.
      out.balanceResidual = rateScale * (change - (work - loss - flux));
    }
  }
  return out;
}

}  // namespace pelk
