// Frames 148 to 171: the optional windows opened one at a time on an empty project start no
// background work; then floor-plan tracing: a PDF page imported on a worker, the hex form of the
// image bytes, a raster image imported through the App, and the image kept in the workspace.
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "app/app.hpp"
#include "app/app_tracing.hpp"
#include "app/app_workspace.hpp"
#include "app/preference_commands.hpp"
#include "app/video_export_window_state.hpp"
#include "app/view_mode.hpp"
#include "app/workspace_json.hpp"
#include "field2d/convergence_study.hpp"
#include "files/tracing_image.hpp"
#include "files/tracing_layer.hpp"
#include "model/project.hpp"
#include "validation/multi_selection_run.hpp"
#include "validation/validation_run.hpp"

namespace pelk {
namespace {

constexpr std::size_t kRestoredWindows = 17;
constexpr double kTracingWaitSeconds = 120.0;

// The PDF import on a thread of its own. The thread is detached, so that giving up on it does
// not wait for it after all; it only touches the state it shares with the future.
TracingImage importPdfPage(const std::filesystem::path& path) {
  auto task = std::make_shared<std::packaged_task<TracingImage()>>(
      [path] { return importTracingImage(path, 1); });
  std::future<TracingImage> result = task->get_future();
  std::thread([task] { (*task)(); }).detach();
  waitForResult(result, kTracingWaitSeconds, "The PDF page import");
  return result.get();
}

void checkNoBackgroundWork(const MultiSelectionRun& run) {
  App& app = run.app;
  dumpMultiSelectFailure(run,
                         !app.localVolume.liveFieldActive && !app.waveField.convergence.running &&
                             !app.waveField.fieldScattering.running && !app.video.exportRunning,
                         "Restored windows started background work");
  captureValidationImage(run.app, "restored-windows.bmp");
}

void importTracings(const MultiSelectionRun& run) {
  App& app = run.app;
  closeAllWindows(app);
  const TracingImage page = importPdfPage(testDataFile("tracing-test.pdf"));
  dumpMultiSelectFailure(run, page.pageCount == 2 && page.height > page.width && !page.rgba.empty(),
                         "PDF page import failed");
  const std::string bytes(page.encoded.begin(), page.encoded.end());
  dumpMultiSelectFailure(run, decodeHex(encodeHex(bytes)) == bytes, "Tracing encoding failed");
  importTracing(app.tracing, validationPath("group-focus.bmp"), 1);
  if (app.tracing.tracingImport.valid())
    waitForResult(app.tracing.tracingImport, kTracingWaitSeconds, "The raster tracing import");
  tickTracing(app);
  dumpMultiSelectFailure(run, bool(app.tracing.tracingTexture) && app.tracing.tracingLayer.width > 0.0f,
                         "Raster background import failed");
  const WorkspaceState read = workspaceFromJson(workspaceToJson(app));
  dumpMultiSelectFailure(run, read.tracing.encoded == app.tracing.tracingLayer.encoded,
                         "Embedded tracing image lost on save/load");
  app.tracing.tracingLayer.windowOpen = true;
  app.tracing.tracingLayer.opacity = 0.5f;
  app.mainWindow.viewMode = ViewMode::plan;
}

}  // namespace

void windowsTracingSegment(const MultiSelectionRun& run) {
  App& app = run.app;
  const int32_t frame = run.frame;
  if (frame == 148) {
    resetProject(app, blankProject(), false);
    closeAllWindows(app);
    app.waveField.fieldPlaying = false;
  } else if (frame >= 149 && frame < 149 + int32_t(kRestoredWindows)) {
    closeAllWindows(app);
    const WindowFlag window = windowFlags(app).at(std::size_t(frame - 149));
    window.open = true;
    // A crash while the window draws leaves its name behind.
    writeResultFile("window-restore-stage.txt", window.name);
  } else if (frame == 167) {
    checkNoBackgroundWork(run);
  } else if (frame == 168) {
    importTracings(run);
  } else if (frame == 171) {
    captureValidationImage(app, "tracing-ui.bmp");
  }
}

}  // namespace pelk
