#include "app/app_coverage.hpp"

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

bool updateField(App& app) {
  try {
    if (app.document.project.hasReceiver) {
      app.coverage.receiverPaths =
          pathsAtReceiver(app.document.project, app.document.project.activeEmitter);
    } else {
      app.coverage.receiverPaths.clear();
    }
    app.coverage.selectedPath = app.coverage.receiverPaths.empty()
                                    ? -1
                                    : std::clamp(app.coverage.selectedPath, 0,
                                                 int32_t(app.coverage.receiverPaths.size()) - 1);

    float span = spanOf(app.coverage.receiverPaths, kMinPulseDurationNs);
    for (int32_t e : transmittingEmitters(app.document.project, false)) {
      span = spanOf(pathsAtReceiver(app.document.project, e), span);
    }
    app.waveField.pulseDuration = span;

    Project slice = app.document.project;
    if (app.viewSettings.heightSlice) {
      app.viewSettings.sliceHeight =
          clampSliceHeight(app.viewSettings.sliceHeight, app.document.project.surfaceHeight);
      slice.currentReceiver.position.z = app.viewSettings.sliceHeight;
    }
    app.renderer.dispatchCoverage(slice, std::nullopt);
    // While the CPU engine's workers compute the slice the App keeps the previous one, so that
    // an edit never waits for them; collectCoverage takes the coarse and then the full one.
    if (!app.renderer.coverageRefining()) {
      app.coverage.coveragePowers = app.renderer.readCoverage(app.renderer.coverageResolution);
      // A later dispatch with a study's own bounds must not move the preview on the plan.
      app.coverage.coveragePreviewBounds = app.renderer.coverage.fieldBounds;
      if (!uploadCoveragePreview(app.coverage, app.viewSettings, app.renderer)) return false;
    }
    app.coverage.fieldDirty = false;
    if (!app.coverage.receptionError.empty()) {
      app.mainWindow.status = "Ready";
      app.coverage.receptionError.clear();
    }
    return true;
  } catch (const std::exception& e) {
    app.coverage.receptionError = reportError(e.what(), std::source_location::current());
    app.mainWindow.status = app.coverage.receptionError;
    app.waveField.fieldPlaying = false;
    app.coverage.coveragePowers.clear();
    app.coverage.coveragePreview = {};
    app.coverage.receiverPaths.clear();
    app.coverage.selectedPath = -1;
    app.coverage.fieldDirty = false;
    return false;
  }
}

}  // namespace pelk
