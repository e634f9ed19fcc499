// The coverage values of the plan and their coloured preview, taken from the renderer.
#include "app/coverage_state.hpp"

#include <cstdint>
#include <exception>
#include <source_location>
#include <vector>

#include "app/error_report.hpp"
#include "app/main_window_state.hpp"
#include "app/view_settings.hpp"
#include "interface/skin.hpp"
#include "platform/worker_pool.hpp"
#include "render/mip_chain.hpp"
#include "render/renderer.hpp"

namespace pelk {

bool uploadCoveragePreview(CoverageState& coverage, const ViewSettings& viewSettings,
                           Renderer& renderer) {
  const int n = renderer.coverageResolution;
  if (coverage.coveragePowers.size() != std::size_t(n) * std::size_t(n)) {
    // A slice of the new size is on its way when the workers compute one.
    if (!renderer.coverageRefining()) coverage.fieldDirty = true;
    return false;
  }
  // Up to a million texels on the interface thread: coloured by the pool, the mip chain made
  // here rather than by the driver.
  std::vector<std::uint32_t> texels(coverage.coveragePowers.size());
  const float low = viewSettings.coverageLowDbm, high = viewSettings.coverageHighDbm;
  renderer.workerPool().parallelFor(texels.size(), 16384, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i)
      texels[i] = colorRamp(coverage.coveragePowers[i], 255, low, high);
  });
  if (!coverage.coveragePreview || coverage.coveragePreview.width != n) {
    coverage.coveragePreview = {};
    coverage.coveragePreview = createGlTexture2dMipmapped(n, n, GlFormat::rgba8);
    renderer.check("Create coverage preview");
    renderer.check("Create coverage view");
  }
  uploadMipChain(coverage.coveragePreview, texels, meanMipLevels(texels, n));
  renderer.check("Upload coverage preview");
  return true;
}

bool collectCoverage(CoverageState& coverage, const ViewSettings& viewSettings, Renderer& renderer,
                     MainWindowState& mainWindow) {
  try {
    if (!renderer.collectCoverage()) return false;
    coverage.coveragePowers = renderer.currentCoverage(renderer.coverageResolution);
    coverage.coveragePreviewBounds = renderer.coverage.fieldBounds;
    return uploadCoveragePreview(coverage, viewSettings, renderer);
  } catch (const std::exception& e) {
    coverage.receptionError = reportError(e.what(), std::source_location::current());
    mainWindow.status = coverage.receptionError;
    coverage.coveragePowers.clear();
    coverage.coveragePreview = {};
    return false;
  }
}

void setCoverageResolution(Renderer& renderer, int n) {
  if (renderer.context) {
    renderer.createCoverageTextures(n);
  } else {
    renderer.coverageResolution = n;  // the textures are made at this side on first use
  }
}

}  // namespace pelk
