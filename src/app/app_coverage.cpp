#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <source_location>
#include <vector>

#include "app/app.hpp"
#include "app/error_report.hpp"
#include "interface/skin.hpp"
#include "files/workspace_limits.hpp"
#include "model/physical_constants.hpp"
#include "render/mip_chain.hpp"

namespace pelk {
namespace {

constexpr float kMinPulseDurationNs = 60.0f;
constexpr float kPulseMarginNs = 5.0f;

std::vector<RadioPath> pathsAtReceiver(const Project& project, int32_t emitter) {
  const glm::vec3& at = project.currentReceiver.position;
  std::vector<RadioPath> paths =
      tracePaths(singleEmitterProject(project, emitter), {at.x, at.y}, at.z);
  // A power that is not a number is shown and summed as no signal.
  for (RadioPath& path : paths)
    if (!std::isfinite(path.power)) path.power = kNoSignalDbm;
  return paths;
}

float spanOf(const std::vector<RadioPath>& paths, float span) {
  for (const RadioPath& p : paths) span = std::max(span, p.length / kSpeedOfLightMPerNsF + kPulseMarginNs);
  return span;
}

}  // namespace

bool App::updateField() {
  const auto start = std::chrono::steady_clock::now();
  try {
    if (project.hasReceiver) {
      receiverPaths = pathsAtReceiver(project, project.activeEmitter);
    } else {
      receiverPaths.clear();
    }
    selectedPath = receiverPaths.empty()
                       ? -1
                       : std::clamp(selectedPath, 0, int32_t(receiverPaths.size()) - 1);

    float span = spanOf(receiverPaths, kMinPulseDurationNs);
    for (int32_t e : transmittingEmitters(project, false)) {
      span = spanOf(pathsAtReceiver(project, e), span);
    }
    pulseDuration = span;

    Project slice = project;
    if (viewSettings.heightSlice) {
      viewSettings.sliceHeight = clampSliceHeight(viewSettings.sliceHeight, project.surfaceHeight);
      slice.currentReceiver.position.z = viewSettings.sliceHeight;
    }
    renderer.dispatchCoverage(slice, std::nullopt);
    // While the CPU engine's workers compute the slice the App keeps the previous one, so that
    // an edit never waits for them; collectCoverage takes the coarse and then the full one.
    if (!renderer.coverageRefining()) {
      coveragePowers = renderer.readCoverage(renderer.coverageResolution);
      // A later dispatch with a study's own bounds must not move the preview on the plan.
      coveragePreviewBounds = renderer.coverage.fieldBounds;
      if (!uploadCoveragePreview()) return false;
    }
    coverageMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    fieldDirty = false;
    if (!receptionError.empty()) {
      status = "Ready";
      receptionError.clear();
    }
    return true;
  } catch (const std::exception& e) {
    receptionError = reportError(e.what(), std::source_location::current());
    status = receptionError;
    fieldPlaying = false;
    coveragePowers.clear();
    coveragePreview = {};
    receiverPaths.clear();
    selectedPath = -1;
    fieldDirty = false;
    return false;
  }
}

bool App::collectCoverage() {
  try {
    if (!renderer.collectCoverage()) return false;
    coveragePowers = renderer.currentCoverage(renderer.coverageResolution);
    coveragePreviewBounds = renderer.coverage.fieldBounds;
    return uploadCoveragePreview();
  } catch (const std::exception& e) {
    receptionError = reportError(e.what(), std::source_location::current());
    status = receptionError;
    coveragePowers.clear();
    coveragePreview = {};
    return false;
  }
}

void App::setCoverageResolution(int n) {
  if (renderer.context) {
    renderer.createCoverageTextures(n);
  } else {
    renderer.coverageResolution = n;  // the textures are made at this side on first use
  }
}

bool App::uploadCoveragePreview() {
  const int n = renderer.coverageResolution;
  if (coveragePowers.size() != std::size_t(n) * std::size_t(n)) {
    // A slice of the new size is on its way when the workers compute one.
    if (!renderer.coverageRefining()) fieldDirty = true;
    return false;
  }
  // Up to a million texels on the interface thread: coloured by the pool, the mip chain made
  // here rather than by the driver.
  std::vector<std::uint32_t> texels(coveragePowers.size());
  const float low = viewSettings.coverageLowDbm, high = viewSettings.coverageHighDbm;
  renderer.workerPool().parallelFor(texels.size(), 16384, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) texels[i] = colorRamp(coveragePowers[i], 255, low, high);
  });
  if (!coveragePreview || coveragePreview.width != n) {
    coveragePreview = {};
    coveragePreview = createGlTexture2dMipmapped(n, n, GlFormat::rgba8);
    renderer.check("Create coverage preview");
    renderer.check("Create coverage view");
  }
  uploadMipChain(coveragePreview, texels, meanMipLevels(texels, n));
  renderer.check("Upload coverage preview");
  return true;
}

}  // namespace pelk
