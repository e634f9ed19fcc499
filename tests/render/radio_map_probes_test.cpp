/*
 * Looks up single points in a finished radio map: first which cells surround a point and with what
 * weights, then the power blended from the texels read back for those cells. The blend takes the
 * cell box from the first step, so both must agree on the order of the eight cells, in which x
 * changes fastest. Texels come either as four floats per cell or as packed values with separate
 * flag bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "render/radio_map_probes.hpp"

namespace pelk {
namespace {

RadioMapGrid cube8() {
  RadioMapGrid g;
  g.highX = g.highY = g.highZ = 8.0f;
  g.cellsX = g.cellsY = g.cellsZ = 8;
  return g;
}

TEST(RadioMapProbeCells, FacesCentresAndOutsidePoints) {
  const RadioMapGrid g = cube8();
  struct Case {
    const char* name;
    float x;
    bool valid;
    uint32_t first, used;
    float fraction;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Cells are 1 wide with centres at 0.5, 1.5 and so on. For x = 3.25 the position is 3.25 - 0.5 =
  // 2.75, so first is 2 and the fraction 0.75. At the last centre and beyond it there is no next
  // cell, and used drops to 1.
  const Case cases[] = {
      {"low face", 0.0f, true, 0, 2, 0.0f},        {"high face", 8.0f, true, 7, 1, 0.0f},
      {"centre of last cell", 7.5f, true, 7, 1, 0.0f}, {"between cells", 3.25f, true, 2, 2, 0.75f},
      {"outside", 8.01f, false, 0, 0, 0.0f},       {"not finite", nan, false, 0, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RadioMapCellBox box = radioMapProbeCells(g, c.x, 4.0f, 4.0f);
    EXPECT_EQ(box.valid, c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(box.first[0], c.first);
    EXPECT_EQ(box.used[0], c.used);
    EXPECT_FLOAT_EQ(box.fraction[0], c.fraction);
  }
}

// Four floats per cell of a 2 x 2 x 2 block: value, written, valid, computed.
std::vector<std::uint8_t> texels(const float (&values)[8], float valid = 1.0f) {
  std::vector<std::uint8_t> bytes(8 * 16);
  for (int c = 0; c < 8; ++c) {
    const float texel[4] = {values[c], 1.0f, valid, 1.0f};
    std::memcpy(bytes.data() + 16 * c, texel, 16);
  }
  return bytes;
}

TEST(RadioMapProbeValue, TrilinearSumInLinearPower) {
  const RadioMapGrid g = cube8();
  const RadioMapCellBox box = radioMapProbeCells(g, 3.25f, 4.0f, 4.0f);  // x 0.75, y and z 0.5
  const float values[8] = {1e-6f, 2e-6f, 1e-6f, 2e-6f, 1e-6f, 2e-6f, 1e-6f, 2e-6f};
  const RadioMapProbeResult r = radioMapProbeValue(texels(values), {}, box, true);
  EXPECT_TRUE(r.valid);
  EXPECT_TRUE(r.preview);
  // The x weights 0.25 and 0.75 give 0.25 * 1e-6 + 0.75 * 2e-6 = 1.75e-6, about -57.57 dBm.
  // Blending the dBm values would give about -57.74.
  EXPECT_NEAR(r.powerDbm, 10.0 * std::log10(1.75e-6), 1e-4);
}

TEST(RadioMapProbeValue, IncompleteOrSolidCellsInvalidateUnlessWeightless) {
  const RadioMapGrid g = cube8();
  const float values[8] = {1e-6f, 1e-6f, 1e-6f, 1e-6f, 1e-6f, 1e-6f, 1e-6f, 1e-6f};
  // Cells inside walls (third channel 0) never give a value.
  const RadioMapCellBox between = radioMapProbeCells(g, 3.25f, 4.0f, 4.0f);
  EXPECT_FALSE(radioMapProbeValue(texels(values, 0.0f), {}, between, false).valid);

  // Packed: the flags decide; on the low face the second x cell has weight 0 and is skipped.
  const RadioMapCellBox face = radioMapProbeCells(g, 0.0f, 1.0f, 1.0f);
  std::vector<std::uint8_t> packedValues(8 * 4);
  for (int c = 0; c < 8; ++c) std::memcpy(packedValues.data() + 4 * c, &values[c], 4);
  std::vector<std::uint8_t> flags(8 * 4, 0);
  // Even indices are the first x cell of each pair. The odd ones keep zero flags, so the valid
  // result below shows that cells of weight 0 are not looked at.
  for (int c = 0; c < 8; c += 2) {
    flags[4 * c + 1] = flags[4 * c + 2] = 255;
  }
  const RadioMapProbeResult r = radioMapProbeValue(packedValues, flags, face, false);
  EXPECT_TRUE(r.valid);
  EXPECT_NEAR(r.powerDbm, -60.0f, 1e-4f);
  flags[4 * 4 + 2] = 254;  // one counted cell not quite complete
  EXPECT_FALSE(radioMapProbeValue(packedValues, flags, face, false).valid);
}

}  // namespace
}  // namespace pelk
