/*
 * Exercises the movie export of the local 3D window, from the button to the decoded MP4. A fixture
 * builds one small volume, and the tests start an export either by a click or through
 * beginVolumeExport. The export then advances only as frames are drawn, so the tests loop on
 * ui.frame() until v.exporting drops. The tests read the outcome from v.status, the step counts
 * and the files in a temporary folder, or from the message with which a start is refused.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "app/app_busy.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_live_field.hpp"
#include "app/app_volume_export.hpp"
#include "app/app_workspace.hpp"
#include "export/decoded_video.hpp"
#include "export/volume_movie.hpp"
#include "local_volume_fixture.hpp"
#include "message_of.hpp"
#include "studies/full_field_exchange.hpp"
#include "temp_folder.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

const char* kWindow = "Local 3D electric field";
// Shared by the five busy or not-ready cases of the refusal table; a bad timeline or destination
// has its own message.
constexpr const char* kRefused = "Finish other measurements or exports before exporting this study.";

// The test plan's local volume on the CPU engine, small enough for quick movies, with the
// movie section open in the tall window.
class GpuVolumeMovie : public ::testing::Test {
 protected:
  // The plan has to be loaded before the volume is built from it. A fatal assertion here makes
  // GoogleTest skip the test body, so the tests can take a ready volume for granted. A frame
  // follows each fold or unfold so that the next lookup sees the new layout.
  void SetUp() override {
    loadTestPlan(app);
    buildCpuVolume(ui, 32, 0.2f);
    ASSERT_TRUE(v.ready) << v.status;
    ui.frame();
    ui.clickItem("Study setup", kWindow);  // folded, so that the movie section fits the window
    ui.frame();
    scrollIntoView(ui, "Movie export", kWindow);
    ui.clickItem("Movie export", kWindow);
    ui.frame();
    scrollIntoView(ui, "Export local 3D MP4", kWindow);
  }

  InterfaceLanguage english{kEnglish};
  test::TempFolder folder;
  GpuUiHarness ui{ImVec2(1600, 1000)};
  // References into ui: members are initialised in the order they are declared, so ui must stay
  // above app, and app above v.
  App& app = ui.app();
  LocalVolumeState& v = app.localVolume;
};

// Read as binary so that no line ending is converted. A missing file gives an empty string, which
// fails the comparison with the former content.
std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(GpuVolumeMovie, TheMovieStepsItsOwnFieldFromClearToTheEndWithTheHeldView) {
  // The live field steps in batches off the frame: play until one is in, then let it settle.
  v.playing = true;
  // The bound keeps a field that never steps from hanging the test; the assertion on liveSteps
  // then fails instead.
  for (int frame = 0; frame < 5000 && v.liveStepper.stepCount == 0; ++frame) ui.frame();
  v.playing = false;
  settleLiveField(app.localVolume);
  const uint64_t liveSteps = v.liveStepper.stepCount;
  ASSERT_GT(liveSteps, 0u);

  const std::filesystem::path movie = folder.path / "local.mp4";
  FileDialogRequest asked;
  // Stands in for the native dialog: it keeps the request for the checks below and answers at once
  // with the movie's path, so the click starts the export.
  app.dialogs.fileDialog = [&](const FileDialogRequest& request) {
    asked = request;
    return std::optional<std::filesystem::path>(movie);
  };
  // One second of playback covers 0.3 ns of field time, which gives the 30 frames counted in the
  // decoded file.
  v.movieSeconds = 1;
  v.movieEndNs = 0.3f;
  const float yaw = v.viewYaw;
  ui.clickItem("Export local 3D MP4", kWindow);
  EXPECT_EQ(asked.proposed, "Pelk-local-3D.mp4");
  ASSERT_EQ(asked.filters.size(), 1u);
  EXPECT_EQ(asked.filters[0].pattern, "*.mp4");
  EXPECT_EQ(asked.defaultExtension, "mp4");
  ASSERT_TRUE(v.exporting) << v.status;
  EXPECT_FALSE(v.playing);
  EXPECT_EQ(v.status,
            "Exporting the frozen local volume from a cleared field. Camera and display settings "
            "are held.");
  EXPECT_EQ(v.exportStepper.stepCount, 0u);  // a cleared field
  EXPECT_TRUE(anyStudyRunning(app));
  ui.frame();
  EXPECT_TRUE(ui.findItem("Cancel volume export", kWindow));
  ui.writeScreenshot("local-3d-movie-export");

  // Turning the window's view does not turn the movie's; each frame's steps stay bounded.
  v.viewYaw += 1.0f;
  const int32_t budget = volumeMovieStepBudget(int64_t(v.scene.grid.cells.size()));
  while (v.exporting) {
    // The counts are unsigned: if the stepper were reset during a frame, the difference would wrap
    // to a huge number and fail the check.
    const uint64_t before = v.exportStepper.stepCount;
    ui.frame();
    EXPECT_LE(v.exportStepper.stepCount - before, uint64_t(budget));
  }
  ASSERT_FALSE(v.exporting);
  EXPECT_EQ(v.status, "Local 3D MP4 saved.");
  EXPECT_FLOAT_EQ(v.movieView.yaw, yaw);
  // Frames count from 0, so the last of 30 is frame 29, and the stepper must have stopped at
  // exactly the step of that frame.
  EXPECT_EQ(int64_t(v.exportStepper.stepCount),
            volumeMovieFrameStep(29, 30, 0.3, double(v.scene.grid.dt)));
  EXPECT_EQ(v.liveStepper.stepCount, liveSteps);  // the live field kept its state

  const test::DecodedVideo decoded = test::decodeVideo(movie);
  EXPECT_EQ(decoded.frames, 30);
  EXPECT_EQ(decoded.width, 1280);
  EXPECT_EQ(decoded.height, 720);
  EXPECT_FALSE(anyStudyRunning(app));
}

TEST_F(GpuVolumeMovie, ACancelledMovieLeavesTheFormerFile) {
  const std::filesystem::path movie = folder.path / "kept.mp4";
  // The temporary stream closes at the end of this statement, so the former file is complete on
  // disk before the export starts.
  std::ofstream(movie) << "the former movie";
  // A long timeline, 30 s up to 100 ns, keeps the export running through the few frames before it
  // is cancelled. The refusal table below shows 31 s and 100.5 ns turned down.
  v.movieSeconds = 30;
  v.movieEndNs = 100.0f;
  beginVolumeExport(app, movie);
  ui.frames(5);
  ASSERT_TRUE(v.exporting) << v.status;
  scrollIntoView(ui, "Cancel volume export", kWindow);
  ui.clickItem("Cancel volume export", kWindow);
  while (v.exporting) ui.frame();
  ASSERT_FALSE(v.exporting);
  EXPECT_EQ(v.status, "Export cancelled. Destination preserved.");
  EXPECT_EQ(contents(movie), "the former movie");
  // One entry means that the cancelled export left no partial file beside the kept one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1);

  // A volume that goes away, with a new project, ends its movie the same way.
  beginVolumeExport(app, movie);
  ui.frames(3);
  ASSERT_TRUE(v.exporting) << v.status;
  // The export must have ended by the time this call returns, before another frame is drawn.
  resetProject(app, testPlan(), false);
  EXPECT_FALSE(v.exporting);
  ui.frames(2);
  EXPECT_EQ(contents(movie), "the former movie");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1);
}

TEST_F(GpuVolumeMovie, AMovieIsRefusedWhileAnythingElseRunsOrForABadTimeline) {
  struct Case {
    const char* what;
    std::function<void(bool)> set;  // true: make the condition, false: undo it
    const char* file;
    const char* message;
  };
  // Each case makes one condition and then undoes it, so that the next refusal has a single cause.
  // The undo values, 4 ns and 4 s, form a valid timeline; the last two cases change no state and
  // differ only in their path.
  const Case cases[] = {
      {"not ready", [&](bool on) { v.ready = !on; }, "a.mp4", kRefused},
      {"movie running", [&](bool on) { v.exporting = on; }, "a.mp4", kRefused},
      {"coupled exchange", [&](bool on) { v.exchangeStudy.exchange->running = on; }, "a.mp4",
       kRefused},
      {"plan video", [&](bool on) { app.video.exportRunning = on; }, "a.mp4", kRefused},
      {"field build", [&](bool on) { v.constructing = on; }, "a.mp4", kRefused},
      {"no end", [&](bool on) { v.movieEndNs = on ? 0.0f : 4.0f; }, "a.mp4",
       kInvalidVolumeMovieTimeline},
      {"end past 100 ns", [&](bool on) { v.movieEndNs = on ? 100.5f : 4.0f; }, "a.mp4",
       kInvalidVolumeMovieTimeline},
      {"end not a number", [&](bool on) { v.movieEndNs = on ? std::nanf("") : 4.0f; }, "a.mp4",
       kInvalidVolumeMovieTimeline},
      {"too long", [&](bool on) { v.movieSeconds = on ? 31 : 4; }, "a.mp4",
       kInvalidVolumeMovieTimeline},
      {"not an MP4", [](bool) {}, "a.avi", kChooseMp4Destination},
      {"no such folder", [](bool) {}, "missing/a.mp4", kChooseMp4Destination},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set(true);
    EXPECT_EQ(messageOf([&] { beginVolumeExport(app, folder.path / c.file); }), c.message);
    c.set(false);
    // Checked after the undo, because the "movie running" case raises this very flag itself.
    EXPECT_FALSE(v.exporting);
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.path));  // nothing was written
}

}  // namespace
}  // namespace pelk::testing
