// Animation exports on the GL device: frames rendered from the frozen job, encoded and decoded
// again, the pump's end of an export, and the whole path through the interface.
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/app_coverage.hpp"
#include "app/app_export.hpp"
#include "app/app_fixtures.hpp"
#include "app/app_samples.hpp"
#include "export/decoded_video.hpp"
#include "export/video_frames.hpp"
#include "files/builtin_projects.hpp"
#include "files/sample_catalog.hpp"
#include "message_of.hpp"
#include "temp_folder.hpp"
#include "ui/export_frame.hpp"
#include "ui/floating_windows.hpp"
#include "ui/ui_harness.hpp"

namespace pelk::testing {
namespace {

namespace fs = std::filesystem;

struct Planes {
  std::vector<std::uint8_t> y, u, v;
};

Planes planesOf(const std::vector<std::uint8_t>& bgra, int w, int h) {
  const std::vector<std::uint8_t> nv12 = convertBgraToNv12(bgra, w, h);
  Planes p;
  p.y.assign(nv12.begin(), nv12.begin() + std::ptrdiff_t(w) * h);
  for (std::size_t i = std::size_t(w) * std::size_t(h); i < nv12.size(); i += 2) {
    p.u.push_back(nv12[i]);
    p.v.push_back(nv12[i + 1]);
  }
  return p;
}

// Blue, green, red of pixel (x, y) of a BGRA frame.
std::array<int, 3> pixel(const std::vector<std::uint8_t>& bgra, int w, int x, int y) {
  const std::size_t i = (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4;
  return {bgra[i], bgra[i + 1], bgra[i + 2]};
}

// The App of a GL harness with the apartment, its coverage computed and an export's job frozen
// (the export it started is cancelled again).
struct GpuExport : GpuUiTest {
  test::WorkingFolder working;  // where the diagnostics of reported errors go
  InterfaceLanguage english{kEnglish};
  test::TempFolder folder;
  App& app = ui.app();
  GpuExport() {
    ui.frames(1);  // the font atlas and the interface's draw data
    app.document.project = apartmentSample();
    discardEdit(app.document);
    EXPECT_TRUE(updateField(app));
  }
  void freezeJob() {
    beginExport(app, folder.path / "frozen.mp4");
    app.video.videoExporter->cancel();
    app.video.videoExporter->join();
    app.video.exportRunning = false;
  }
  // Pumps the App as the main loop does until its export has ended.
  void pump(bool withFrames) {
    while (app.video.exportRunning) {
      if (withFrames) ui.frame();
      tickExport(app.video, app.waveField, app.mainWindow, app.renderer);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(app.video.exportRunning);
  }
};

TEST_F(GpuExport, RenderedFramesDecodeAsTheyWereRendered) {
  freezeJob();
  const VideoExportSettings settings{640, 360, 30, 60, 4'000'000};
  interfaceLanguage = kFrench;  // the job says English
  VideoExporter exporter;
  exporter.start(folder.path / "walk.mp4", settings);
  while (!videoExportFinal(exporter.status().state)) {
    const int32_t next = exporter.status().submittedFrames;
    if (next < settings.frameCount && exporter.canAcceptFrame()) {
      exporter.submitFrame(renderExportFrame(app.renderer, *app.video.exportJob,
                                             &app.video.exportCoverage, settings, next));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  exporter.join();
  ASSERT_EQ(exporter.status().state, VideoExportState::Done) << exporter.status().message;
  EXPECT_EQ(interfaceLanguage, kFrench);

  const test::DecodedVideo video = test::decodeVideo(folder.path / "walk.mp4");
  EXPECT_EQ(video.frames, 60);
  EXPECT_EQ(video.width, 640);
  EXPECT_EQ(video.height, 360);
  EXPECT_EQ(video.format, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(video.range, AVCOL_RANGE_MPEG);
  EXPECT_EQ(video.space, AVCOL_SPC_BT709);

  const std::vector<std::uint8_t> first =
      renderExportFrame(app.renderer, *app.video.exportJob, &app.video.exportCoverage, settings, 0);
  ASSERT_EQ(first.size(), std::size_t(640 * 360 * 4));
  const Planes rendered = planesOf(first, 640, 360);
  EXPECT_LT(test::meanDifference(video.firstY, rendered.y), 3.0);
  EXPECT_LT(test::meanDifference(video.firstU, rendered.u), 2.0);
  EXPECT_LT(test::meanDifference(video.firstV, rendered.v), 2.0);

  // Rows from the top: the dark caption band on top, the green mark in it, the plan below.
  bool mark = false;
  for (int y = 15; y < 40; ++y)
    for (int x = 24; x < 90; ++x) {
      const std::array<int, 3> p = pixel(first, 640, x, y);
      mark = mark || (p[1] > 150 && p[2] < 150);
    }
  EXPECT_TRUE(mark);
  const std::array<int, 3> band = pixel(first, 640, 320, 3);
  EXPECT_NEAR(band[0], 23, 2);
  EXPECT_NEAR(band[1], 17, 2);
  EXPECT_NEAR(band[2], 12, 2);
  for (std::size_t i = 3; i < first.size(); i += 4) ASSERT_EQ(first[i], 255);
}

TEST_F(GpuExport, EditsDuringAnExportLeaveItsFramesAsTheyStarted) {
  freezeJob();
  const VideoExportSettings settings{640, 360, 30, 2, 1'000'000};
  const std::vector<std::uint8_t> before =
      renderExportFrame(app.renderer, *app.video.exportJob, &app.video.exportCoverage, settings, 1);
  // The router moves and the live coverage is recomputed in another colour range.
  app.document.project.primarySource.pos = {8.0f, 6.0f};
  app.viewSettings.coverageHighDbm = -60.0f;
  app.coverage.fieldDirty = true;
  ASSERT_TRUE(updateField(app));
  const std::vector<std::uint8_t> after =
      renderExportFrame(app.renderer, *app.video.exportJob, &app.video.exportCoverage, settings, 1);
  EXPECT_TRUE(before == after);
}

TEST_F(GpuExport, ThreeDFramesHaveTheVideoSizeAndGiveTheCameraBack) {
  app.video.exportView = ViewMode::scene;
  freezeJob();
  EXPECT_TRUE(app.video.exportJob->threeD);
  app.renderer.camera = {1.5f, 0.4f, 33.0f, {1.0f, 0.0f, 2.0f}};
  const VideoExportSettings settings{640, 360, 30, 2, 1'000'000};
  const std::vector<std::uint8_t> frame =
      renderExportFrame(app.renderer, *app.video.exportJob, nullptr, settings, 1);
  EXPECT_EQ(frame.size(), std::size_t(640 * 360 * 4));
  EXPECT_EQ(app.renderer.camera.distance, 33.0f);
  EXPECT_EQ(app.renderer.camera.yaw, 1.5f);
  // The scene, not the background, fills the middle of the frame.
  const std::array<int, 3> middle = pixel(frame, 640, 320, 180);
  EXPECT_NE(middle, (std::array<int, 3>{31, 23, 19}));
}

TEST_F(GpuExport, WaveFieldFramesWaitUntilTheFieldReachesTheirTime) {
  app.viewSettings.field = true;
  app.video.exportStartNs = 20.0f;
  app.video.exportEndNs = 40.0f;
  freezeJob();
  const VideoExportSettings settings{640, 360, 30, 2, 1'000'000};
  int waits = 0;
  std::vector<std::uint8_t> frame;
  while (frame.empty() && waits < 1000) {
    frame = renderExportFrame(app.renderer, *app.video.exportJob, nullptr, settings, 0);
    if (frame.empty()) ++waits;
  }
  EXPECT_GT(waits, 0);
  EXPECT_EQ(frame.size(), std::size_t(640 * 360 * 4));
  const FieldStepper& field = app.renderer.field;
  EXPECT_NEAR(double(field.stepCount) * double(field.study.dt), 20.0, double(field.study.dt));
}

TEST_F(GpuExport, TheStartFreezesItsSettingsAndAFailedFrameEndsTheExport) {
  // 60 fps for 30 s is the longest video; the large size gets the higher bitrate.
  app.video.exportResolution = ExportResolution::fullHd;
  app.video.exportFrameRate = ExportFrameRate::fps60;
  app.video.exportSeconds = 30;
  app.waveField.fieldPlaying = true;
  beginExport(app, folder.path / "long.mp4");
  EXPECT_TRUE(app.video.exportRunning);
  EXPECT_FALSE(app.waveField.fieldPlaying);
  EXPECT_EQ(app.video.exportStatus, "Rendering and encoding...");
  EXPECT_EQ(app.video.exportSettings.width, 1920);
  EXPECT_EQ(app.video.exportSettings.height, 1080);
  EXPECT_EQ(app.video.exportSettings.framesPerSecond, 60);
  EXPECT_EQ(app.video.exportSettings.frameCount, 1800);
  EXPECT_EQ(app.video.exportSettings.bitrate, 16'000'000u);
  EXPECT_EQ(messageOf([&] { beginExport(app, folder.path / "second.mp4"); }),
            "An export is already running.");

  // A frame that cannot be drawn cancels the export at once; a close asked for meanwhile
  // comes back once the worker has ended.
  app.video.exportJob->endNs = app.video.exportJob->startNs;
  app.video.closeAfterExport = true;
  pump(false);
  EXPECT_EQ(app.video.exportStatus,
            "The export times are invalid. Set an end time after the start time in the export "
            "window.");
  EXPECT_EQ(app.mainWindow.status, app.video.exportStatus);
  EXPECT_TRUE(app.waveField.fieldPlaying);
  EXPECT_TRUE(app.mainWindow.closeRequested);
  EXPECT_TRUE(folder.names().empty());
}

TEST(GpuExportWindow, ASampleIsExportedThroughTheWindow) {
  test::WorkingFolder working;
  InterfaceLanguage english{kEnglish};
  GpuUiHarness ui(ImVec2(1500, 940));
  test::TempFolder folder;
  App& app = ui.app();
  app.sampleLibrary.samples =
      loadSampleCatalog(fs::path(PELK_SOURCE_DIR) / "examples" / "showcase");
  ASSERT_TRUE(openSample(app, 0)) << app.sampleLibrary.sampleError;
  std::vector<FileDialogRequest> asked;
  app.dialogs.fileDialog = [&](const FileDialogRequest& request) {
    asked.push_back(request);
    return std::optional<fs::path>(folder.path / "apartment.mp4");
  };
  ui.draw = [](App& a) { a.frame(); };
  ui.frames(3);
  ui.clickItem("##more_project");
  ui.clickItem("Export MP4");
  ui.frames(2);
  ASSERT_NE(ui.findItem("Save MP4...", "Export animation"), nullptr);
  app.video.exportSeconds = 1;
  ui.clickItem("Save MP4...", "Export animation");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].save);
  EXPECT_EQ(asked[0].proposed, fs::path("Pelk-animation.mp4"));
  EXPECT_EQ(asked[0].defaultExtension, "mp4");
  ASSERT_EQ(asked[0].filters.size(), 1u);
  EXPECT_EQ(asked[0].filters[0].pattern, "*.mp4");
  ASSERT_TRUE(app.video.exportRunning) << app.video.exportStatus;

  // While it runs: progress and a way to cancel, and no way to close the window.
  ui.frames(2);
  EXPECT_NE(ui.findItem("Cancel export", "Export animation"), nullptr);
  EXPECT_EQ(ui.findItem("#CLOSE", "Export animation"), nullptr);
  ui.writeScreenshot("export-window-running");
  while (app.video.exportRunning) {
    ui.frame();
    tickExport(app.video, app.waveField, app.mainWindow, app.renderer);
  }
  ui.frames(2);
  EXPECT_EQ(app.video.exportStatus, "MP4 saved successfully.");
  ui.writeScreenshot("export-window-done");

  const test::DecodedVideo video = test::decodeVideo(folder.path / "apartment.mp4");
  EXPECT_EQ(video.frames, 30);
  EXPECT_EQ(video.width, 1280);
  EXPECT_EQ(video.height, 720);
  EXPECT_EQ(video.primaries, AVCOL_PRI_BT709);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"apartment.mp4"});
}

}  // namespace
}  // namespace pelk::testing
