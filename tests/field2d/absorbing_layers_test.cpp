#include "field2d/absorbing_layers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "field2d/field_fixtures.hpp"
#include "message_of.hpp"

namespace pelk {
namespace {

// A probe record that is not finite everywhere is a field that blew up, never a wave the layer
// took: its echo would read as nothing at all.
bool finiteRecord(const std::vector<float>& record) {
  return std::all_of(record.begin(), record.end(), [](float v) { return std::isfinite(v); });
}

FieldStudy absorberStudy(int32_t n, float fraction) {
  FieldStudy s = vacuumStudy(n, 0.02f);
  s.pmlFraction = fraction;
  return s;
}

TEST(AbsorbingLayers, GradedDampingGrowsTowardsTheEdgesOnly) {
  const int32_t n = 384;  // 0.12 x 384 = 46.08 cells of absorber
  const FieldStudy study = absorberStudy(n, 0.12f);
  const std::vector<glm::vec4> profile = pmlDampingProfile(study, true, 0.12f);
  auto at = [&](int32_t i, int32_t j) { return profile[size_t(j) * n + i]; };
  for (int32_t i = 47; i <= 336; ++i) {
    EXPECT_EQ(at(i, 200), glm::vec4(0.0f)) << i;  // the interior is not damped
  }
  for (int32_t i = 0; i < 46; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(at(i, 200).x, at(i + 1, 200).x);  // a and q along x, b and p along y
    EXPECT_GT(at(200, i).y, at(200, i + 1).y);
    EXPECT_FLOAT_EQ(at(i, 200).x, at(n - 1 - i, 200).x);
    EXPECT_FLOAT_EQ(at(200, i).y, at(200, n - 1 - i).y);
    // Faces lie half a cell further in than their cell centre.
    EXPECT_LT(at(i, 200).w, at(i, 200).x);
    EXPECT_FLOAT_EQ(at(i, 200).w, at(n - 2 - i, 200).w);
    EXPECT_FLOAT_EQ(at(200, i).z, at(200, n - 2 - i).z);
  }
  EXPECT_EQ(at(0, 200).y, 0.0f);
  EXPECT_EQ(at(200, 0).x, 0.0f);
}

TEST(AbsorbingLayers, GradedProfileChecksItsFractionOnlyWhenUsed) {
  const FieldStudy study = absorberStudy(64, 0.12f);
  FieldStudy convolutional = study;
  convolutional.convolutionPml = true;
  struct Case {
    const char* name;
    const FieldStudy* study;
    bool electromagnetic;
    float fraction;
    bool refused, zero;
  };
  const Case cases[] = {{"largest fraction", &study, true, 0.4f, false, false},
                        {"too wide", &study, true, 0.41f, true, false},
                        {"no absorber", &study, true, 0.0f, true, false},
                        {"not a number", &study, true, NAN, true, false},
                        {"scalar field", &study, false, 0.41f, false, true},
                        {"convolutional absorber", &convolutional, true, 0.41f, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<glm::vec4> profile;
    EXPECT_EQ(messageOf<std::runtime_error>(
                  [&] { profile = pmlDampingProfile(*c.study, c.electromagnetic, c.fraction); }),
              c.refused ? "Invalid PML fraction" : "");
    if (c.refused) continue;
    ASSERT_EQ(profile.size(), 64u * 64u);
    EXPECT_EQ(profile[0] == glm::vec4(0.0f), c.zero);
  }
}

TEST(AbsorbingLayers, ConvolutionalProfileStretchesOnlyTheLayer) {
  const int32_t n = 384;
  const FieldStudy study = absorberStudy(n, 0.12f);
  const std::vector<CpmlCoefficients> standard = cpmlProfile(study, 4.0f, 0.05f, 1.5f);
  const std::vector<CpmlCoefficients> extended = cpmlProfile(study, 1.0f, 0.0f, 8.0f);
  const CpmlCoefficients& interior = standard[size_t(200) * n + 200];
  for (int s = 0; s < 4; ++s) {
    // Interior differences pass unchanged and their auxiliary state stays zero.
    EXPECT_EQ(interior.a[s], 0.0f);
    EXPECT_EQ(interior.b[s], 1.0f);
    EXPECT_EQ(interior.r[s], 1.0f);
  }
  const CpmlCoefficients& corner = standard[0];
  EXPECT_FLOAT_EQ(corner.r[0], 0.25f);  // kappa 4 at the outer edge
  EXPECT_FLOAT_EQ(corner.r[1], 0.25f);
  EXPECT_LT(corner.b[0], 1.0f);
  EXPECT_LT(corner.a[0], 0.0f);
  // The extended profile does not stretch, has no frequency shift and a stronger conductivity.
  const CpmlCoefficients& edge = extended[0];
  EXPECT_EQ(edge.r[0], 1.0f);
  EXPECT_FLOAT_EQ(edge.a[0], edge.b[0] - 1.0f);
  EXPECT_LT(edge.b[0], corner.b[0]);
}

TEST(AbsorbingLayers, ConvolutionalProfileRefusals) {
  const FieldStudy study = absorberStudy(64, 0.12f);
  const char* grid = "Invalid CPML grid dimensions, timestep or absorber width";
  const char* profile = "Invalid CPML profile";
  struct Case {
    const char* name;
    void (*change)(FieldStudy&);
    float kappa, alpha, sigma;
    const char* message;
  };
  const Case cases[] = {
      {"standard", [](FieldStudy&) {}, 4.0f, 0.05f, 1.5f, ""},
      {"kappa below one", [](FieldStudy&) {}, 0.9f, 0.05f, 1.5f, profile},
      {"negative shift", [](FieldStudy&) {}, 4.0f, -0.1f, 1.5f, profile},
      {"no conductivity", [](FieldStudy&) {}, 4.0f, 0.05f, 0.0f, profile},
      {"two cells", [](FieldStudy& s) { s.cells = 2; }, 4.0f, 0.05f, 1.5f, grid},
      {"cells missing", [](FieldStudy& s) { s.scalarCoefficients.pop_back(); }, 4.0f, 0.05f, 1.5f,
       grid},
      {"no time step", [](FieldStudy& s) { s.dt = 0.0f; }, 4.0f, 0.05f, 1.5f, grid},
      {"no wavelength", [](FieldStudy& s) { s.wavelength = NAN; }, 4.0f, 0.05f, 1.5f, grid},
      {"too wide", [](FieldStudy& s) { s.pmlFraction = 0.45f; }, 4.0f, 0.05f, 1.5f, grid},
      {"grid first", [](FieldStudy& s) { s.dx = -1.0f; }, 0.5f, 0.05f, 1.5f, grid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldStudy s = study;
    c.change(s);
    EXPECT_EQ(messageOf<std::runtime_error>([&] { cpmlProfile(s, c.kappa, c.alpha, c.sigma); }),
              c.message);
  }
}

// A two-cycle pulse from a source 40 cells from the left edge of a 128-cell grid, probed 24
// cells from that edge. The grid is embedded at `offset` in a grid of n cells, so a 384-cell grid
// without absorber gives the free-space field until its own edges answer.
std::vector<float> probe(int32_t n, int32_t offset, bool transverseElectric, int absorber,
                         int32_t steps) {
  FieldStudy s = vacuumStudy(n, 0.01f, transverseElectric);
  s.convolutionPml = absorber == 2;
  addSource(s, float(offset + 40), float(offset + 64), 1.5f, 1.5f, 2.0f);
  if (s.convolutionPml) s.cpml = cpmlProfile(s, 4.0f, 0.05f, 1.5f);
  const std::vector<glm::vec4> profile =
      absorber == 1 ? pmlDampingProfile(s, true, s.pmlFraction)
                    : std::vector<glm::vec4>(size_t(n) * n, glm::vec4(0.0f));
  return recordOutOfPlane(s, profile, steps, {(offset + 64) * n + offset + 24}, nullptr)[0];
}

// The wave that comes back from the absorber at normal incidence, against the one from the bare
// grid edge, before any wave from the other sides reaches the probe. The profiles aim at 1e-10
// in theory; the grid reflects about 1e-5 of the wave, and 2e-4 (-74 dB) is the bound.
TEST(AbsorbingLayers, AbsorbersReflectLittleAtNormalIncidence) {
  const int32_t steps = 215;
  for (bool transverseElectric : {false, true}) {
    const std::vector<float> free = probe(384, 128, transverseElectric, 0, steps);
    const std::vector<float> edge = probe(128, 0, transverseElectric, 0, steps);
    ASSERT_TRUE(finiteRecord(free) && finiteRecord(edge));
    for (int absorber : {1, 2}) {
      SCOPED_TRACE(std::string(transverseElectric ? "TE " : "TM ") +
                   (absorber == 1 ? "graded" : "convolutional"));
      const std::vector<float> absorbed = probe(128, 0, transverseElectric, absorber, steps);
      ASSERT_TRUE(finiteRecord(absorbed));
      float reflected = 0.0f, bare = 0.0f;
      for (int32_t k = 0; k < steps; ++k) {
        reflected = std::max(reflected, std::fabs(absorbed[k] - free[k]));
        bare = std::max(bare, std::fabs(edge[k] - free[k]));
      }
      ASSERT_GT(bare, 0.0f);
      EXPECT_LT(reflected / bare, 2e-4f);
    }
  }
}

// A vacuum grid of n cells whose edges carry the scalar sponge of a `layerOf`-cell grid, with a
// source at cell (centre, centre) and the field recorded at (x, y) after every step.
std::vector<float> spongeRecord(int32_t n, int32_t layerOf, float centre, float cellsPerWavelength,
                                float cycles, int32_t x, int32_t y, int32_t steps) {
  FieldStudy s = vacuumStudy(n, 0.03f);
  s.wavelength = cellsPerWavelength * 0.03f;
  for (int32_t j = 0; j < n; ++j)
    for (int32_t i = 0; i < n; ++i)
      s.scalarCoefficients[size_t(j) * n + i].y =
          float(scalarAbsorberLoss(std::min({i, j, n - 1 - i, n - 1 - j}), layerOf));
  addSource(s, centre, centre, 4.0f, 4.0f, cycles);
  ScalarFieldState state = zeroScalarField(n);
  std::vector<float> record;
  for (int32_t k = 0; k < steps; ++k) {
    stepScalarFieldCpu(s, state, k);
    record.push_back(state.u[size_t(y) * n + x]);
  }
  return record;
}

TEST(AbsorbingLayers, TheScalarSpongeGrowsTowardsTheEdgesOfItsLayer) {
  for (int32_t n : {64, 384, 1024}) {
    SCOPED_TRACE(n);
    const int32_t width = int32_t(std::ceil(0.15 * n));
    EXPECT_GT(scalarAbsorberLoss(0, n), 0.0);
    EXPECT_LE(scalarAbsorberLoss(0, n), 0.25);
    for (int32_t d = 0; d + 1 < width; ++d)
      EXPECT_GT(scalarAbsorberLoss(d, n), scalarAbsorberLoss(d + 1, n)) << d;
    EXPECT_EQ(scalarAbsorberLoss(width, n), 0.0);
  }
  EXPECT_DOUBLE_EQ(scalarAbsorberLoss(0, 160), 0.25);  // a layer of 24 cells
}

// What comes back to a probe just inside the sponge of the default 384-cell grid, against a grid
// three times larger whose edges are too far to answer in time: the echo of the default teaching
// carrier (40 cells per wavelength) and of pulses of 8 and 10 cycles (their assessed wavelengths
// at 384 cells) stays below -30 dB of the wave that passed.
TEST(AbsorbingLayers, TheScalarSpongeEchoesTheTeachingWavesBelowMinus30Db) {
  constexpr int32_t kGrid = 384;
  const int32_t layer = int32_t(std::ceil(0.15 * kGrid));
  const int32_t n = 2 * layer + 120;
  const int32_t steps = int32_t(1.8f * float(n) / 0.42f);
  struct Case {
    float cellsPerWavelength;
    float cycles;
  };
  for (const Case& c : {Case{40.0f, 0.0f}, Case{45.0f, 8.0f}, Case{42.0f, 10.0f}}) {
    SCOPED_TRACE(c.cycles);
    const int32_t x = layer + 4, y = n / 2;
    const std::vector<float> small =
        spongeRecord(n, kGrid, float(n) / 2.0f, c.cellsPerWavelength, c.cycles, x, y, steps);
    const std::vector<float> large = spongeRecord(3 * n, kGrid, 1.5f * float(n),
                                                  c.cellsPerWavelength, c.cycles, x + n, y + n, steps);
    ASSERT_TRUE(finiteRecord(small) && finiteRecord(large));
    float echo = 0.0f, wave = 0.0f;
    for (int32_t k = 0; k < steps; ++k) {
      echo = std::max(echo, std::fabs(small[k] - large[k]));
      wave = std::max(wave, std::fabs(large[k]));
    }
    ASSERT_GT(wave, 0.0f);
    EXPECT_LT(20.0f * std::log10(echo / wave), -30.0f);
  }
}

}  // namespace
}  // namespace pelk
