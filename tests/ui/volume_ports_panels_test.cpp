/*
 * Walks the coupling and receiving sections of the local 3D window through one long session on a
 * volume with two emitters. The coupling measurement yields an impedance matrix, from which the
 * steady-state currents are computed and a CSV is saved. The receiving measurement then yields one
 * open-circuit voltage per mode, and its passive loads need both those voltages and the earlier
 * matrix, so the order of the parts matters. Controls are worked through the harness, while long
 * measurements are ticked directly until they stop running. Refusals show up either as a message
 * from the call or as a status text.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/app_busy.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_volume_ports.hpp"
#include "app/app_volume_receive.hpp"
#include "interface/input_frame.hpp"
#include "local_volume_fixture.hpp"
#include "message_of.hpp"
#include "temp_folder.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

constexpr const char* kWindow = "Local 3D electric field";
constexpr int kScancodeA = 4;

// Splits a file into lines without their line ends. A file that cannot be opened gives an empty
// list, so the size checks fail rather than crash; a CSV's header counts as one line.
std::vector<std::string> linesOf(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Scrolls the window to its end, where the last section's controls are.
void scrollDown(UiHarness& ui) {
  // The pointer has to lie over the window for the wheel to reach it. The distance is deliberately
  // generous, as ImGui stops the scroll at the end of the content.
  ui.wheel(ImVec2(1100, 500), -40.0f);
  ui.frames(2);
}

// Types `text` into a drag field the way a user does: double-click, select all, type, Enter.
void typeInto(UiHarness& ui, const char* field, const char* text) {
  ui.doubleClick(UiHarness::centre(ui.item(field, kWindow)));
  ui.pressKey(kScancodeA, {.ctrl = true});
  ui.typeText(text);

  // Enter ends the edit, and the frame after it lets the field take the key before the caller
  // reads the value.
  ui.pressKey(kScancodeReturn);
  ui.frame();
}

// The test plan's emitter and a second one 2 cm beside it, in a 48-cell local volume of 0.3 m:
// two vertical short-dipole modes in air, inside the receiving study's incident-wave box.
void buildTwoEmitterVolume(GpuUiHarness& ui) {
  App& app = ui.app();
  loadTestPlan(app);
  Source second = app.document.project.primarySource;
  second.id = "second";
  second.name = "Router 2";
  second.pos.x += 0.02f;
  // Added before the build, since the volume takes its sources from the plan at that point; the
  // test asserts that the grid has two.
  app.document.project.extraSources.push_back(second);
  discardEdit(app.document);
  buildCpuVolume(ui, 48, 0.3f);
  ui.frame();
  ui.clickItem("Study setup", kWindow);  // folded, so that the sections fit the window
  ui.frame();
}

TEST(GpuLocalVolume, TheCouplingAndReceivingSectionsMeasureLoadAndSaveTheirModes) {
  InterfaceLanguage english{kEnglish};
  test::TempFolder folder;
  GpuUiHarness ui(ImVec2(1600, 1000));
  App& app = ui.app();
  buildTwoEmitterVolume(ui);
  LocalVolumeState& v = app.localVolume;
  ASSERT_TRUE(v.ready) << v.status;
  ASSERT_EQ(v.scene.grid.sources.size(), 2u);
  SourceCouplingState& c = v.coupling;
  ReceivingState& r = v.receiving;

  // Coupling: nothing to save before a matrix exists.
  ui.clickItem("Local source coupling", kWindow);
  ui.frame();
  // The refusal must come before the file is opened, so that not even an empty CSV is left behind.
  EXPECT_EQ(messageOf([&] { saveCurrentModesCsv(app.localVolume, folder.path / "early.csv"); }),
            "Complete the current-mode measurement before exporting");
  EXPECT_FALSE(std::filesystem::exists(folder.path / "early.csv"));
  ui.clickItem("Measure current-mode coupling", kWindow);
  ASSERT_TRUE(volumePortsRunning(app.localVolume)) << c.currentModeStatus;
  EXPECT_TRUE(anyStudyRunning(app));
  EXPECT_TRUE(v.coupling.preview);
  EXPECT_EQ(c.currentModeStatus,
            "Driving each source current mode separately; up to 128 periods per mode.");
  ui.frame();
  scrollDown(ui);  // the running section's cancel button lies below the window's edge
  // The first run is cancelled on purpose: it must leave no complete matrix, and the second run
  // must be able to start after it.
  ui.clickItem("Cancel coupling measurement", kWindow);
  EXPECT_FALSE(volumePortsRunning(app.localVolume));
  EXPECT_FALSE(c.currentModes.complete);
  EXPECT_EQ(c.currentModeStatus, "Coupling measurement cancelled.");
  ui.frames(2);  // the shorter section settles at its new scroll

  ui.clickItem("Measure current-mode coupling", kWindow);
  ASSERT_TRUE(volumePortsRunning(app.localVolume));
  ui.frame();
  // Ticking without drawing gets through the measurement sooner. The loop also ends when the
  // measurement stops without a result, which the assertion on complete then reports with its
  // status.
  while (volumePortsRunning(app.localVolume))
    tickVolumePorts(app.localVolume);  // the window's per-frame tick
  ui.frames(2);
  const CurrentModeMeasurement& modes = c.currentModes;
  ASSERT_TRUE(modes.complete) << c.currentModeStatus;
  EXPECT_TRUE(modes.allSettled);
  EXPECT_EQ(c.currentModeStatus,
            "Generalized current-mode impedance in ohms. Finite modes use the gap length; "
            "Gaussian modes use twice their radius. This is not a measured device feed impedance.");
  // In a reciprocal medium, driving mode 1 and reading mode 2 gives the same impedance as the
  // reverse; the measured matrix may miss this by less than 1 %.
  EXPECT_LT(modes.reciprocityError(), 0.01);
  EXPECT_TRUE(ui.findItem("##local-impedance", kWindow));
  typeInto(ui, "Series resistance per mode / ohm", "0");
  EXPECT_EQ(c.seriesLoad[0], 1.0f);  // clamped to its range
  c.seriesLoad[0] = 50.0f;

  ui.clickItem("Apply steady-state coupled currents", kWindow);
  ASSERT_TRUE(c.appliedCurrents) << c.currentModeStatus;
  EXPECT_TRUE(v.playing);
  EXPECT_FALSE(v.coupling.preview);
  EXPECT_GT(c.appliedCurrents->loadPower, 0.0);
  // Source 1 is driven, so it supplies what its mode and the loads take.
  EXPECT_NEAR(c.appliedCurrents->sourcePower,
              c.appliedCurrents->networkPower + c.appliedCurrents->loadPower,
              1e-9 * c.appliedCurrents->sourcePower);
  // Copied by value, because applying again overwrites the currents. Going from 50 to 200 ohms in
  // series must change the current of the driven mode.
  const std::complex<double> firstCurrent = c.appliedCurrents->currents[0];
  c.seriesLoad[0] = 200.0f;
  // Cleared so that the next check proves that applying the currents starts playback again.
  v.playing = false;
  ui.clickItem("Apply steady-state coupled currents", kWindow);
  EXPECT_TRUE(v.playing);
  EXPECT_NE(c.appliedCurrents->currents[0], firstCurrent);
  EXPECT_EQ(c.currentModeStatus,
            "Applied steady-state coupled currents to this local study. Source 1 is voltage "
            "driven; other modes are passive loads. Turn-on transients use the existing current "
            "ramp.");
  c.seriesLoad[0] = 50.0f;
  v.playing = false;
  ui.frames(2);
  ui.writeScreenshot("local-3d-source-coupling");

  saveCurrentModesCsv(app.localVolume, folder.path / "volume-current-modes.csv");
  // A header and one row per matrix entry: two modes give 2 x 2 = 4 rows.
  EXPECT_EQ(linesOf(folder.path / "volume-current-modes.csv").size(), 1u + 4u);
  EXPECT_EQ(messageOf([&] {
              // The parent folder does not exist, so the file cannot be opened.
              saveCurrentModesCsv(app.localVolume, folder.path / "missing" / "m.csv");
            }),
            "Could not save source coupling CSV");

  // Receiving: at most seven further waves.
  ui.clickItem("Local source coupling", kWindow);  // folded again
  ui.clickItem("Incoming waves and receiving modes", kWindow);
  scrollDown(ui);
  // One click more than the limit: the eighth must add nothing, which leaves seven, and removing
  // one then leaves six.
  for (int k = 0; k < 8; ++k) ui.clickItem("Add incoming wave", kWindow);
  EXPECT_EQ(r.extraWaves.size(), 7u);
  ui.clickItem("Incoming wave 2", kWindow);
  scrollDown(ui);
  ui.clickItem("Remove wave", kWindow);
  EXPECT_EQ(r.extraWaves.size(), 6u);
  // One further wave is kept, so that the measurement has a composite of exactly one to carry, as
  // checked after the start.
  r.extraWaves.resize(1);
  ui.frames(2);  // the shorter section settles its scroll
  typeInto(ui, "Incident field strength / V per m", "0");
  // Zero lies below the field's range and comes out as its lower limit; the strength is then put
  // back to 1 V/m for the measurement.
  EXPECT_EQ(r.incidentWave.strength, 0.0001f);
  r.incidentWave.strength = 1.0f;
  ui.frame();

  ui.clickItem("Measure receiving response", kWindow);
  ASSERT_TRUE(volumeReceiveRunning(app.localVolume)) << r.receiveStatus;
  EXPECT_TRUE(v.receiving.incomingWaveView);
  EXPECT_EQ(r.receiveGrid.compositeWaves.size(), 1u);
  EXPECT_FLOAT_EQ(v.receiving.incomingContrast, 1.0f / 1.5f);
  EXPECT_EQ(r.receiveStatus,
            "Measuring induced current-mode voltages from the incident wave. Local transmit "
            "currents are disabled.");
  ui.frame();
  EXPECT_TRUE(ui.findItem("Cancel receiving measurement", kWindow));
  while (volumeReceiveRunning(app.localVolume)) tickVolumeReceive(app.localVolume);
  ui.frames(2);
  const ReceiveMeasurement& m = r.receive;
  ASSERT_TRUE(m.complete) << r.receiveStatus;
  EXPECT_TRUE(m.settled);
  ASSERT_EQ(m.voltages.size(), 2u);
  EXPECT_GT(std::abs(m.voltages[0]), 0.0);
  EXPECT_EQ(r.receiveStatus,
            "Open-circuit receiving response measured. The field and results use the frozen "
            "incident-wave settings.");

  // A changed wave keeps the frozen voltages and says so.
  const std::complex<double> frozen = m.voltages[0];
  ui.clickItem("Circular +", kWindow);
  EXPECT_EQ(r.incidentWave.ellipticityDeg, 45.0f);
  EXPECT_EQ(m.voltages[0], frozen);
  EXPECT_EQ(r.receiveStatus,
            "Controls changed. Measure again to update the frozen field and receiving results.");

  // The loads work on the frozen voltages, so they can still be applied although the wave controls
  // have changed since. They also use the matrix measured in the first part.
  ui.clickItem("Apply passive receiving loads", kWindow);
  ASSERT_TRUE(r.receiveLoads) << r.receiveStatus;
  EXPECT_TRUE(v.receiving.receiveComposite);
  EXPECT_TRUE(r.receiveStepper.configured());
  EXPECT_GT(r.receiveLoads->loadPower, 0.0);
  EXPECT_EQ(r.receiveLoadImpedance[0], 50.0);
  ui.frames(2);
  ui.writeScreenshot("local-3d-receiving-modes");

  const std::filesystem::path path = folder.path / "volume-receive.csv";
  saveReceiveCsv(app.localVolume, path);
  const std::vector<std::string> lines = linesOf(path);
  // A header and one row for each of the two modes.
  ASSERT_EQ(lines.size(), 1u + 2u);
  // Cuts out the last quoted column, from its comma and opening quote to the end of the line. One
  // semicolon in it means two entries.
  const std::string last = lines[2].substr(lines[2].rfind(",\""));
  EXPECT_EQ(std::count(last.begin(), last.end(), ';'), 1) << last;

  // Loads need a matrix of the same modes.
  c.currentModes.modeLengths[0] *= 2.0;
  EXPECT_EQ(messageOf([&] { applyReceiveLoads(app); }),
            "Settle both receiving voltages and the same-carrier current-mode matrix first.");

  // A volume whose sources are gone says so instead of measuring.
  v.scene.grid.sources.clear();
  beginVolumePorts(app);
  EXPECT_EQ(c.currentModeStatus, "Place an emitter first.");
  beginVolumeReceive(app);
  EXPECT_EQ(r.receiveStatus, "Place an emitter first.");
  EXPECT_FALSE(anyStudyRunning(app));
  // Draws the window once more with no sources but with the earlier results still in place.
  ui.frame();
}

}  // namespace
}  // namespace pelk::testing
