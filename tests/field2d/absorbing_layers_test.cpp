#include "field2d/absorbing_layers.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "field2d/field_fixtures.hpp"
#include "materials/error_message.hpp"

namespace pelk {
namespace {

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
    EXPECT_EQ(errorMessage<std::runtime_error>(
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
    EXPECT_EQ(errorMessage<std::runtime_error>([&] { cpmlProfile(s, c.kappa, c.alpha, c.sigma); }),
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
    for (int absorber : {1, 2}) {
      SCOPED_TRACE(std::string(transverseElectric ? "TE " : "TM ") +
                   (absorber == 1 ? "graded" : "convolutional"));
      const std::vector<float> absorbed = probe(128, 0, transverseElectric, absorber, steps);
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

}  // namespace
}  // namespace pelk
