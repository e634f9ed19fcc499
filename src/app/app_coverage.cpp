#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <source_location>
#include <vector>

#include "app/app.hpp"
#include "app/error_report.hpp"
#include "files/workspace_limits.hpp"
#include "model/physical_constants.hpp"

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
  try {
    if (document.project.hasReceiver) {
      coverage.receiverPaths = pathsAtReceiver(document.project, document.project.activeEmitter);
    } else {
      coverage.receiverPaths.clear();
    }
    coverage.selectedPath =
        coverage.receiverPaths.empty()
            ? -1
            : std::clamp(coverage.selectedPath, 0, int32_t(coverage.receiverPaths.size()) - 1);

    float span = spanOf(coverage.receiverPaths, kMinPulseDurationNs);
    for (int32_t e : transmittingEmitters(document.project, false)) {
      span = spanOf(pathsAtReceiver(document.project, e), span);
    }
    waveField.pulseDuration = span;

    Project slice = document.project;
    if (viewSettings.heightSlice) {
      viewSettings.sliceHeight =
          clampSliceHeight(viewSettings.sliceHeight, document.project.surfaceHeight);
      slice.currentReceiver.position.z = viewSettings.sliceHeight;
    }
    renderer.dispatchCoverage(slice, std::nullopt);
    // While the CPU engine's workers compute the slice the App keeps the previous one, so that
    // an edit never waits for them; collectCoverage takes the coarse and then the full one.
    if (!renderer.coverageRefining()) {
      coverage.coveragePowers = renderer.readCoverage(renderer.coverageResolution);
      // A later dispatch with a study's own bounds must not move the preview on the plan.
      coverage.coveragePreviewBounds = renderer.coverage.fieldBounds;
      if (!uploadCoveragePreview(coverage, viewSettings, renderer)) return false;
    }
    coverage.fieldDirty = false;
    if (!coverage.receptionError.empty()) {
      mainWindow.status = "Ready";
      coverage.receptionError.clear();
    }
    return true;
  } catch (const std::exception& e) {
    coverage.receptionError = reportError(e.what(), std::source_location::current());
    mainWindow.status = coverage.receptionError;
    waveField.fieldPlaying = false;
    coverage.coveragePowers.clear();
    coverage.coveragePreview = {};
    coverage.receiverPaths.clear();
    coverage.selectedPath = -1;
    coverage.fieldDirty = false;
    return false;
  }
}

}  // namespace pelk
