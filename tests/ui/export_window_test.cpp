// The "Export animation" window without a graphics device: its choices, and what it refuses
// before any file dialog opens.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/app_fixtures.hpp"
#include "temp_folder.hpp"
#include "ui/floating_windows.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

// Opens the export window on the test plan and replaces the file dialog with a counter, so a test
// can tell whether an action got as far as asking for a file.
struct ExportWindow : UiTest {
  test::WorkingFolder working;
  InterfaceLanguage english{kEnglish};
  // Bound to the harness in the UiTest base, which is built before the members here.
  App& app = ui.app();
  int dialogs = 0;
  ExportWindow() {
    loadTestPlan(app);
    app.video.exportWindowOpen = true;
    app.dialogs.fileDialog = [this](const FileDialogRequest&) {
      ++dialogs;
      // The optional does hold a value, an empty path; that is how a dialog closed without a
      // choice is answered.
      return std::optional<std::filesystem::path>(std::filesystem::path());  // cancelled
    };
    ui.draw = [](App& a) { exportDialog(exportDialogRecords(a)); };
    ui.frames(2);
  }
};

TEST_F(ExportWindow, ATimelineThatCannotPlayIsRefusedBeforeTheFileDialog) {
  struct Case {
    const char* name;
    float start, end;
    bool valid;
  };
  // The end must lie after the start, so 20 to 20 is refused. Comparisons with NaN are false, so a
  // check written as "end <= start" would let the last row through.
  const Case cases[] = {
      {"the default interval", 0.0f, 60.0f, true},
      {"start equal to the end", 20.0f, 20.0f, false},
      {"negative start", -1.0f, 60.0f, false},
      {"no end", 0.0f, std::nanf(""), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture, so the count and the status are reset to keep one row's result
    // out of the next.
    dialogs = 0;
    app.video.exportStatus.clear();
    app.video.exportStartNs = c.start;
    app.video.exportEndNs = c.end;
    ui.clickItem("Save MP4...", "Export animation");
    EXPECT_EQ(dialogs, c.valid ? 1 : 0);
    // A cancelled dialog ends the action silently.
    EXPECT_EQ(app.video.exportStatus,
              c.valid ? ""
                      : "The export times are invalid. Set an end time after the start "
                        "time in the export window.");
    EXPECT_FALSE(app.video.exportRunning);
  }
}

TEST_F(ExportWindow, TheCameraTourIsOfferedForThe3DViewWithATourOnly) {
  struct Case {
    const char* name;
    ViewMode view;
    std::size_t viewpoints;
    bool offered;
  };
  // The first two rows each meet one condition and miss the other: enough viewpoints in the wrong
  // view, then the right view with one viewpoint. The last row meets both.
  const Case cases[] = {
      {"2D plan", ViewMode::plan, 2, false},
      {"3D view, one viewpoint", ViewMode::scene, 1, false},
      {"3D view, a tour", ViewMode::scene, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.video.exportView = c.view;
    // Default viewpoints will do, since the offer depends on how many there are.
    app.viewTools.tourViewpoints.assign(c.viewpoints, Viewpoint{});
    ui.frames(2);
    EXPECT_EQ(ui.findItem("Use camera tour", "Export animation") != nullptr, c.offered);
    // The 3D view is framed by its camera, the plan by the fit choice.
    EXPECT_EQ(ui.findItem("Fit whole plan", "Export animation") != nullptr,
              c.view != ViewMode::scene);
  }
}

TEST_F(ExportWindow, ASplitViewFallsBackToThePlanWithoutACombinedField) {
  app.video.exportView = ViewMode::split;
  ui.frames(1);
  // The window writes the fallback into the setting itself, within a single frame.
  EXPECT_EQ(app.video.exportView, ViewMode::plan);
}

TEST_F(ExportWindow, WhileExportingTheSettingsAreFrozenAndTheWindowStaysOpen) {
  // Set by hand, with no export behind it, to see how the window behaves while the flag is on.
  app.video.exportRunning = true;
  ui.frames(2);
  EXPECT_NE(ui.findItem("Cancel export", "Export animation"), nullptr);
  ui.clickItem("Fit whole plan", "Export animation");
  // The choice was on before the click, so a checkbox that still worked would have switched it
  // off.
  EXPECT_TRUE(app.video.exportFitPlan);
  ui.clickItem("Save MP4...", "Export animation");
  EXPECT_EQ(dialogs, 0);
  EXPECT_TRUE(app.video.exportWindowOpen);
  app.video.exportRunning = false;
}

}  // namespace
}  // namespace pelk::testing
