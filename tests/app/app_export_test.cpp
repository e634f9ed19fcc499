// The refusals of an animation export's start, before any frame or file exists.
#include <gtest/gtest.h>

#include <functional>

#include "app/app_export.hpp"
#include "app/app_fixtures.hpp"
#include "message_of.hpp"
#include "studies/curved_illumination.hpp"
#include "temp_folder.hpp"

namespace pelk {
namespace {

// Several cases raise two or three obstacles at once, and the expected message names the one that
// must win, so overlapping cases fix the order: local field, lesson, radio map, field
// construction, running export, running field study, split view, graphics device. Moving a check
// in beginExport past its neighbour makes one of these pairs fail.
TEST(AppExport, RefusalsComeInTheirOrderAndChangeNothing) {
  struct Case {
    const char* name;
    // Runs on a new App that already holds the test plan, so a case states just its obstacles.
    std::function<void(App&)> set;
    const char* message;
  };
  const Case cases[] = {
      {"the local field shown, a lesson and a split view too",
       [](App& a) {
         a.liveFieldDisplay.volumetric = true;
         // Index 0 is already an active lesson, so the check cannot treat zero as none.
         a.lessons.activeLesson = 0;
         a.video.exportView = ViewMode::split;
       },
       "Use Advanced study > Export local 3D MP4 for the local field."},
      {"a lesson, and the radio map building",
       [](App& a) {
         a.lessons.activeLesson = 0;
         a.viewSettings.radioMap = true;
       },
       "Finish the exploration study or lesson before exporting."},
      {"an exploration study queued", [](App& a) { a.explorationView.jobs.emplace_back(); },
       "Finish the exploration study or lesson before exporting."},
      {"the radio map building, and another export",
       [](App& a) {
         a.viewSettings.radioMap = true;
         a.video.exportRunning = true;
       },
       "Wait for the radio map to finish before exporting."},
      {"the radio map building, and a field construction",
       [](App& a) {
         a.viewSettings.radioMap = true;
         a.localVolume.constructing = true;
       },
       "Wait for the radio map to finish before exporting."},
      {"a field construction, and another export",
       [](App& a) {
         a.localVolume.constructing = true;
         a.video.exportRunning = true;
       },
       "Finish or cancel field construction before exporting."},
      {"another export, and a curved illumination",
       [](App& a) {
         a.video.exportRunning = true;
         a.localVolume.curvedStudy.study->running = true;
       },
       "An export is already running."},
      {"a curved illumination, and a split view",
       [](App& a) {
         a.localVolume.curvedStudy.study->running = true;
         a.video.exportView = ViewMode::split;
       },
       "Finish or cancel the running field study before exporting."},
      {"a 2D grid comparison", [](App& a) { a.waveField.convergence.running = true; },
       "Finish or cancel the running field study before exporting."},
      {"a local-volume movie", [](App& a) { a.localVolume.exporting = true; },
       "Finish or cancel the running field study before exporting."},
      {"a split view without a combined field",
       [](App& a) { a.video.exportView = ViewMode::split; },
       "Split export requires a combined field."},
      {"no graphics device", [](App&) {}, "Video export needs the graphics device."},
      // The grid and pulse comparisons do not hold an export back.
      {"a grid and a pulse comparison",
       [](App& a) {
         // Getting as far as the device refusal, which the other cases place last, shows that
         // neither flag was stopped by an earlier check.
         a.localVolume.accuracy.gridComparison.running = true;
         a.localVolume.accuracy.pulseComparison.running = true;
       },
       "Video export needs the graphics device."},
  };
  // One folder serves the whole table, so the single check after the loop covers the files of
  // every case.
  test::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new App per case keeps one case's flags from causing the next one's refusal.
    App app;
    testing::loadTestPlan(app);
    c.set(app);
    // Read after the setup, because some cases begin with an export marked as running. A refusal
    // must leave that flag as it was, not clear it.
    const bool running = app.video.exportRunning;
    EXPECT_EQ(messageOf([&] { beginExport(app, folder.path / "walk.mp4"); }), c.message);
    EXPECT_EQ(app.video.exportRunning, running);
    // The running flag was set by hand in some cases, so the exporter itself must still be idle in
    // those too.
    EXPECT_EQ(app.video.videoExporter->status().state, VideoExportState::Idle);
    EXPECT_TRUE(app.video.exportStatus.empty());
  }
  EXPECT_TRUE(folder.names().empty());
}

}  // namespace
}  // namespace pelk
