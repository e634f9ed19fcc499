/*
 * Checks that importing an antenna pattern is all or nothing. A successful import changes the
 * emitter, the project and the status line under a single undo entry, and a failed one leaves the
 * document as it was. The tests write a small pattern file into a temporary folder and run
 * importPatternFile on a fresh project.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "app/app_antenna_import.hpp"
#include "app/app_undo.hpp"
#include "app/document_state.hpp"
#include "app/edit_commands.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

namespace fs = std::filesystem;

// A valid antenna file: the far field of a short vertical dipole on a 4 x 8 grid.
fs::path writeDipoleFile(const fs::path& folder, double frequencyGHz) {
  nlohmann::json rows = nlohmann::json::array();
  // Four polar intervals need five rings, both poles included, of eight samples each. The integer
  // division r / 8 gives the ring: row 17 is on ring 2, where theta is pi / 2 and the sine is 1.
  for (int r = 0; r < 5 * 8; ++r) {
    const double theta = double(r / 8) * M_PI / 4;
    rows.push_back({std::sin(theta), 0.0, 0.0, 0.0});
  }
  const nlohmann::json file = {
      {"format", "pelk-antenna-pattern/1"}, {"units", "V"},
      {"coordinates", "theta:+Z;phi:+X-to-+Y"}, {"phasorConvention", "exp(+i omega t)"},
      {"amplitude", "peak"}, {"basis", "spherical"}, {"polarIntervals", 4}, {"azimuthSamples", 8},
      {"frequencyGHz", frequencyGHz},
      {"provenance", {{"kind", "analytic"}, {"label", "dipole"}, {"reference", "test"}}},
      {"minimumDistanceM", 0.5}, {"fields", rows}};
  // The frequency is part of the name, as in dipole-2.450000.json, so files for different
  // frequencies can share a folder.
  const fs::path path = folder / ("dipole-" + std::to_string(frequencyGHz) + ".json");
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(path) << file.dump();
  return path;
}

struct ImportFixture : testing::Test {
  test::TempFolder scratch;
  // Bound to a member of `scratch`, so it must be declared after it.
  const fs::path& folder = scratch.path;
  App app;
  void SetUp() override {
    app.document.project = Project{};
    discardEdit(app.document);
  }
};

TEST_F(ImportFixture, ImportIsOneUndoStep) {
  const float frequencyBefore = app.document.project.primarySource.frequency;
  importPatternFile(app.document, app.plan, app.mainWindow, app.coverage,
                    writeDipoleFile(folder, 2.45));
  const Source& emitter = app.document.project.selectedEmitter();
  // An assertion that ends the test, since the checks below make sense only once a pattern is
  // there.
  ASSERT_TRUE(emitter.radiationPattern);
  EXPECT_EQ(emitter.frequency, 2.45f);
  EXPECT_TRUE(app.document.project.polarizedAntennas);
  EXPECT_EQ(app.mainWindow.status,
            "Antenna pattern imported. Feed power and losses are unchanged.");
  // Pattern, frequency and the polarized flag all changed, yet one entry must cover them; the
  // single undo below has to restore all three.
  EXPECT_EQ(app.document.undoStack.size(), 1u);
  EXPECT_TRUE(app.document.modified);

  undo(app);
  EXPECT_FALSE(app.document.project.selectedEmitter().radiationPattern);
  EXPECT_EQ(app.document.project.selectedEmitter().frequency, frequencyBefore);
  EXPECT_FALSE(app.document.project.polarizedAntennas);
}

TEST_F(ImportFixture, FailedImportChangesNothing) {
  const std::string statusBefore = app.mainWindow.status;
  // 10 GHz is outside the emitters' frequency range: the project rules refuse the copy.
  EXPECT_THROW(importPatternFile(app.document, app.plan, app.mainWindow, app.coverage,
                                 writeDipoleFile(folder, 10.0)),
               std::exception);
  // A file that cannot be opened fails before any pattern is read, unlike the case above, whose
  // file is valid in itself.
  EXPECT_THROW(importPatternFile(app.document, app.plan, app.mainWindow, app.coverage,
                                 folder / "missing.json"),
               std::runtime_error);
  // Checked once after both failures, so a trace left by either of them fails the test.
  EXPECT_FALSE(app.document.project.selectedEmitter().radiationPattern);
  EXPECT_TRUE(app.document.undoStack.empty());
  EXPECT_FALSE(app.document.modified);
  EXPECT_FALSE(app.document.editPending);
  EXPECT_EQ(app.mainWindow.status, statusBefore);
}

}  // namespace
}  // namespace pelk
