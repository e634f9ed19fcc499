#include "field2d/field_diagnostics.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "field_fixtures.hpp"
#include "model/physical_constants.hpp"

namespace pelk {
namespace {

constexpr int32_t kCells = 48;  // 3 x 3 tiles; with the absorber fraction 0.12 cells 8 to 39 count
constexpr float kCell = 0.125f;
constexpr float kArea = kCell * kCell;

struct Uniform {
  FieldStudy study = vacuumStudy(kCells, kCell);
  ElectromagneticField state = zeroElectromagneticField(kCells);
  std::vector<float> before = std::vector<float>(size_t(kCells) * kCells, 0.0f);
  PolarizationState polarization, previous;

  // w = 0.4 now and 0.2 before (0.3 at the half step), p = 0.05, q = -0.02 everywhere.
  Uniform() {
    std::fill(state.a.begin(), state.a.end(), 0.3f);
    std::fill(state.b.begin(), state.b.end(), 0.1f);
    std::fill(state.p.begin(), state.p.end(), 0.05f);
    std::fill(state.q.begin(), state.q.end(), -0.02f);
    std::fill(before.begin(), before.end(), 0.2f);
  }
  std::vector<DiagnosticTile> tiles() const {
    return fieldDiagnostics({&study, &state, &before, &polarization, &previous, 10});
  }
};

double total(const std::vector<DiagnosticTile>& tiles, int v) {
  double sum = 0.0;
  for (const DiagnosticTile& t : tiles) sum += t[v];
  return sum;
}

TEST(FieldDiagnostics, UniformFieldEnergyLossAndFluxOverTheCountedCells) {
  Uniform u;
  ASSERT_EQ(diagnosticMargin(u.study), 8);
  const float rate = 0.01f / u.study.dt;  // sigma / epsilon0
  for (glm::vec4& e : u.study.electricCoefficients) e = {1.0f, 0.01f, 1.0f, 0.01f};
  const std::vector<DiagnosticTile> tiles = u.tiles();
  ASSERT_EQ(tiles.size(), 9u);
  const double w = 0.3, p = 0.05, q = -0.02, c = kSpeedOfLightMPerNsF;
  const double cellEnergy = 0.5 * kArea * (w * w + p * p + q * q);
  // A corner tile holds 8 x 8 counted cells, the middle tile all 256.
  EXPECT_NEAR(tiles[0][0], 64.0 * cellEnergy, 1e-6 * cellEnergy * 64.0);
  EXPECT_NEAR(tiles[4][0], 256.0 * cellEnergy, 1e-6 * cellEnergy * 256.0);
  EXPECT_NEAR(total(tiles, 0), 1024.0 * cellEnergy, 1e-5 * cellEnergy * 1024.0);
  EXPECT_NEAR(total(tiles, 1), 1024.0 * kArea * rate * w * w, 1e-4 * kArea * rate);
  // A uniform flux enters the counted area as fast as it leaves.
  EXPECT_NEAR(total(tiles, 2), 0.0, 1e-9);
  EXPECT_EQ(total(tiles, 3), 0.0);  // no sources
  EXPECT_NEAR(total(tiles, 4), 1024.0 * kArea * (-c * w * q), 1e-6);
  EXPECT_NEAR(total(tiles, 5), 1024.0 * kArea * (c * w * p), 1e-6);
  for (const DiagnosticTile& t : tiles) EXPECT_FLOAT_EQ(t[kTileLargest], 0.3f);
  EXPECT_EQ(tiles[0][kTileCells], 64.0f);
  EXPECT_EQ(tiles[1][kTileCells], 128.0f);
  EXPECT_EQ(tiles[4][kTileCells], 256.0f);

  // A perfect conductor in the counted area stores nothing.
  u.study.scalarCoefficients[size_t(20) * kCells + 20].x = -1.0f;
  EXPECT_NEAR(total(u.tiles(), 0), 1023.0 * cellEnergy, 1e-5 * cellEnergy * 1024.0);
  EXPECT_EQ(total(u.tiles(), kTileCells), 1023.0);
}

TEST(FieldDiagnostics, OutflowIsTheNetFluxThroughTheRing) {
  Uniform u;
  // q is -0.02 only in the right half: x flux leaves through the right side of the ring and
  // nothing enters on the left.
  for (int32_t j = 0; j < kCells; ++j) {
    for (int32_t i = 0; i < kCells; ++i) u.state.q[size_t(j) * kCells + i] = i >= 24 ? -0.02f : 0.0f;
  }
  const double sx = -kSpeedOfLightMPerNsF * 0.3 * -0.02;
  EXPECT_NEAR(total(u.tiles(), 2), 32.0 * sx * kCell, 1e-7);
}

TEST(FieldDiagnostics, TransverseElectricEnergyWithTensorCoupling) {
  Uniform u;
  u.study.transverseElectric = true;
  u.study.tensorCoupling = true;
  for (glm::vec4& e : u.study.electricCoefficients) e = {0.25f, 0.0f, 0.5f, 0.0f};  // exx 4, eyy 2
  for (glm::vec4& e : u.study.permittivity) e = {4.0f, 1.0f, 2.0f, 0.0f};
  const double w = 0.3, p = 0.05, q = -0.02;
  const double cell = 0.5 * kArea * (4.0 * p * p + 2.0 * q * q + w * w + 2.0 * 1.0 * p * q);
  EXPECT_NEAR(total(u.tiles(), 0), 1024.0 * cell, 1e-5 * 1024.0 * cell);
  EXPECT_EQ(total(u.tiles(), 1), 0.0);
}

// A polarization in equilibrium with the field (P = delta eps E) stores delta eps E^2 / 2 and
// loses nothing; one that lags loses power.
TEST(FieldDiagnostics, DebyePolesStoreAndLose) {
  for (bool te : {false, true}) {
    SCOPED_TRACE(te ? "TE" : "TM");
    Uniform u;
    u.study.transverseElectric = te;
    u.study.debyePoles = 1;
    u.study.debyeTau = {0.1f, 0.0f, 0.0f, 0.0f};
    for (glm::vec4& d : u.study.debyeStrength) d = {2.0f, 0.0f, 0.0f, 0.0f};
    u.polarization[0] = zeroElectromagneticField(kCells);
    u.previous[0] = zeroElectromagneticField(kCells);
    for (ElectromagneticField* f : {&u.polarization[0], &u.previous[0]}) {
      std::fill(f->a.begin(), f->a.end(), 2.0f * 0.15f);
      std::fill(f->b.begin(), f->b.end(), 2.0f * 0.15f);
      std::fill(f->p.begin(), f->p.end(), 2.0f * 0.05f);
      std::fill(f->q.begin(), f->q.end(), 2.0f * -0.02f);
    }
    const double w = 0.3, p = 0.05, q = -0.02;
    const double field = te ? 0.5 * kArea * (p * p + q * q + w * w)
                            : 0.5 * kArea * (w * w + p * p + q * q);
    const double stored = te ? 0.5 * kArea * 2.0 * (p * p + q * q) : 0.5 * kArea * 2.0 * w * w;
    EXPECT_NEAR(total(u.tiles(), 0), 1024.0 * (field + stored), 1e-5 * 1024.0 * (field + stored));
    EXPECT_NEAR(total(u.tiles(), 1), 0.0, 1e-9);
    // Without polarization the lag is the whole equilibrium value: loss (2 E)^2 / (2 tau).
    u.polarization[0] = u.previous[0] = zeroElectromagneticField(kCells);
    const double e2 = te ? p * p + q * q : w * w;
    EXPECT_NEAR(total(u.tiles(), 1), 1024.0 * kArea * 4.0 * e2 / (2.0 * 0.1), 1e-4 * 1024.0 * kArea);
  }
}

}  // namespace
}  // namespace pelk
