#include "app/energy_readout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelk {
namespace {

DiagnosticTile tile(float energy, float loss, float outflow, float source) {
  return {energy, loss, outflow, source, 0.5f, -0.5f, 3.0f, 0.0f};
}

// Two tiles whose sums are E = 6, L = 1, F = 2, W = 5 in field units.
const std::vector<DiagnosticTile> kTiles = {tile(2.0f, 0.25f, 0.5f, 2.0f),
                                            tile(4.0f, 0.75f, 1.5f, 3.0f)};

TEST(EnergyReadout, SumsTheTilesInTheUnitsOfTheSource) {
  const EnergyReadout relative = energyReadout(kTiles, {}, false);
  EXPECT_DOUBLE_EQ(relative.storedEnergy, 6.0);
  EXPECT_DOUBLE_EQ(relative.materialLoss, 1.0);
  EXPECT_DOUBLE_EQ(relative.outwardFlux, 2.0);
  EXPECT_DOUBLE_EQ(relative.sourceWork, 5.0);
  EXPECT_EQ(std::string(relative.energyUnit), "relative");
  EXPECT_EQ(std::string(relative.rateUnit), "relative / ns");
  EXPECT_FALSE(relative.balanceResidual);

  // The line source is SI per vertical metre: energy in units of the vacuum permittivity, and
  // rates per ns become rates per second.
  const EnergyReadout si = energyReadout(kTiles, {}, true);
  EXPECT_DOUBLE_EQ(si.storedEnergy, 6.0 * 8.8541878128e-12);
  EXPECT_DOUBLE_EQ(si.sourceWork, 5.0 * 0.0088541878128);
  EXPECT_EQ(std::string(si.energyUnit), "J/m");
  EXPECT_EQ(std::string(si.rateUnit), "W/m");
}

TEST(EnergyReadout, BalancesTheChangeOfStoredEnergyAgainstThePowerInAndOut) {
  // Stored energy grows from 10 to 16 over 2 ns: 3 per ns. In minus out: 5 - 1 - 2 = 2 per ns.
  const std::vector<EnergyHistoryEntry> history = {
      {1.0, {tile(4.0f, 0, 0, 0), tile(6.0f, 0, 0, 0)}},
      {2.0, {tile(5.0f, 0, 0, 0), tile(8.0f, 0, 0, 0)}},
      {3.0, {tile(6.0f, 0, 0, 0), tile(10.0f, 0, 0, 0)}},
  };
  const EnergyReadout relative = energyReadout(kTiles, history, false);
  ASSERT_TRUE(relative.balanceResidual);
  EXPECT_DOUBLE_EQ(*relative.balanceResidual, 1.0);
  EXPECT_DOUBLE_EQ(relative.windowNs, 2.0);
  const EnergyReadout si = energyReadout(kTiles, history, true);
  EXPECT_DOUBLE_EQ(*si.balanceResidual, 0.0088541878128);

  // One entry, or entries of one time, give no rate of change to compare.
  const std::vector<EnergyHistoryEntry> one = {history[0]};
  const std::vector<EnergyHistoryEntry> sameTime = {history[1], history[1]};
  EXPECT_FALSE(energyReadout(kTiles, one, false).balanceResidual);
  EXPECT_FALSE(energyReadout(kTiles, sameTime, false).balanceResidual);
}

}  // namespace
}  // namespace pelk
