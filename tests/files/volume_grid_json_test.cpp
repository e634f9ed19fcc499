/*
 * Writes volume grids to JSON and reads them back, checking that the stored members survive, that
 * the text keeps its exact bytes and that damaged input is refused. Two local builders supply most
 * of the input: a plain 64-cell grid, which the refusal cases damage, and a grid with unusual
 * member values for the round trip. Cells are stored as indices into a list of distinct materials,
 * so several refusals concern the agreement between extent, indices and materials.
 */
#include "files/volume_grid_json.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "files/local_regions_fixture.hpp"
#include "message_of.hpp"
#include "platform/crypto.hpp"
#include "volume/volume_fixtures.hpp"

namespace pelk {
namespace {

using nlohmann::json;

// Four cells per axis is the smallest extent the refusal cases leave valid (3 is refused), and it
// gives 4 * 4 * 4 = 64 indices, the number those cases count on.
VolumeExchangeDomain uniformDomain() {
  VolumeExchangeDomain d;
  d.grid = makeVolumeGrid({4, 4, 4}, {0.01f, 0.01f, 0.01f}, 1.0f, false, 0);
  d.origin = {1.5, -2.25, 0.1};
  return d;
}

// A grid with every stored member away from its default: absorber, periodic axis, relaxation
// times, rotated permittivity tensors, a conductor edge and local relaxation terms.
VolumeExchangeDomain variedDomain() {
  VolumeExchangeDomain d;
  VolumeGrid& g = d.grid;
  g = makeVolumeGrid({8, 7, 6}, {0.01f, 0.0125f, 0.02f}, 1.0f, false, 1);
  g.periodicAxes = 4;
  g.cpml = true;
  g.cpmlFrequency = 2.4f;
  g.cpmlStrength = 0.7f;
  g.cpmlKappa = 3.0f;
  g.cpmlShift = 0.35f;
  g.poles = 1;
  // Eight different times, so that a lost or swapped entry shows in the comparison.
  g.tau = {0.05f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
  g.cells[7].debye[0] = {0.5f, 0.5f, 0.5f};
  g.cells[9].conductor = 1;
  // One tensor per cell, 8 * 7 * 6 = 336 of them; only cell 11 is given off-diagonal terms.
  std::vector<CellTensor> permittivity(g.cells.size());
  permittivity[11] = {4.0, 3.0, 2.5, 0.25, 0.0, -0.125};
  g.setPermittivityTensors(std::move(permittivity));
  g.setLocalRelaxation({{3, {{{0.5, 0.5, 0.5, 0.0, 0.0, 0.0}, 0.05}}}});
  d.origin = {-3.0, 4.0, 0.5};
  return d;
}

TEST(VolumeGridJson, EqualCellsShareOneMaterial) {
  const json uniform = volumeGridToJson(uniformDomain());
  EXPECT_EQ(uniform.at("materials").size(), 1u);
  EXPECT_EQ(uniform.at("indices"), json(std::vector<int>(64, 0)));
  EXPECT_EQ(uniform.at("tau").size(), 8u);

  VolumeExchangeDomain masked = uniformDomain();
  masked.grid.cells[5].conductor = 2;  // only the mask differs
  const json two = volumeGridToJson(masked);
  EXPECT_EQ(two.at("materials").size(), 2u);
  // Materials are numbered in the order the cells first use them: cell 5 adds number 1, and cell 6
  // goes back to number 0 instead of adding a third.
  EXPECT_EQ(two.at("indices")[5], 1);
  EXPECT_EQ(two.at("indices")[6], 0);
}

TEST(VolumeGridJson, AGridComesBackInEveryStoredMember) {
  for (const VolumeExchangeDomain& d : {uniformDomain(), variedDomain()}) {
    // The extra members go into a copy, so that d stays the expected value; a source or
    // illumination flag that leaked into the text would show up in the last two checks.
    VolumeExchangeDomain written = d;
    written.grid.illuminationEnabled = true;  // not stored
    written.grid.sources.push_back(VolumeSource{});
    // Dump and parse send the numbers through decimal text. The comparisons below are exact, so a
    // writer that rounded them would fail.
    const json text = json::parse(volumeGridToJson(written).dump());
    const VolumeExchangeDomain r = volumeGridFromJson(text, 0);
    const VolumeGrid& a = d.grid;
    const VolumeGrid& b = r.grid;
    EXPECT_EQ(r.origin, d.origin);
    EXPECT_EQ(b.size, a.size);
    EXPECT_EQ(b.spacing, a.spacing);
    EXPECT_EQ(b.dt, a.dt);
    EXPECT_EQ(b.periodic, a.periodic);
    EXPECT_EQ(b.periodicAxes, a.periodicAxes);
    EXPECT_EQ(b.pmlCells, a.pmlCells);
    EXPECT_EQ(b.cpml, a.cpml);
    EXPECT_EQ(b.cpmlFrequency, a.cpmlFrequency);
    EXPECT_EQ(b.cpmlStrength, a.cpmlStrength);
    EXPECT_EQ(b.cpmlKappa, a.cpmlKappa);
    EXPECT_EQ(b.cpmlShift, a.cpmlShift);
    EXPECT_EQ(b.adiabatic, a.adiabatic);
    EXPECT_EQ(b.poles, a.poles);
    EXPECT_EQ(b.tau, a.tau);
    EXPECT_EQ(b.cells, a.cells);
    EXPECT_EQ(b.tensors, a.tensors);
    EXPECT_EQ(b.conductivity, a.conductivity);
    EXPECT_EQ(b.debye, a.debye);
    // ASSERT ends the test on a mismatch, because the loop indexes both lists.
    ASSERT_EQ(b.local.size(), a.local.size());
    for (std::size_t i = 0; i < a.local.size(); ++i) {
      EXPECT_EQ(b.local[i].index, a.local[i].index);
      ASSERT_EQ(b.local[i].poles.size(), a.local[i].poles.size());
      EXPECT_EQ(b.local[i].poles[0].susceptibility, a.local[i].poles[0].susceptibility);
      EXPECT_EQ(b.local[i].poles[0].tauNs, a.local[i].poles[0].tauNs);
    }
    EXPECT_FALSE(b.illuminationEnabled);
    EXPECT_TRUE(b.sources.empty() && b.compositeWaves.empty());
  }
}

TEST(VolumeGridJson, DispersionFieldsComeBackAndAreWrittenAsBefore) {
  VolumeExchangeDomain d;
  d.grid = dispersiveTensorGrid();
  d.origin = {2.0, 0.0, -1.0};
  // Without second-pole values for each cell, the comparison of debye below would prove little.
  ASSERT_EQ(d.grid.debye[1].size(), d.grid.cells.size());
  // The hash covers the whole text, so a changed member order, spacing or number format fails even
  // if the reader still accepts it.
  const std::string text = volumeGridToJson(d).dump();
  const VolumeGrid b = volumeGridFromJson(json::parse(text), 0).grid;
  EXPECT_EQ(b.poles, d.grid.poles);
  EXPECT_EQ(b.tau, d.grid.tau);
  EXPECT_EQ(b.debye, d.grid.debye);
  EXPECT_EQ(b.cells, d.grid.cells);
  // The text as the format has always been written.
  EXPECT_EQ(sha256Hex(text), "c131d7b9118002f5260b102477e7fb2d18fb9691a17e2e10ea34e047416edbbe");
}

TEST(VolumeGridJson, ReaderRefusals) {
  const std::string budget = "Saved volume exceeds budget.";
  const std::string far = "Saved local region lies beyond 1000 m.";
  // An empty message means that the grid is read. The cases count from 64 cells and one material:
  // 64 added copies make 65 materials, index 1 is one past material 0, and 0.75 truncates to the
  // valid 0. An extent of 2048 cells per axis makes 2^33 cells, more than a 32-bit count can hold.
  const testing::JsonRefusalCase cases[] = {
      {"as written", [](json&) {}, ""},
      {"without the optional members", [](json& o) {
         o.erase("periodic");
         o.erase("periodicAxes");
         o.erase("adiabatic");
       }, ""},
      {"3 cells along x", [](json& o) { o["size"][0] = 3; }, "Invalid saved volume extent."},
      {"2049 cells along z", [](json& o) { o["size"][2] = 2049; }, "Invalid saved volume extent."},
      {"a negative count", [](json& o) { o["size"][1] = -4; }, "Invalid saved volume extent."},
      {"2048 cells per axis with one index",
       [](json& o) { o["size"] = {2048, 2048, 2048}; }, budget},
      {"the whole budget claimed with 64 indices",
       [](json& o) { o["size"] = {384, 384, 384}; }, budget},
      {"63 indices", [](json& o) { o["indices"].erase(0); }, budget},
      {"more materials than cells", [](json& o) {
         for (int i = 0; i < 64; ++i) o["materials"].push_back(o["materials"][0]);
       }, budget},
      {"an index one past the materials", [](json& o) { o["indices"][9] = 1; },
       "A saved grid cell refers to a material the grid does not hold."},
      {"a negative index", [](json& o) { o["indices"][9] = -1; }, "*"},
      {"a text index", [](json& o) { o["indices"][9] = "0"; }, "*"},
      {"a fractional index is truncated", [](json& o) { o["indices"][9] = 0.75; }, ""},
      {"no conductivity list", [](json& o) { o.erase("conductivity"); }, "*"},
      {"tau of seven times", [](json& o) { o["tau"].erase(7); }, "*"},
      {"local that is an object", [](json& o) { o["local"] = json::object(); }, "*"},
      {"origin at 1001 m", [](json& o) { o["origin"][1] = 1001.0; }, far},
      {"origin at 1e300 m", [](json& o) { o["origin"][0] = 1e300; }, far},
      {"spacing of 1e300 m", [](json& o) { o["spacing"][0] = 1e300; }, "*"},
      {"more than the memory free", [](json&) {}, "Volume exceeds the available memory", 4096},
  };
  for (const testing::JsonRefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes a freshly written object, so no damage carries over to the next one.
    json o = volumeGridToJson(uniformDomain());
    c.change(o);
    testing::expectRefusal(messageOf([&] { volumeGridFromJson(o, c.available); }), c.message);
  }
}

TEST(VolumeGridJson, ValidationOfTheRebuiltGridHasTheLastWord) {
  json o = volumeGridToJson(uniformDomain());
  o["materials"][0]["epsilon"][0] = 0.5;  // below vacuum
  EXPECT_NE(messageOf([&] { volumeGridFromJson(o, 0); }), "");
  // A new object keeps the bad permittivity above from causing this refusal. In vacuum, 1 cm cells
  // in three dimensions allow a step of about 0.01 m / (c * sqrt(3)) = 0.019 ns.
  json slow = volumeGridToJson(uniformDomain());
  slow["dt"] = 1.0;  // far beyond the Courant limit of 1 cm cells
  EXPECT_NE(messageOf([&] { volumeGridFromJson(slow, 0); }), "");
}

}  // namespace
}  // namespace pelk
