/*
 * Checks the two CSV exports of the volume studies. With no finished result, both savers must
 * refuse with a message and leave no file behind. A comparison filled in by hand is then saved and
 * read back through csvColumns, which pairs each header name with its value. The same comparison
 * is tried in three states, unfinished, complete and running again, and just the complete one may
 * be written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/app_study_csv.hpp"
#include "app/app_volume_radiation.hpp"
#include "message_of.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

TEST(AppStudyCsv, RefusesWithoutACompletedResultAndWritesNothing) {
  test::TempFolder scratch;
  App app;
  const auto grid = scratch.path / "Pelk-grid-comparison.csv";
  const auto far = scratch.path / "volume-farfield.csv";
  EXPECT_EQ(messageOf([&] { saveGridComparisonCsv(app.localVolume, grid); }),
            "Complete a two-grid comparison before saving it");
  EXPECT_EQ(messageOf([&] { saveFarFieldCsv(app, far); }),
            "Complete the radiation measurement before exporting far-field cuts");
  EXPECT_FALSE(std::filesystem::exists(grid));
  EXPECT_FALSE(std::filesystem::exists(far));
}

// The header's names and the data line's fields, split at the commas outside quotes.
std::vector<std::pair<std::string, std::string>> csvColumns(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string header, data;
  std::getline(in, header);
  std::getline(in, data);
  // The quote marks switch the state but stay in the field, so expected texts for quoted lists
  // carry their own quotes. Carriage returns are dropped because the file is read in binary mode.
  const auto split = [](const std::string& line) {
    // Starting with one empty field keeps out.back() valid before the first comma.
    std::vector<std::string> out(1);
    bool quoted = false;
    for (char c : line) {
      if (c == '"') quoted = !quoted;
      if (c == ',' && !quoted)
        out.emplace_back();
      else if (c != '\r')
        out.back() += c;
    }
    return out;
  };
  const std::vector<std::string> names = split(header), values = split(data);
  std::vector<std::pair<std::string, std::string>> columns;
  // Pairing stops at the shorter line, so a missing value shows up as a wrong column count in the
  // caller.
  for (size_t i = 0; i < names.size() && i < values.size(); ++i)
    columns.emplace_back(names[i], values[i]);
  return columns;
}

TEST(AppStudyCsv, AGridComparisonIsWrittenWithItsSourcesAndItsKind) {
  test::TempFolder scratch;
  App app;
  GridComparison& g = app.localVolume.accuracy.gridComparison;
  // The setting is a float but is written with twelve significant digits, so 0.4f appears as
  // 0.40000000596. Powers are doubles and stay short: 1.5e-3 gives 0.0015.
  g.settings.span = 0.4f;
  g.settings.finiteDipoles = true;
  g.initialResolution = 48;
  g.secondResolution = 73;
  g.boundaryMode = true;
  g.carrier = 2.4;
  g.firstPower = 1.5e-3;
  g.secondPower = 1.25e-3;
  g.probeCount = 56;
  g.runs[1].dipole = {0.06f, 0.004f, 0.002f};
  for (float phase : {0.0f, 0.5f, -1.25f}) {
    VolumeSource s;
    s.amplitude = 1e-6f;
    s.phase = phase;
    g.frozenSources.push_back(s);
  }
  const auto path = scratch.path / "Pelk-grid-comparison.csv";
  // The data is all there, but the complete flag is still false, and the flag decides.
  EXPECT_EQ(messageOf([&] { saveGridComparisonCsv(app.localVolume, path); }),
            "Complete a two-grid comparison before saving it");
  g.complete = true;
  saveGridComparisonCsv(app.localVolume, path);
  const auto columns = csvColumns(path);
  ASSERT_EQ(columns.size(), 45u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"coarse_cells", "48"},
      {"fine_cells", "73"},
      {"span_m", "0.40000000596"},
      {"coarse_power_W", "0.0015"},
      {"fine_power_W", "0.00125"},
      {"source_moments_Am", "\"9.99999997475e-07;9.99999997475e-07;9.99999997475e-07\""},
      {"source_phases_rad", "\"0;0.5;-1.25\""},
      {"comparison", "boundary_padding"},
      {"interior_probe_count", "56"},
      {"finite_dipoles", "1"},
      {"fine_dipole_length_m", "0.0599999986589"},
      {"fine_dipole_gap_m", "0.00200000009499"},
  };
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    // Columns are found by name, so their order is free; the count above still catches one added
    // or lost.
    const auto at = std::find_if(columns.begin(), columns.end(),
                                 [&](const auto& c) { return c.first == name; });
    ASSERT_NE(at, columns.end());
    EXPECT_EQ(at->second, value);
  }
  // A running comparison is not complete yet.
  g.running = true;
  EXPECT_EQ(messageOf([&] { saveGridComparisonCsv(app.localVolume, path); }),
            "Complete a two-grid comparison before saving it");
}

}  // namespace
}  // namespace pelk
