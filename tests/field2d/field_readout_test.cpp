/*
 * Pins down how a computed field is shown and sampled: the colour of a value, the cells and
 * weights behind a probe, point samples from the staggered arrays, and the opacity of the surface.
 * The direct colour formula is first checked against hand-worked colours and then serves as the
 * reference for the packed table lookup. The sampling tests fill or shift a small vacuum grid from
 * the shared fixture and compare with values worked out from cell coordinates.
 */
#include "field2d/field_readout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "field_fixtures.hpp"

namespace pelk {
namespace {

TEST(FieldReadout, ColourRunsFromTheBackgroundToTheSignColours) {
  struct Case {
    const char* name;
    float v, bandWidth, saturation;
    bool monochrome;
    glm::vec4 colour;
  };
  const glm::vec4 background{0.065f, 0.095f, 0.13f, 1.0f};
  const Case cases[] = {
      {"no field shows the background", 0.0f, 0.65f, 0.65f, false, background},
      {"a strong positive field, fully saturated", 10.0f, 0.65f, 1.0f, false,
       {0.23f, 0.95f, 0.83f, 1.0f}},
      {"a strong negative field, fully saturated", -10.0f, 0.65f, 1.0f, false,
       {0.9f, 0.38f, 0.7f, 1.0f}},
      // Y = 0.2126 x 0.23 + 0.7152 x 0.95 + 0.0722 x 0.83 = 0.788264.
      {"no saturation is the luminance", 10.0f, 0.65f, 0.0f, false,
       {0.788264f, 0.788264f, 0.788264f, 1.0f}},
      {"monochrome positive", 10.0f, 0.65f, 0.65f, true, {0.92f, 0.92f, 0.92f, 1.0f}},
      {"monochrome negative", -10.0f, 0.65f, 0.65f, true, {0.05f, 0.05f, 0.05f, 1.0f}},
      {"monochrome zero", 0.0f, 0.65f, 0.65f, true, {0.3f, 0.3f, 0.3f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const glm::vec4 got = fieldColour(c.v, 24.0f, c.bandWidth, c.saturation, c.monochrome);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.colour[i], 1e-6f);
  }
  // Half way up the smoothstep: m = 0.5 at |v| contrast = ln 2; band widths below 0.2 count as
  // 0.2.
  const float v = std::log(2.0f) / 24.0f;
  // The band width 0.05 passed below is raised to 0.2, so the exponent is 1 / 0.2 = 5 and k =
  // 0.5^5 = 0.03125; the expected green is 0.095 + 0.03125 x 0.855 = 0.1217.
  const float k = std::pow(0.5f, 1.0f / 0.2f);
  EXPECT_NEAR(fieldColour(v, 24.0f, 0.05f, 1.0f, false).y, 0.095f + k * (0.95f - 0.095f), 1e-6f);
}

TEST(FieldReadout, TheColourTableKeepsTheRampWithinOneDisplayStep) {
  // The CPU engine's colour pass reads the ramp from a table and packs eight bits per channel;
  // over the whole range of fields, the sign change and values that are no numbers, it must show
  // what the formula gives.
  struct Case {
    float contrast, bandWidth, saturation;
    bool monochrome;
  };
  const Case cases[] = {{24.0f, 0.65f, 0.65f, false}, {24.0f, 0.05f, 1.0f, false},
                        {200.0f, 2.0f, 0.0f, false}, {1.5f, 0.65f, 0.65f, true},
                        {24.0f, 0.2f, 0.65f, true}};
  std::vector<float> values = {0.0f, -0.0f, INFINITY, -INFINITY, NAN, 1e-30f, -1e-30f};
  for (int i = -20000; i <= 20000; ++i) values.push_back(float(i) * 5e-5f);
  for (int i = 0; i < 200; ++i) values.push_back(std::pow(1.2f, float(i - 100)));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "contrast " << c.contrast << ", band " << c.bandWidth
                                    << (c.monochrome ? ", monochrome" : ""));
    const FieldColourRamp ramp =
        fieldColourRamp(c.contrast, c.bandWidth, c.saturation, c.monochrome);
    float worst = 0.0f;
    for (float v : values) {
      const std::uint32_t packed = packedFieldColour(ramp, v);
      const glm::vec4 exact = fieldColour(v, c.contrast, c.bandWidth, c.saturation, c.monochrome);
      for (int ch = 0; ch < 4; ++ch) {
        // Channel ch sits in bits 8 ch to 8 ch + 7, so red is the lowest byte. Rounding to eight
        // bits alone can cost half a display step, which leaves the other half for the error of
        // the table.
        const float shown = float((packed >> (8 * ch)) & 0xffu) / 255.0f;
        worst = std::max(worst, std::fabs(shown - exact[ch]));
      }
    }
    EXPECT_LE(worst, 1.0f / 255.0f);
  }
}

TEST(FieldReadout, ProbesInterpolateTheFourCellsAroundThem) {
  FieldStudy s = vacuumStudy(32, 0.125f);
  // The shifted region is still 4 m wide, so 32 cells of 0.125 m fill it and dx and dy stay valid;
  // the non-zero corner shows whether the origin is subtracted.
  s.regionMin = {1.0f, 2.0f};
  s.regionMax = {5.0f, 6.0f};
  struct Case {
    const char* name;
    glm::vec2 point;
    bool inside;
    std::array<int32_t, 4> column, row;
    std::array<float, 4> weight;
  };
  // Cell coordinates are (point - region corner) / cell size - 0.5. For (1.71875, 3.03125) that is
  // 5.25 and 7.75, so the weights are 0.75 x 0.25, 0.25 x 0.25, 0.75 x 0.75 and 0.25 x 0.75. At y
  // = 5.9875 it is 31.4, held at 31, so the first pair takes the whole row weight.
  const Case cases[] = {
      {"the region's lower corner is inside, clamped to the first cell", {1.0f, 2.0f}, true,
       {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 0, 0, 0}},
      {"the centre of cell (5, 7)", {1.6875f, 2.9375f}, true, {5, 6, 5, 6}, {7, 7, 8, 8},
       {1, 0, 0, 0}},
      {"a quarter and three quarters past it", {1.71875f, 3.03125f}, true, {5, 6, 5, 6},
       {7, 7, 8, 8}, {0.1875f, 0.0625f, 0.5625f, 0.1875f}},
      {"the last row uses its clamped neighbour twice", {1.375f, 5.9875f}, true, {2, 3, 2, 3},
       {31, 31, 31, 31}, {0.5f, 0.5f, 0.0f, 0.0f}},
      {"the upper edge is outside", {2.0f, 6.0f}, false, {}, {}, {}},
      {"the right edge is outside", {5.0f, 3.0f}, false, {}, {}, {}},
      {"below the region", {2.0f, 1.99f}, false, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProbeTexels t = probeTexels(s, c.point);
    ASSERT_EQ(t.inside, c.inside);
    if (!c.inside) continue;
    EXPECT_EQ(t.column, c.column);
    EXPECT_EQ(t.row, c.row);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(t.weight[i], c.weight[i], 1e-5f);
  }
}

TEST(FieldReadout, SamplesAreCellCentredAndStayInsideTheGrid) {
  const int32_t n = 32;
  FieldStudy s = vacuumStudy(n, 0.125f);
  // A field linear in the cell indices, which bilinear interpolation reproduces exactly: w at the
  // point itself, p (on the face above each cell) half a cell lower, q half a cell to the left.
  ElectromagneticField f = zeroElectromagneticField(n);
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t i = 0; i < n; ++i) {
      const size_t k = size_t(j) * n + i;
      f.a[k] = 0.25f * float(i);
      f.b[k] = 0.5f * float(j);
      f.p[k] = float(j);
      f.q[k] = 2.0f * float(i);
    }
  }
  const glm::vec2 uv{7.3f, 12.6f};
  const glm::vec4 got = gatherFieldSample(s, f, uv);
  // Here x is 0.25 x 7.3 + 0.5 x 12.6 = 8.125, z is 12.1 and w is 13.6; ignoring the half-cell
  // offsets of p and q would give 12.6 and 14.6 for the last two.
  EXPECT_NEAR(got.x, 0.25f * uv.x + 0.5f * uv.y, 1e-5f);
  EXPECT_EQ(got.y, 0.0f);
  EXPECT_NEAR(got.z, uv.y - 0.5f, 1e-5f);
  EXPECT_NEAR(got.w, 2.0f * (uv.x - 0.5f), 1e-5f);
  // Outside the accepted range, from 1 up to but not including N - 2 = 30, the sample is zero
  // rather than an error: 0.9 lies below it and 30 is its excluded end.
  EXPECT_EQ(gatherFieldSample(s, f, {0.9f, 10.0f}), glm::vec4(0.0f));
  EXPECT_EQ(gatherFieldSample(s, f, {10.0f, float(n - 2)}), glm::vec4(0.0f));

  // Plan points: cell coordinate 1.0 is the first accepted, 0.999 is refused, N - 2 too.
  EXPECT_EQ(sampleCellCoordinates(s, {0.1875f, 0.1875f}), glm::vec2(1.0f, 1.0f));
  for (const glm::vec2 p : {glm::vec2(0.187375f, 1.0f), glm::vec2(1.0f, 0.187375f),
                            glm::vec2(0.125f * (n - 2) + 0.0625f, 1.0f)}) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
    EXPECT_THROW(
        {
          try {
            sampleCellCoordinates(s, p);
          } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Measurement surface outside field interior");
            throw;
          }
        },
        std::runtime_error);
  }
}

TEST(FieldReadout, SurfaceIsCutAwayOverWallsAndFadesWithTheField) {
  EXPECT_FLOAT_EQ(fieldSurfaceKeep(1.0f), 1.0f);
  EXPECT_FLOAT_EQ(fieldSurfaceKeep(2.0f), 1.0f);  // capped at 1
  // The ramp rises from 0 at 0.985 to 1 at 1, with 0.9925 as its midpoint. The argument acts as an
  // inverse permittivity, so vacuum keeps the surface while a wall, or the negative value of a
  // conductor, removes it.
  EXPECT_EQ(fieldSurfaceKeep(0.985f), 0.0f);
  EXPECT_EQ(fieldSurfaceKeep(0.25f), 0.0f);   // a wall of permittivity 4
  EXPECT_EQ(fieldSurfaceKeep(-1.0f), 0.0f);   // a conductor
  EXPECT_LT(fieldSurfaceKeep(0.9855f), kSurfaceCut);
  EXPECT_NEAR(fieldSurfaceKeep(0.9925f), 0.5f, 1e-4f);
  // A zero field still shows 18 percent of the chosen opacity, 0.18 x 0.7 = 0.126; a strong one
  // reaches the full 0.7.
  EXPECT_FLOAT_EQ(fieldSurfaceAlpha(1.0f, 0.0f, 24.0f, 0.7f), 0.18f * 0.7f);
  EXPECT_NEAR(fieldSurfaceAlpha(1.0f, 10.0f, 24.0f, 0.7f), 0.7f, 1e-6f);
  EXPECT_EQ(fieldSurfaceAlpha(1.0f, 10.0f, 24.0f, 0.0f), 0.0f);
}

}  // namespace
}  // namespace pelk
