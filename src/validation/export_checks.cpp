// The export checks: two MP4 exports one after the other, a 720p30 2D plan video of one second
// and a 1080p60 3D video of two, each of which must finish.
#include <fmt/format.h>

#include <stdexcept>

#include "app/app.hpp"
#include "app/command_line.hpp"
#include "app/shell_state.hpp"
#include "validation/fixture_project.hpp"
#include "validation/topic_steps.hpp"
#include "validation/topics.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr std::int32_t kFirstExportFrame = 5;
constexpr std::int32_t kDialogCaptureFrame = 12;

// The variants whose field or screen set-up is not built yet refuse.
void refuseUnbuiltVariant(const StartupOptions& options) {
  if (options.fieldExport || options.screenExport)
    throw std::runtime_error(fmt::format(
        "The validation run {} is not available in this build.", testModeArgument(options)));
}

void prepareProject(App& app) {
  Source second = accessPoint2(app.document.project);
  second.frequency = 5.0f;
  app.document.project.extraSources.push_back(second);
  app.document.project.emitterView = 2;
  app.discardEdit();
  app.updateField();
}

void setExportDisplay(App& app, int stage) {
  app.video.exportWindowOpen = true;
  app.viewSettings.visible = true;
  app.viewSettings.coverageLowDbm = -150.0f;
  app.viewSettings.cutaway = stage == 1;
  app.plan.showCoverage = stage == 0;
  if (stage == 1) {
    app.viewSettings.rendering.section = 3;
    app.viewSettings.rendering.sectionPosition = 1.0f;
  }
  app.video.exportView = stage;
  app.video.exportResolution = stage;
  app.video.exportFrameRate = stage;
  app.video.exportSeconds = stage + 1;
}

}  // namespace

void exportChecksAfterFrame(App& app, const StartupOptions& options, std::int32_t frame) {
  static int stage = 0;
  refuseUnbuiltVariant(options);
  if (frame == kDialogCaptureFrame) app.renderer.captureScreenshot(validationPath("export-dialog.bmp"));
  if (frame < kFirstExportFrame || app.video.exportRunning) return;
  if (stage > 0) {
    const VideoExportStatus status = app.video.videoExporter.status();
    if (status.state != VideoExportState::Done) throw std::runtime_error(app.video.exportStatus);
  }
  if (stage == 2) {
    writeSummaryFile("export-test.txt", "Passed: 720p30 2D and 1080p60 3D exports.\n");
    app.shell.loopQuitRequested = true;
    return;
  }
  if (stage == 0) prepareProject(app);
  setExportDisplay(app, stage);
  app.beginExport(validationPath(stage == 0 ? "export-2d.mp4" : "export-3d.mp4"));
  ++stage;
}

}  // namespace pelk
