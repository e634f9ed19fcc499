/*
 * Runs the two accuracy sections of the local 3D field window, the grid comparison and the pulse
 * comparison, on volume studies computed on the CPU. Each test makes an AccuracyWindow, builds the
 * volume, opens a section by setting its request flags and then clicks its buttons. A comparison
 * advances while frames are drawn, so the tests draw until it stops. State can be checked right
 * after a click, but the logged text is that of the last frame, hence the frames before such
 * checks.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>
#include <thread>

#include "app/app_busy.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_local_volume.hpp"
#include "app/app_study_csv.hpp"
#include "app/app_volume_accuracy.hpp"
#include "local_volume_fixture.hpp"
#include "logged_text.hpp"
#include "materials/wall_materials.hpp"
#include "temp_folder.hpp"
#include "ui/floating_windows.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

constexpr const char* kWindow = "Local 3D electric field";

// The loop has no limit of its own, so the condition must also become true when a run stops early.
template <class Done>
void framesUntil(UiHarness& ui, Done done) {
  while (!done()) ui.frame();
}

// The window of the test plan's emitter in a small box, its text logged each frame.
struct AccuracyWindow {
  InterfaceLanguage english{kEnglish};
  GpuUiHarness ui{ImVec2(1600, 1000)};
  // References into the harness, so ui has to be declared before them: members are initialised in
  // the order of declaration.
  App& app = ui.app();
  LocalVolumeState& v = app.localVolume;
  std::string text;

  AccuracyWindow() {
    loadTestPlan(app);
    app.renderer.setComputeEngine(ComputeEngine::cpu);
    app.volumeSettings.resolution = 32;  // a small grid keeps the runs short
    app.volumeSettings.span = 0.2f;
    app.local3DOpen = true;
    // The callback keeps this object's address, so the object must stay in place while ui draws.
    // ImGui takes the part from ### on as the window's identity. The text is replaced in every
    // frame and holds the last one only.
    ui.draw = [this](App& a) {
      ImGui::SetWindowPos("Local 3D electric field###Local 3D electric field", ImVec2(760, 4));
      ImGui::SetWindowSize("Local 3D electric field###Local 3D electric field", ImVec2(690, 990));
      text = loggedText([&] { volumeWindow(volumeWindowRecords(a)); });
    };
  }
  // A failed ASSERT returns from this function only, so callers wrap it in ASSERT_NO_FATAL_FAILURE
  // to stop their own test too.
  void build() {
    beginVolumeStudy(app);
    framesUntilBuilt(ui);
    ASSERT_TRUE(v.ready) << v.status;
  }
};

TEST(GpuVolumeAccuracy, TheGridComparisonRunsShowsItsFiguresAndCancels) {
  test::TempFolder folder;
  AccuracyWindow w;
  ASSERT_NO_FATAL_FAILURE(w.build());
  GpuUiHarness& ui = w.ui;
  VolumeAccuracyState& a = w.v.accuracy;
  ui.frame();
  ui.clickItem("Study setup", kWindow);  // folded, so that the section fits the window
  // The flag is a request: the next frame opens the section and clears it.
  a.openAccuracy = true;
  ui.frame();
  EXPECT_FALSE(a.openAccuracy);
  EXPECT_TRUE(ui.findItem("Compare with farther boundary", kWindow));
  EXPECT_FALSE(has(w.text, "Study span:"));

  ui.clickItem("Compare with finer grid", kWindow);
  ASSERT_TRUE(a.gridComparison.running) << a.accuracyStatus;
  EXPECT_TRUE(anyStudyRunning(w.app));
  EXPECT_EQ(a.accuracyStatus,
            "Comparing the frozen scene at two resolutions; both radiation fields must settle.");
  ui.frame();
  EXPECT_TRUE(ui.findItem("Cancel grid comparison", kWindow));
  EXPECT_TRUE(ui.findItem("grid_comparison_progress", kWindow));
  framesUntil(ui, [&] { return !a.gridComparison.running; });
  // A failed run stops as well, so the end of running is not enough: complete tells success, and
  // the status is printed otherwise.
  ASSERT_TRUE(a.gridComparison.complete) << a.accuracyStatus;
  ui.frames(2);
  EXPECT_EQ(a.accuracyStatus,
            "Comparison complete. Differences include geometry and boundary discretization; they "
            "are not a guaranteed error bound.");
  // The finer run takes 48 cells against 32, one and a half times as many, over the same 0.2 m
  // span.
  for (const char* line : {"Grid refinement | 32 to 48 cells per axis", "Study span: 0.200 to 0.200 m",
                           "Complex far-field difference:", "Interior field difference:",
                           "probes)", "Radiated power:", "Unexplained AC:"})
    EXPECT_TRUE(has(w.text, line)) << line;
  EXPECT_FALSE(has(w.text, "Antenna length / gap"));  // no finite dipoles in this study
  EXPECT_TRUE(ui.findItem("Save grid comparison CSV", kWindow));
  ui.writeScreenshot("local-3d-accuracy");
  const std::filesystem::path csv = folder.path / "Pelk-grid-comparison.csv";
  saveGridComparisonCsv(w.app.localVolume, csv);
  std::ifstream in(csv);
  std::string header, data, more;
  std::getline(in, header);
  std::getline(in, data);
  EXPECT_TRUE(header.starts_with("coarse_cells,fine_cells,span_m"));
  EXPECT_TRUE(data.starts_with("32,48,"));
  // One header and one row: a third read has to fail.
  EXPECT_FALSE(std::getline(in, more));

  // The button saves where the dialog answers; a failed write lands in the section's status.
  w.app.dialogs.fileDialog = [&folder](const FileDialogRequest&) {
    return std::optional<std::filesystem::path>(folder.path / "missing" / "grid.csv");
  };
  // The folder named missing is not there, so the write fails. The button puts the failure in the
  // status, whereas the direct save without a result at the end of this test throws.
  ui.clickItem("Save grid comparison CSV", kWindow);
  EXPECT_TRUE(has(a.accuracyStatus, "Could not save the grid comparison")) << a.accuracyStatus;
  const std::filesystem::path clicked = folder.path / "clicked.csv";
  w.app.dialogs.fileDialog = [&clicked](const FileDialogRequest& request) {
    EXPECT_EQ(request.proposed, "Pelk-grid-comparison.csv");
    return std::optional<std::filesystem::path>(clicked);
  };
  ui.frame();  // the section lays its new status out before the next click
  ui.clickItem("Save grid comparison CSV", kWindow);
  std::ifstream saved(clicked);
  std::string savedHeader;
  std::getline(saved, savedHeader);
  EXPECT_EQ(savedHeader, header);

  // Cancelled during its second run, nothing of it remains.
  ui.clickItem("Compare with farther boundary", kWindow);
  ASSERT_TRUE(a.gridComparison.running) << a.accuracyStatus;
  EXPECT_EQ(a.accuracyStatus,
            "Comparing identical cell spacing with a farther absorber; both fields must settle.");
  // Runs count from 0, so 1 is the second. The other half of the condition ends the wait if the
  // comparison stops early, and the next check then reports it. With one run finished, progress is
  // at least a half.
  framesUntil(ui, [&] { return a.gridComparison.currentRun() == 1 || !a.gridComparison.running; });
  ASSERT_TRUE(a.gridComparison.running) << a.accuracyStatus;
  EXPECT_GE(a.gridComparison.progress(), 0.5);
  ui.clickItem("Cancel grid comparison", kWindow);
  // The state is already cleared when the click returns; the text follows with the next frame.
  EXPECT_FALSE(a.gridComparison.running);
  EXPECT_FALSE(a.gridComparison.complete);
  EXPECT_FALSE(a.gridComparison.measurement.running);
  ui.frame();
  EXPECT_EQ(a.accuracyStatus, "Grid comparison cancelled; no accuracy result is available.");
  EXPECT_FALSE(has(w.text, "Study span:"));
  EXPECT_THROW(saveGridComparisonCsv(w.app.localVolume, folder.path / "late.csv"),
               std::runtime_error);
}

// A continuous emitter: the pulse comparison is greyed before the press, with the refusal and
// where a finite pulse is set. Once the emitter has one and the volume is rebuilt, it is offered.
TEST(GpuVolumeAccuracy, ThePulseComparisonSaysBeforeThePressWhereAFinitePulseIsSet) {
  AccuracyWindow w;
  // The test relies on a continuous emitter, which has 0 pulse cycles, so the loaded plan is
  // checked first.
  ASSERT_EQ(w.app.document.project.primarySource.fieldPulseCycles, 0.0f);
  ASSERT_NO_FATAL_FAILURE(w.build());
  GpuUiHarness& ui = w.ui;
  VolumeAccuracyState& a = w.v.accuracy;
  ui.frame();
  ui.clickItem("Study setup", kWindow);
  a.openPulse = a.scrollToPulse = true;
  ui.frames(2);
  // The first line is the reason and the second the remedy. pulseComparisonNeeds must return
  // exactly these two in this order, and the window must show both.
  const char* needs[] = {
      "Every included source must have a finite pulse.",
      "Give each emitter in the volume a finite pulse: in the Waves tab choose the wave display "
      "Continuous field, then in Field settings select the emitter and set Emitter pulse cycles "
      "above 0; then rebuild the local volume."};
  for (const char* need : needs) EXPECT_TRUE(has(w.text, need)) << w.text;
  EXPECT_EQ(pulseComparisonNeeds(w.v), std::vector<std::string>(std::begin(needs), std::end(needs)));
  ui.clickItem("Compare pulse boundaries", kWindow);
  EXPECT_FALSE(a.pulseComparison.running);
  // A comparison that was tried and refused leaves a message, so an empty status shows that the
  // click did nothing.
  EXPECT_EQ(a.pulseStatus, "") << "the greyed button started the comparison";

  // The comparison looks at the built volume, so a pulse set in the project counts only after a
  // new build.
  w.app.document.project.primarySource.fieldPulseCycles = 8.0f;
  ASSERT_NO_FATAL_FAILURE(w.build());
  EXPECT_TRUE(pulseComparisonNeeds(w.v).empty());
  a.openPulse = a.scrollToPulse = true;
  ui.frames(2);
  EXPECT_FALSE(has(w.text, needs[0]));
}

TEST(GpuVolumeAccuracy, ThePulseSectionComparesObservationTimesOfACroppedStudy) {
  test::TempFolder folder;
  AccuracyWindow w;
  // A pulsed emitter beside a light panel that the box cuts.
  Project& p = w.app.document.project;
  p.primarySource.fieldPulseCycles = 8.0f;
  Wall panel;
  panel.id = "panel";
  // The panel is 1 m long and the study's span is 0.2 m, so the box can hold only a part of it.
  panel.a = {1.5f, 2.09f};
  panel.b = {2.5f, 2.09f};
  panel.thickness = 0.1f;
  panel.height = 2.5f;
  panel.layers = {newWallLayer(0.1f, 1.2f, 0.0f)};
  p.walls.push_back(panel);
  discardEdit(w.app.document);
  w.app.volumeSettings.resolution = 36;  // the panel's index needs a little more
  w.app.volumeSettings.fixedAbsorberCells = 4;
  ASSERT_NO_FATAL_FAILURE(w.build());
  GpuUiHarness& ui = w.ui;
  VolumeAccuracyState& a = w.v.accuracy;
  ui.frame();
  ui.clickItem("Study setup", kWindow);
  a.openPulse = a.scrollToPulse = true;  // the section below the field image, in view
  ui.frames(2);
  EXPECT_FALSE(a.scrollToPulse);
  EXPECT_EQ(a.pulseObservation, 4.0f);

  // A boundary comparison cannot cut the panel.
  ui.clickItem("Compare pulse boundaries", kWindow);
  EXPECT_FALSE(a.pulseComparison.running);
  EXPECT_EQ(a.pulseStatus,
            "A structure crosses the pulse comparison domain; enlarge the initial study. "
            "Observation time can assess this fixed crop, but cannot validate its boundaries.");

  // Varying the observation time leaves the box as it is, so the crop that stopped the boundary
  // comparison is no obstacle here; the window still reports the boundaries as unverified.
  a.pulseKind = PulseComparisonMode::ObservationTime;
  ui.frames(2);  // the begin scrolled the section into view
  ui.clickItem("Compare pulse boundaries", kWindow);
  ASSERT_TRUE(a.pulseComparison.running) << a.pulseStatus;
  EXPECT_EQ(a.pulseStatus,
            "Comparing the frozen pulse study with the selected parameter varied independently.");
  ui.frame();
  EXPECT_TRUE(ui.findItem("Cancel pulse comparison", kWindow));
  EXPECT_TRUE(has(w.text, "Cropped structures: 1. Boundary accuracy remains unverified."));
  framesUntil(ui, [&] { return !volumeTransientRunning(w.app.localVolume); });
  ASSERT_TRUE(a.pulseComparison.complete) << a.pulseStatus;
  ui.frames(2);
  EXPECT_EQ(a.pulseStatus,
            "Comparison complete. Results describe the selected probes and time windows, not "
            "certified errors.");
  EXPECT_TRUE(a.pulseResult);
  // The three runs share the 36 cells and the 4 absorber cells set above, because only the
  // observation time varies between them.
  for (const char* line : {"Cropped structures: 1.", "Result: observation time",
                           "36 -> 36 -> 36 cells | 26 fixed probes", "Absorber cells: 4 / 4 / 4",
                           "Added-window signal:", "Worst observed probe:"})
    EXPECT_TRUE(has(w.text, line)) << line;
  EXPECT_FALSE(has(w.text, "Late window"));
  EXPECT_FALSE(has(w.text, "Waveform change"));
  ui.clickItem("Boundary faces for each comparison run", kWindow);
  ui.frame();
  EXPECT_TRUE(has(w.text, "Run 3:"));
  ui.writeScreenshot("local-3d-pulse");
  const std::filesystem::path report = folder.path / "Pelk-pulse-comparison.json";
  saveVolumeTransientReport(w.app.localVolume, report);
  EXPECT_EQ(a.pulseStatus, "Pulse comparison report saved.");
  EXPECT_TRUE(std::filesystem::file_size(report) > 0);

  // The observation slider keeps to its range.
  for (const auto& [x, expected] : {std::pair{1599.0f, 30.0f}, std::pair{1.0f, 0.5f}}) {
    // The window covers x from 760 to 1450, so both drags end well outside it, and the value stops
    // at 30 or 0.5 ns.
    const ImVec2 from = UiHarness::centre(ui.item("Observation / ns", kWindow));
    ui.drag(from, ImVec2(x, from.y));
    ui.frame();
    EXPECT_EQ(a.pulseObservation, expected);
  }

  // Cancelled, the comparison forgets its result.
  a.pulseObservation = 4.0f;
  // The observation mode is still chosen, so this run can start. Cancelling it must also drop the
  // result of the completed run before it, which the text shows by losing its Result line.
  ui.clickItem("Compare pulse boundaries", kWindow);
  ASSERT_TRUE(a.pulseComparison.running) << a.pulseStatus;
  ui.frame();
  ui.clickItem("Cancel pulse comparison", kWindow);
  EXPECT_FALSE(a.pulseComparison.running);
  EXPECT_FALSE(a.pulseComparison.complete);
  EXPECT_EQ(a.pulseStatus, "Pulse comparison cancelled; no result is available.");
  ui.frame();
  EXPECT_FALSE(has(w.text, "Result:"));
  EXPECT_FALSE(has(w.text, "Cropped structures"));
}

}  // namespace
}  // namespace pelk::testing
