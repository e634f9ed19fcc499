/*
 * Writes the four study tables as CSV, reads the bytes back and checks column counts, row order
 * and number text. Small builders supply tables with a few marked values, so a marked value found
 * in the right column proves both its place and its format. The last two tests cover saves that
 * fail: the error names the table, the earlier file keeps its content, and nothing else is left in
 * the folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "csv_text.hpp"
#include "file_size_limit.hpp"
#include "files/radiation_csv.hpp"
#include "files/study_csv.hpp"
#include "message_of.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;

// A cuts table of 362 receivers whose first XZ sample carries a marked field.
RadiationCutsTable cutsTable() {
  RadiationCutsTable t;
  t.radius = 1.5;
  t.frequencyGHz = 2.4;
  // 0.4f is widened to a 64-bit value here, which the writer then prints as 0.40000000596.
  t.receivers.assign(362, glm::dvec3(1.0, 2.0, 0.4f));
  t.samples.resize(362);
  t.samples[181].magnetic[2] = {0.125, -3.0};
  t.settled = true;
  t.settlingComparisons = 7;
  return t;
}

// A 4 x 8 pattern: 5 polar rows of 8 samples.
AntennaPatternData smallPattern() {
  AntennaPatternData p;
  p.polarIntervals = 4;
  p.azimuthSamples = 8;
  p.frequencyGHz = 2.4;
  p.phaseCenter = {3.0, 2.5, 1.2};
  p.fields.resize(40);
  // Sample 39 is the last one: polar row 4, azimuth 7. With steps of 180 / 4 and 360 / 8 degrees,
  // both 45, it stands at 180 and 315 degrees.
  p.fields[39] = {std::complex<double>(1.0, 2.0), 0.0, std::complex<double>(0.0, -0.5)};
  return p;
}

size_t commas(const std::string& line) { return size_t(std::count(line.begin(), line.end(), ',')); }

// Splits at each comma and knows nothing of quotes, so quoted lists must use another separator.
// getline yields no field after a final comma: "a,b," gives two fields, not three. Rows that may
// end in an empty field therefore need commas() for a true count.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, ',');) out.push_back(f);
  return out;
}

TEST(StudyCsv, GridComparisonHeaderAndNumberFormats) {
  test::TempFolder scratch;
  GridComparisonRow row;
  row.coarseCells = 96;
  row.fineCells = 192;
  row.span = 0.4f;
  row.carrierGHz = 2.4;
  row.extendedAbsorber = true;
  row.coarsePowerW = 1.0 / 3.0;
  row.finePowerW = 1.5e-12;
  row.sourceMoments = {1e-6f, 2.0f, 0.5f};
  row.sourcePhases = {0.0f, 1.5f, -3.25f};
  row.boundaryPadding = true;
  row.fineTensorFallbackCells = 7;
  const fs::path path = scratch.path / "comparison.csv";
  writeGridComparisonCsv(path, row);
  const std::vector<std::string> l = test::crlfLines(test::fileBytes(path));
  // One header line and one data line. Later lines index into both, so a wrong count has to stop
  // the test here.
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(fields(l[0]).size(), 45u);
  EXPECT_TRUE(l[0].starts_with("coarse_cells,fine_cells,span_m,"));
  EXPECT_TRUE(l[0].ends_with(",coarse_tensor_fallback_cells,fine_tensor_fallback_cells"));
  const std::vector<std::string> f = fields(l[1]);
  ASSERT_EQ(f.size(), 45u);  // the quoted lists hold no comma
  EXPECT_EQ(f[0], "96");
  EXPECT_EQ(f[2], "0.40000000596");  // a 32-bit value widened first
  EXPECT_EQ(f[5], "2.4");
  EXPECT_EQ(f[6], "1");
  EXPECT_EQ(f[7], "0.333333333333");
  EXPECT_EQ(f[8], "1.5e-12");
  // List values are joined with semicolons inside quotes. 1e-6f shows its 32-bit rounding once
  // widened, just as the span does.
  EXPECT_EQ(f[13], "\"9.99999997475e-07;2;0.5\"");
  EXPECT_EQ(f[14], "\"0;1.5;-3.25\"");
  EXPECT_EQ(f[15], "boundary_padding");
  EXPECT_EQ(f[44], "7");

  row.sourceMoments.clear();
  row.boundaryPadding = false;
  writeGridComparisonCsv(path, row);
  // The second save goes to the same path and must replace the first table, not add to it.
  const std::vector<std::string> g = fields(test::crlfLines(test::fileBytes(path))[1]);
  // An empty list still fills its column with a pair of quotes, so the columns after it keep their
  // places.
  EXPECT_EQ(g[13], "\"\"");
  EXPECT_EQ(g[15], "spatial_grid");
}

TEST(StudyCsv, FarFieldCutsHaveBothCutsAndTheirUnits) {
  test::TempFolder scratch;
  FarFieldCuts cuts;
  cuts.frequencyGHz = 5.0;
  cuts.phaseCentre = {1.0, 2.0, 1.25};
  cuts.closedSurfacePowerW = 0.001;
  cuts.settled = true;
  cuts.fields.resize(kFarFieldCutDirections);
  cuts.fields[0][0] = {0.5, -0.25};
  const fs::path path = scratch.path / "farfield.csv";
  writeFarFieldCsv(path, cuts);
  const std::vector<std::string> l = test::crlfLines(test::fileBytes(path));
  // One header and two cuts of 181 directions.
  ASSERT_EQ(l.size(), 363u);
  EXPECT_EQ(fields(l[0]).size(), 25u);
  for (size_t i = 1; i < l.size(); ++i) {
    const std::vector<std::string> f = fields(l[i]);
    ASSERT_EQ(f.size(), 25u);
    EXPECT_EQ(f[0], i <= 181 ? "XY" : "XZ");
    EXPECT_EQ(f[1], std::to_string(2 * ((i - 1) % 181)));
    EXPECT_EQ(f[3], "exp(+i omega t)");
    EXPECT_EQ(f[12], "V (radius-scaled field)");
  }
  const std::vector<std::string> first = fields(l[1]);
  EXPECT_EQ(first[4], "1");
  EXPECT_EQ(first[6], "1.25");
  EXPECT_EQ(first[11], "1");
  EXPECT_EQ(first[13], "0.5");
  EXPECT_EQ(first[14], "-0.25");
  // 0 and 360 degrees of one cut point the same way.
  const std::vector<std::string> last = fields(l[181]);
  // Fields 7 to 9 hold the direction. The comparison allows a tiny difference, because the sine of
  // 360 degrees does not come out as exactly 0 in floating point.
  for (int a = 7; a <= 9; ++a) EXPECT_NEAR(std::stod(first[a]), std::stod(last[a]), 1e-12);
  // 45 steps of 2 degrees into the XZ cut is 90 degrees, where the direction points straight along
  // Z and field 9 is 1.
  const std::vector<std::string> xz90 = fields(l[182 + 45]);
  EXPECT_NEAR(std::stod(xz90[9]), 1.0, 1e-12);
}

TEST(StudyCsv, RadiationCutsHoldEveryReceiverWithTheAuditFiguresOrEmptyEnergyFields) {
  test::TempFolder scratch;
  RadiationCutsTable t = cutsTable();
  const fs::path path = scratch.path / "volume-radiation.csv";
  writeRadiationCutsCsv(path, t);
  std::vector<std::string> l = test::crlfLines(test::fileBytes(path));
  ASSERT_EQ(l.size(), 363u);
  const std::vector<std::string> header = fields(l[0]);
  ASSERT_EQ(header.size(), 42u);
  EXPECT_EQ(header[0], "cut");
  EXPECT_EQ(header[13], "Ex_real");
  EXPECT_EQ(header[41], "global_resolved");
  for (size_t i = 1; i < l.size(); ++i) {
    // 41 commas make 42 fields. fields() would report 41 for these rows, since their last field is
    // empty.
    ASSERT_EQ(commas(l[i]), 41u) << i;
    const std::vector<std::string> f = fields(l[i]);
    EXPECT_EQ(f[0], i <= 181 ? "XY" : "XZ");
    EXPECT_EQ(f[1], std::to_string(2 * ((i - 1) % 181)));
    EXPECT_EQ(f[4], "exp(+i omega t)");
    // Without an energy result the flag at index 36 is 0 and the five fields after it are empty,
    // not zero, so a reader can tell no result from a result of nothing.
    EXPECT_EQ(l[i].substr(l[i].size() - 7), ",0,,,,,") << "no energy result";
  }
  const std::vector<std::string> xz0 = fields(l[182]);
  EXPECT_EQ(xz0[2], "1.5");
  EXPECT_EQ(xz0[7], "0.40000000596") << "a 32-bit value widened";
  EXPECT_EQ(xz0[10], "1");
  EXPECT_EQ(xz0[12], "7");
  // The electric field takes columns 13 to 18 and the magnetic field 19 to 24, with a real and an
  // imaginary part per component. Component 2 of the marked sample therefore ends up in 23 and 24.
  EXPECT_EQ(xz0[23], "0.125");
  EXPECT_EQ(xz0[24], "-3");

  t.energy = GlobalEnergyResult{{0.0, 0.002, 0.0}, 0.01, 0.001, 0.002, true};
  writeRadiationCutsCsv(path, t);
  l = test::crlfLines(test::fileBytes(path));
  const std::vector<std::string> f = fields(l[1]);
  ASSERT_EQ(f.size(), 42u);
  // With a result present the flag becomes 1 and the five empty fields are filled, ending with
  // global_resolved.
  EXPECT_EQ(std::vector<std::string>(f.end() - 6, f.end()),
            (std::vector<std::string>{"1", "0.002", "0.01", "0.001", "0.002", "1"}));
}

TEST(StudyCsv, TheFullSphereTableHasOneRowPerPatternSamplePolesIncluded) {
  test::TempFolder scratch;
  const AntennaPatternData pattern = smallPattern();
  const fs::path path = scratch.path / "volume-full-sphere.csv";
  // The table refers to the pattern by pointer, so the pattern has to stay alive until the save
  // returns.
  writeFullSphereCsv(path, {&pattern, 0.004, 0.01, 0.02, true});
  const std::vector<std::string> l = test::crlfLines(test::fileBytes(path));
  // A header and 5 x 8 samples. The rows at 0 and 180 degrees are written in full, although the 8
  // directions of a pole coincide.
  ASSERT_EQ(l.size(), 41u);
  EXPECT_EQ(fields(l[0]).size(), 18u);
  const std::vector<std::string> last = fields(l[40]);
  ASSERT_EQ(last.size(), 18u);
  EXPECT_EQ(std::vector<std::string>(last.begin(), last.begin() + 12),
            (std::vector<std::string>{"180", "315", "2.4", "exp(+i omega t)", "3", "2.5", "1.2",
                                      "0.004", "0.01", "0.02", "1", "V"}));
  EXPECT_EQ(std::vector<std::string>(last.begin() + 12, last.end()),
            (std::vector<std::string>{"1", "2", "0", "0", "0", "-0.5"}));
  EXPECT_EQ(fields(l[9])[0], "45");
  EXPECT_EQ(fields(l[9])[1], "0");
}

TEST(StudyCsv, MissingFolderFailsWithEachFilesMessage) {
  const fs::path nowhere = fs::path("/nonexistent-pelk-folder") / "x.csv";
  FarFieldCuts cuts;
  cuts.fields.resize(kFarFieldCutDirections);
  EXPECT_EQ(messageOf([&] { writeGridComparisonCsv(nowhere, {}); }),
            "Could not save the grid comparison");
  EXPECT_EQ(messageOf([&] { writeFarFieldCsv(nowhere, cuts); }), "Could not save far-field cuts");
  const AntennaPatternData pattern = smallPattern();
  EXPECT_EQ(messageOf([&] { writeRadiationCutsCsv(nowhere, cutsTable()); }),
            "Could not save 3D radiation CSV");
  EXPECT_EQ(messageOf([&] { writeFullSphereCsv(nowhere, {&pattern}); }),
            "Could not save full-sphere radiation pattern");
}

TEST(StudyCsv, AFailedSaveLeavesThePreviousFileWholeAndAFifoAlone) {
  test::TempFolder scratch;
  FarFieldCuts cuts;
  cuts.fields.resize(kFarFieldCutDirections);
  const fs::path file = scratch.write("farfield.csv", std::string_view("previous"));
  const AntennaPatternData pattern = smallPattern();
  // The write fails part-way.
  test::withFileSizeLimit(4096, [&] {
    EXPECT_EQ(messageOf([&] { writeFarFieldCsv(file, cuts); }), "Could not save far-field cuts");
    EXPECT_EQ(messageOf([&] { writeRadiationCutsCsv(file, cutsTable()); }),
              "Could not save 3D radiation CSV");
  });
  // The sphere table is much shorter than the cuts, so it gets a lower limit. The limit has to
  // stay below the size of the table, or the save would succeed.
  test::withFileSizeLimit(1024, [&] {
    EXPECT_EQ(messageOf([&] { writeFullSphereCsv(file, {&pattern}); }),
              "Could not save full-sphere radiation pattern");
  });
  EXPECT_EQ(test::fileBytes(file), "previous");

  // Opened for writing, a FIFO would wait for a reader for ever.
  const fs::path fifo = scratch.path / "grid.csv";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(messageOf([&] { writeGridComparisonCsv(fifo, {}); }),
            "Could not save the grid comparison");
  EXPECT_TRUE(fs::is_fifo(fifo));
  // Just the two names made by the test may remain, so a failed save must also remove any
  // temporary file it made in this folder.
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{"farfield.csv", "grid.csv"}));
}

}  // namespace
}  // namespace pelk
