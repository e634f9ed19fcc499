/*
 * Freezes the App's present state into a small export job, renders its first frame off screen and
 * counts the pixels in which two such frames differ. A caller may alter the job between building
 * and rendering it, then compare the two buffers; rendering and comparison share the header's
 * frame size, which fixes the row length.
 */
#include "validation/export_frame_checks.hpp"

#include <algorithm>

#include "app/app.hpp"
#include "app/coverage_state.hpp"
#include "app/view_settings.hpp"
#include "model/plan_analysis.hpp"
#include "render/renderer.hpp"
#include "ui/export_frame.hpp"

namespace pelk {
namespace {

// The end row is exclusive, so 288 - 58 = 230 rows of 640 pixels are compared, at most 147200
// changes.
constexpr std::size_t kFirstCountedRow = 58;
constexpr std::size_t kCountedRowsEnd = 288;

}  // namespace

VideoExportSettings checkFrameSettings() {
  VideoExportSettings settings;
  settings.width = kCheckFrameWidth;
  settings.height = kCheckFrameHeight;
  settings.frameCount = 2;
  return settings;
}

VideoExportJob checkFrameJob(App& app, bool threeD) {
  VideoExportJob job;
  job.project = app.document.project;
  job.plan = analyzePlan(app.document.project);
  job.planMin = {app.coverage.coveragePreviewBounds[0], app.coverage.coveragePreviewBounds[1]};
  job.planMax = {app.coverage.coveragePreviewBounds[2], app.coverage.coveragePreviewBounds[3]};
  job.view = app.viewSettings;
  job.threeD = threeD;
  return job;
}

std::vector<std::uint8_t> renderCheckFrame(App& app, const VideoExportJob& job) {
  const GlTexture* coverage = job.coverage ? &app.coverage.coveragePreview : nullptr;
  std::vector<std::uint8_t> frame =
      renderExportFrame(app.renderer, job, coverage, checkFrameSettings(), 0);
  if (app.renderer.architecturalCpu.pending) {
    app.renderer.waitForArchitecturalCache();
    frame = renderExportFrame(app.renderer, job, coverage, checkFrameSettings(), 0);
  }
  return frame;
}

std::uint32_t changedCheckPixels(const std::vector<std::uint8_t>& a,
                                 const std::vector<std::uint8_t>& b) {
  const std::size_t rowBytes = std::size_t(kCheckFrameWidth) * 4;
  // The shorter buffer bounds the loop, so an empty one yields 0, just as two equal frames do.
  const std::size_t end = std::min({a.size(), b.size(), kCountedRowsEnd * rowBytes});
  std::uint32_t changed = 0;
  for (std::size_t i = kFirstCountedRow * rowBytes; i + 3 < end; i += 4)
    if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++changed;
  return changed;
}

}  // namespace pelk
