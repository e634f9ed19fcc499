#include <algorithm>
#include <chrono>
#include <source_location>

#include "app/app.hpp"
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

TracingImage importTracingTask(std::filesystem::path path, int page) {
  TracingImage image = importTracingImage(path, page - 1);
  fitTracingImageForWorkspace(image);  // the project must reopen with this image in it
  return image;
}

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
  if (tracing.tracingImport.valid()) return;  // one import at a time; the request is not queued
  tracing.tracingSource = path;
  tracing.tracingPage = page;
  tracing.tracingLayer.windowOpen = true;
  tracing.tracingFreshImport = true;
  tracing.tracingImport = std::async(std::launch::async, importTracingTask, path, page);
}

void restoreTracing(TracingState& tracing) {
  tracing.tracingTexture = GlTexture{};
  tracing.tracingCalibration = 0;
  if (tracing.tracingLayer.encoded.empty()) return;
  const std::string bytes = decodeHex(tracing.tracingLayer.encoded);
  tracing.tracingFreshImport = false;
  // Assigning over a running task's future waits for that task; its result is dropped.
  tracing.tracingImport = std::async(std::launch::async, restoreTracingTask,
                                     std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void App::tickTracing() {
  if (!tracing.tracingImport.valid() ||
      tracing.tracingImport.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return;
  try {
    TracingImage image = tracing.tracingImport.get();
    if (!renderer.context) throw std::runtime_error("Tracing image: no graphics device");
    GlTexture texture =
        createGlTexture2d(int(image.width), int(image.height), GlFormat::rgba8);
    renderer.check("Tracing image");
    uploadGlTexture(texture, image.rgba.data());
    renderer.check("Tracing image view");
    tracing.tracingTexture = std::move(texture);
    tracing.tracingLayer.pixelsX = image.width;
    tracing.tracingLayer.pixelsY = image.height;
    if (!tracing.tracingFreshImport) return;  // a restore keeps the saved placement and bytes
    tracing.tracingLayer.encoded = encodeHex(std::string_view(
        reinterpret_cast<const char*>(image.encoded.data()), image.encoded.size()));
    tracing.tracingLayer.name = tracing.tracingSource.filename().string();
    tracing.tracingLayer.width = kFreshTracingWidthM;
    tracing.tracingLayer.origin = {0.0f, 0.0f};
    tracing.tracingLayer.visible = true;
    tracing.tracingLayer.locked = true;
    tracing.tracingPageCount = image.pageCount;
    document.modified = true;
    mainWindow.viewMode = 0;
    plan.fitPlanRequested = false;
    plan.planZoom = std::max(10.0f, std::min(plan.planCanvasSize.x, plan.planCanvasSize.y) / 12.0f);
    plan.planPan = {30.0f, 30.0f};
  } catch (...) {
    mainWindow.status = kTracingFailed;
  }
}

void App::floorPlanDialog() {
  const auto import = [this](const std::filesystem::path& path) {
    importTracing(tracing, path, 1);
  };
  const auto path = chooseFile(
      openRequest({{"Floor plan / Plan", "*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.pdf"}}), import);
  if (path && !path->empty()) import(*path);
}

void App::importPatternDialog() {
  const auto import = [this](const std::filesystem::path& path) {
    try {
      importPatternFile(path);
    } catch (const std::exception& failure) {
      mainWindow.status = reportError(failure.what(), std::source_location::current());
    }
  };
  const auto path = chooseFile(openRequest({{"Complex antenna pattern (*.json)", "*.json"}}), import);
  if (path && !path->empty()) import(*path);
}

}  // namespace pelk
