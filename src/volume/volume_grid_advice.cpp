/*
 * Turns the two resolution flags of a built scene into translated advice. It works out two
 * remedies side by side, a finer grid for the same region and a smaller region at the same
 * resolution, and tightens both for each test that failed. A resolution is suggested only if
 * planVolumeGrid accepts it on a trial copy of the settings; otherwise the text gives the reason
 * and falls back on the region size.
 */
#include "volume/volume_grid_advice.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "i18n/translation.hpp"

namespace pelk {
namespace {

constexpr double kCellsPerWavelength = 12.0;
constexpr double kEmitterRadiusCells = 1.5;
constexpr double kMinAdvisedRegionM = 0.05;

// The planner reports a refusal by throwing, so the exception is the answer here. The trial
// changes the resolution alone.
bool plannableAt(const VolumeStudySettings& settings, double resolution) {
  VolumeStudySettings trial = settings;
  trial.resolution = std::max(kMinVolumeResolution, static_cast<int32_t>(std::ceil(resolution)));
  try {
    planVolumeGrid(trial);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string translated(const char* pattern, double value) {
  return fmt::format(fmt::runtime(translate(pattern)), value);
}

}  // namespace

std::string volumeGridAdvice(const VolumeStudySettings& settings, const VolumeScene& scene) {
  if (scene.wavelengthResolved && scene.emitterResolved) return {};
  const double span = settings.span;
  const double radius = settings.radius;
  // The resolution to ask for and the region size that would do at the current resolution.
  double needed = settings.resolution;
  double limit = span;
  if (!scene.wavelengthResolved) {
    needed = scene.neededResolution;
    // At a fixed resolution the cells per wavelength grow as the span shrinks: 6 cells at 4 m
    // become 12 at 2 m. The minimum keeps the advice from naming a region larger than the present
    // one.
    limit = std::min(double(scene.cellsPerWavelength) * span / kCellsPerWavelength, span);
  }
  if (!scene.emitterResolved) {
    // The radius spans 1.5 cells once span / (resolution - 1) is at most radius / 1.5. A 4 m span
    // with a 0.25 m radius gives 24 intervals, hence resolution 25.
    needed = std::max(needed, std::ceil(kEmitterRadiusCells * span / radius) + 1.0);
    limit = std::min(limit, (settings.resolution - 1.0) * radius / kEmitterRadiusCells);
  }
  limit = std::floor(limit * 1000.0) / 1000.0;  // whole millimetres, never above the limit
  const bool suggestRegion = limit >= kMinAdvisedRegionM;

  std::string text =
      translate(scene.wavelengthResolved ? "The grid is too coarse around the emitter. "
                                         : "The grid is too coarse to simulate these waves. ");
  // The comparison with the maximum comes first, so plannableAt converts only values within the
  // integer range.
  if (needed <= kMaxVolumeResolution && plannableAt(settings, needed)) {
    text += translated("Set Grid resolution to at least {:.0f}", needed);
    text += suggestRegion ? translated(", or reduce Region size to {:.3f} m or less.", limit) : ".";
    return text;
  }
  text += translate(needed > kMaxVolumeResolution
                        ? "This region needs a Grid resolution above the maximum of 512. "
                        : "This region exceeds the supported grid capacity. ");
  if (suggestRegion)
    text +=
        translated("At the current resolution, reduce Region size to {:.3f} m or less. ", limit);
  text += translate("For larger regions, use Architectural field.");
  return text;
}

}  // namespace pelk
