/*
 * Derives three changed study settings from one: a larger region with the same absorber, a thicker
 * absorber around the same interior, and a region scaled by a factor. Each plans the given
 * settings first, because it needs the actual cell counts, spacing or absorber width, and throws
 * whatever the planner throws. The planned width is then stored as a fixed one; left automatic, it
 * would be recomputed for the larger grid. The spacing stays the same up to rounding, so results
 * can be compared cell for cell in size.
 */
#include <cmath>
#include <stdexcept>

#include "volume/volume_study_settings.hpp"

namespace pelk {
namespace {

constexpr int32_t kBoundaryCells = 32;   // added per axis by the boundary enlargement
constexpr int32_t kThickenCells = 16;    // added per axis by the absorber thickening
constexpr int32_t kThickenAbsorber = 8;  // added per face by the absorber thickening
constexpr int32_t kMaxAbsorberCells = 48;
constexpr int32_t kMinExtendedAbsorberCells = 24;
constexpr int32_t kMinExtendedResolution = 96;

// Stricter than the planner, which takes fixed widths up to 64. Zero stands for an automatic
// width; with the extended absorber a fixed width must lie between 24 and 48.
bool validAbsorberSettings(const VolumeStudySettings& s) {
  if (s.fixedAbsorberCells < 0 || s.fixedAbsorberCells > kMaxAbsorberCells) return false;
  if (!s.extendedAbsorber) return true;
  return s.resolution >= kMinExtendedResolution &&
         !(s.fixedAbsorberCells >= 1 && s.fixedAbsorberCells < kMinExtendedAbsorberCells);
}

bool validSpan(float span) { return std::isfinite(span) && span > 0.0f; }

// `added` more cells on every axis at the spacing of `plan`, so that each axis keeps its cells
// plus `added`.
VolumeStudySettings withAddedCells(const VolumeStudySettings& s, const VolumeGridPlan& plan,
                                   int32_t added) {
  VolumeStudySettings out = s;
  // Example with 32 added to resolution 65: there are 96 intervals, and an axis of 33 cells gets
  // the proportion 64 / 96. The planner rounds 96 x 64 / 96 back to 64 intervals, so the axis has
  // 65 cells, which is 33 + 32.
  const double intervals = double(s.resolution) + added - 1.0;
  out.resolution = s.resolution + added;
  for (int axis = 0; axis < 3; ++axis)
    out.proportions[axis] = float((double(plan.cells[axis]) + added - 1.0) / intervals);
  // The span grows with the intervals: 8 m over 64 intervals becomes 12 m over 96, both at 0.125
  // m.
  out.span = float(intervals * double(s.span) / (double(s.resolution) - 1.0));
  return out;
}

}  // namespace

VolumeStudySettings enlargeVolumeBoundary(const VolumeStudySettings& settings) {
  if (settings.resolution < kMinVolumeResolution ||
      settings.resolution > kMaxVolumeResolution - kBoundaryCells || !validSpan(settings.span))
    throw std::runtime_error(
        "Boundary clearance needs 32 more cells per axis; the limit is 512. Reduce the initial "
        "grid or study a smaller region.");
  if (!validAbsorberSettings(settings))
    throw std::runtime_error("Invalid absorber settings for boundary enlargement.");
  const VolumeGridPlan plan = planVolumeGrid(settings);
  VolumeStudySettings out = withAddedCells(settings, plan, kBoundaryCells);
  // A cube of 65 cells has an automatic width of 9, but at 97 cells it would be 13. Fixing 9
  // leaves all 32 added cells to the interior.
  out.fixedAbsorberCells = plan.absorberCells;
  return out;
}

VolumeStudySettings thickenVolumeAbsorber(const VolumeStudySettings& settings) {
  if (settings.resolution < kMinVolumeResolution ||
      settings.resolution > kMaxVolumeResolution - kThickenCells || !validSpan(settings.span))
    throw std::runtime_error("Thickening needs 16 more cells per axis; the limit is 512.");
  if (!validAbsorberSettings(settings))
    throw std::runtime_error("Invalid absorber settings for thickening.");
  const VolumeGridPlan plan = planVolumeGrid(settings);
  // Planned widths up to 40 pass, since 40 + 8 reaches the limit of 48.
  if (plan.absorberCells > kMaxAbsorberCells - kThickenAbsorber)
    throw std::runtime_error("Thickening exceeds 48 absorber cells or leaves no interior.");
  VolumeStudySettings out = withAddedCells(settings, plan, kThickenCells);
  // Eight more cells on each of two faces use up the 16 added per axis, so the interior keeps its
  // cell count.
  out.fixedAbsorberCells = plan.absorberCells + kThickenAbsorber;
  return out;
}

VolumeStudySettings expandVolumeRegion(const VolumeStudySettings& settings, float factor) {
  const VolumeGridPlan plan = planVolumeGrid(settings);
  if (!std::isfinite(factor) || factor <= 1.0f || factor > 2.0f)
    throw std::invalid_argument("Invalid region expansion factor");
  VolumeStudySettings out = settings;
  // Rounding up makes the region at least as large as asked: resolution 65 with factor 1.26 gives
  // 80.64, so 81 intervals and 82 points. The proportions stay, so shorter axes grow by about the
  // same ratio.
  const float intervals = std::ceil(float(settings.resolution - 1) * factor);
  out.resolution = int32_t(intervals) + 1;
  out.fixedAbsorberCells = plan.absorberCells;
  out.span = intervals * plan.spacing;
  // Called only for its exceptions: the enlarged settings must meet the planner's limits before
  // they are returned.
  planVolumeGrid(out);
  return out;
}

}  // namespace pelk
