/*
 * Derives spacing, cell counts, extents, absorber width and memory estimates from the study
 * settings, throwing at the first rule they break. The proportions are checked before the cell
 * counts that depend on them, and the absorber comes last because its width and its fit depend on
 * the shortest axis. No cell list is allocated, so callers can also use it simply to test whether
 * settings are acceptable.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "volume/volume_grid_budget.hpp"
#include "volume/volume_study_settings.hpp"

namespace pelk {

VolumeGridPlan planVolumeGrid(const VolumeStudySettings& settings) {
  if (settings.resolution < kMinVolumeResolution || settings.resolution > kMaxVolumeResolution ||
      !std::isfinite(settings.span) || settings.span <= 0.0f || settings.span > kMaxVolumeSpanM)
    throw std::invalid_argument(
        "Choose a region up to 100 m and a grid resolution between 16 and 512.");
  VolumeGridPlan plan;
  // The resolution counts grid points, and n points enclose n - 1 intervals: 101 points over 10 m
  // are 0.1 m apart.
  const float intervals = static_cast<float>(settings.resolution - 1);
  plan.spacing = settings.span / intervals;
  float largest = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    const float p = settings.proportions[axis];
    if (!std::isfinite(p) || p < 0.0625f || p > 1.0f)
      throw std::invalid_argument(
          "Each region dimension must be between one sixteenth and the full region size.");
    largest = std::max(largest, p);
  }
  // The spacing comes from the full span, so one axis must really have that length. The tolerance
  // admits proportions that fall just short of 1 by rounding.
  if (std::fabs(largest - 1.0f) > 1e-5f)
    throw std::invalid_argument("Keep one region dimension at its full size.");
  plan.points = 1;
  for (int axis = 0; axis < 3; ++axis) {
    const float p = settings.proportions[axis];
    // With resolution 65 and proportion 0.3, 19.2 intervals round to 19, giving 20 cells. The
    // extent below is therefore a whole number of spacings and may differ slightly from span times
    // proportion.
    const auto k = static_cast<int32_t>(std::round(intervals * p));  // half away from zero
    plan.cells[axis] = k + 1;
    // Sixteen cells need 15 intervals. For a proportion of 0.25 the message asks for 15 / 0.25 + 1
    // = 61.
    if (plan.cells[axis] < 16)
      throw std::runtime_error(fmt::format(
          "This region dimension needs Grid resolution of at least {}. Increase it or widen the "
          "region.",
          static_cast<int64_t>(std::ceil(15.0f / p)) + 1));
    plan.extents[axis] = static_cast<float>(k) * plan.spacing;
    plan.points *= static_cast<uint64_t>(plan.cells[axis]);
  }
  if (plan.points > kMaxVolumeGridPoints)
    throw std::invalid_argument(
        "This region contains too many grid points. Reduce Grid resolution or shorten one "
        "region dimension.");
  const int32_t smallest = std::min({plan.cells[0], plan.cells[1], plan.cells[2]});
  constexpr const char* kBorderTooWide =
      "The absorbing border leaves too little usable space. Increase the shortest region "
      "dimension or reduce the border width.";
  int32_t width = 0;
  if (settings.fixedAbsorberCells != 0 || !settings.extendedAbsorber) {
    // The automatic width is an eighth of the shortest axis, rounded up: 65 cells give 9. A
    // negative fixed width also takes this branch and is refused below.
    width = settings.fixedAbsorberCells != 0 ? settings.fixedAbsorberCells : (smallest + 7) / 8;
    if (width < 1 || width > 64) throw std::invalid_argument(kBorderTooWide);
  } else {
    width = 24;  // the extended absorber's width is not range-tested
  }
  // At least four cells must remain between the two borders; a width of 24 needs a shortest axis
  // of 52 or more.
  if (2 * width + 3 >= smallest) throw std::invalid_argument(kBorderTooWide);
  plan.absorberCells = width;
  plan.gpuBytes = 96 * plan.points;
  plan.hostBytes = kWorkingBytesPerGridPoint * plan.points;
  return plan;
}

}  // namespace pelk
