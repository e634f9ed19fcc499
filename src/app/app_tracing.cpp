/*
 * Brings a floor plan image into the workspace in two stages. A worker thread decodes the file or
 * the saved bytes into a future held by the tracing state, and the per-frame tick collects the
 * result, uploads it as a texture and fills in the layer. A flag set at launch tells the tick
 * whether the image is new, and so needs default placement, or restored. The file dialogs feed
 * this path and the antenna pattern import.
 */
#include "app/app_tracing.hpp"

#include <algorithm>
#include <chrono>
#include <source_location>

#include "app/app.hpp"
#include "app/app_antenna_import.hpp"
#include "app/app_project_commands.hpp"
#include "app/error_report.hpp"
#include "files/tracing_layer.hpp"
#include "i18n/labels.hpp"
#include "i18n/translation.hpp"
#include "platform/dialog.hpp"

namespace pelk {
namespace {

constexpr const char* kTracingFailed =
    "Cannot import this floor plan. Try a PNG, JPEG or another PDF page.";
constexpr float kFreshTracingWidthM = 10.0f;

// Runs on the worker thread. Pages count from 1 in the interface and from 0 in the reader, so page
// 1 is read as index 0.
TracingImage importTracingTask(std::filesystem::path path, int page) {
  TracingImage image = importTracingImage(path, page - 1);
  fitTracingImageForWorkspace(image);  // the project must reopen with this image in it
  return image;
}

// Takes the bytes by value, so the task owns its input and does not depend on the layer while it
// decodes.
TracingImage restoreTracingTask(std::vector<std::uint8_t> bytes) {
  return decodeStoredTracingImage(std::move(bytes));
}

FileDialogRequest openRequest(std::vector<FileDialogFilter> kinds) {
  FileDialogRequest request;
  request.filters = translateFilterList(kinds);
  return request;
}

}  // namespace

void importTracing(TracingState& tracing, const std::filesystem::path& path, int page) {
  // The future stays valid from launch until its get(), so a finished image that no tick has
  // collected yet also blocks a new import.
  if (tracing.tracingImport.valid()) return;  // one import at a time; the request is not queued
  tracing.tracingSource = path;
  tracing.tracingPage = page;
  tracing.tracingLayer.windowOpen = true;
  tracing.tracingFreshImport = true;
  // The async policy matters: a deferred task would never report ready to the zero wait in
  // tickTracing and so would never be collected. std::async copies path and page, so the caller's
  // reference may end first.
  tracing.tracingImport = std::async(std::launch::async, importTracingTask, path, page);
}

void restoreTracing(TracingState& tracing) {
  tracing.tracingTexture = GlTexture{};
  tracing.tracingCalibration = 0;
  if (tracing.tracingLayer.encoded.empty()) return;
  const std::string bytes = decodeHex(tracing.tracingLayer.encoded);
  // Makes tickTracing stop after the texture and pixel size, which leaves the saved name, width
  // and origin alone.
  tracing.tracingFreshImport = false;
  // Assigning over a running task's future waits for that task; its result is dropped.
  tracing.tracingImport = std::async(std::launch::async, restoreTracingTask,
                                     std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void dropTracingImport(TracingState& tracing) {
  if (!tracing.tracingImport.valid()) return;
  try {
    // get() waits for the task and also empties the future, so importTracing accepts a new request
    // afterwards.
    tracing.tracingImport.get();
  } catch (...) {
    // The image was not wanted any more, so neither is the reason it could not be read.
  }
}

void tickTracing(App& app) {
  // A wait of zero seconds only polls, so a slow decode does not hold up the frame.
  if (!app.tracing.tracingImport.valid() ||
      app.tracing.tracingImport.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return;
  try {
    // Rethrows what the worker threw and empties the future either way, so a failure is reported
    // once and not on each frame.
    TracingImage image = app.tracing.tracingImport.get();
    if (!app.renderer.context) throw std::runtime_error("Tracing image: no graphics device");
    GlTexture texture =
        createGlTexture2d(int(image.width), int(image.height), GlFormat::rgba8);
    app.renderer.check("Tracing image");
    uploadGlTexture(texture, image.rgba.data());
    app.renderer.check("Tracing image view");
    // The new texture is installed only after the upload steps have passed; an exception before
    // this point leaves the previous texture and layer in place.
    app.tracing.tracingTexture = std::move(texture);
    app.tracing.tracingLayer.pixelsX = image.width;
    app.tracing.tracingLayer.pixelsY = image.height;
    if (!app.tracing.tracingFreshImport) return;  // a restore keeps the saved placement and bytes
    // Stored as hex text because restoreTracing reads this same field back through decodeHex.
    app.tracing.tracingLayer.encoded = encodeHex(std::string_view(
        reinterpret_cast<const char*>(image.encoded.data()), image.encoded.size()));
    app.tracing.tracingLayer.name = app.tracing.tracingSource.filename().string();
    app.tracing.tracingLayer.width = kFreshTracingWidthM;
    app.tracing.tracingLayer.origin = {0.0f, 0.0f};
    app.tracing.tracingLayer.visible = true;
    app.tracing.tracingLayer.locked = true;
    app.tracing.tracingPageCount = image.pageCount;
    workspaceChanged(app.document);
    app.mainWindow.viewMode = ViewMode::plan;
    app.plan.fitPlanRequested = false;
    // The shorter canvas side divided by 12, but at least 10: a 960 by 600 canvas gives 50, while
    // a side of 96 would give 8 and is raised to 10.
    app.plan.planZoom =
        std::max(10.0f, std::min(app.plan.planCanvasSize.x, app.plan.planCanvasSize.y) / 12.0f);
    app.plan.planPan = {30.0f, 30.0f};
  } catch (...) {
    app.mainWindow.status = kTracingFailed;
  }
}

void floorPlanDialog(App& app) {
  // The same function serves both ways a choice can arrive: as the callback given to chooseFile
  // and as the path it returns. It holds app by reference, so app must outlive the callback.
  const auto import = [&app](const std::filesystem::path& path) {
    importTracing(app.tracing, path, 1);
  };
  const auto path = chooseFile(
      app, openRequest({{"Floor plan / Plan", "*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.pdf"}}),
      import);
  if (path && !path->empty()) import(*path);
}

void importPatternDialog(App& app) {
  const auto import = [&app](const std::filesystem::path& path) {
    // The catch sits inside the callback, so a failed import reaches the status line whichever way
    // the callback is run.
    try {
      importPatternFile(app.document, app.plan, app.mainWindow, app.coverage, path);
    } catch (const std::exception& failure) {
      app.mainWindow.status = reportError(failure.what(), std::source_location::current());
    }
  };
  const auto path =
      chooseFile(app, openRequest({{"Complex antenna pattern (*.json)", "*.json"}}), import);
  if (path && !path->empty()) import(*path);
}

}  // namespace pelk
