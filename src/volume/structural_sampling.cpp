/*
 * Measures how many grid cells lie across the thin parts of a project and derives the resolution
 * at which each gets three. Walls and field-enabled objects that meet the study box hand their
 * lengths to one shared sampler, which keeps the smallest cell count, the number of unresolved
 * features and the largest resolution asked for. Refinement samples once to learn that resolution,
 * then samples again at the raised value before it marks the settings.
 */
#include "volume/structural_sampling.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/vec3.hpp>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "field2d/wall_openings.hpp"
#include "materials/material_polygons.hpp"
#include "model/furniture_geometry.hpp"
#include "model/validation.hpp"

namespace pelk {
namespace {

constexpr double kMinCellsAcross = 3.0;
// A feature of exactly three cells passes despite rounding, and asks for no more cells.
constexpr double kResolvedCells = 2.999997;
// Keeps a quotient that rounding left just above a whole number from being lifted to the next one
// by the ceiling.
constexpr double kRequirementSlack = 0.999999;

// The running report of one sampling.
struct FeatureSampler {
  double span = 0.0;     // m
  double spacing = 0.0;  // m
  StructuralSampling report;
  // Starts at infinity so that the first feature sets the minimum.
  double minCellsAcross = std::numeric_limits<double>::infinity();
};

// A feature `length` m across on which the grid spacing measures `factor` x spacing.
void addStructuralFeature(FeatureSampler& s, double length, double factor) {
  // Written as negated comparisons so that NaN is refused along with zero and negative lengths.
  if (!(length > 0.0) || !(factor > 0.0))
    throw std::runtime_error("Degenerate structural sampling feature");
  const double cells = length / (factor * s.spacing);
  s.minCellsAcross = std::min(s.minCellsAcross, cells);
  if (cells < kResolvedCells) ++s.report.unresolvedCount;
  // For a 6 m span and an axis-aligned layer of 0.1 m, 3 x 6 / 0.1 = 180; the slack makes it
  // 179.99982, the ceiling 180 again, and the extra cell gives 181. The cap comes before the cast,
  // so a tiny length cannot overflow int32_t.
  const double needed =
      std::min(std::ceil(kMinCellsAcross * s.span * factor / length * kRequirementSlack) + 1.0,
               double(kMaxStructuralResolution));
  s.report.requiredResolution = std::max(s.report.requiredResolution, int32_t(needed));
}

// The study box in m: plan x, plan y, height.
struct StudyBox {
  glm::dvec3 low{0.0};
  glm::dvec3 high{0.0};
};

StudyBox studyBox(const Project& project, const VolumeStudySettings& settings,
                  const VolumeGridPlan& plan) {
  glm::dvec3 centre(settings.center);
  if (!settings.customCenter) {
    const Source& emitter = project.emitter(project.activeEmitter);
    centre = {emitter.pos.x, emitter.pos.y, emitter.height};
  }
  StudyBox box;
  for (int a = 0; a < 3; ++a) {
    box.low[a] = centre[a] - double(plan.extents[a]) / 2.0;
    // Uses whole cells times spacing, not the extent, so the box ends where the grid ends.
    box.high[a] = box.low[a] + double(plan.cells[a]) * double(plan.spacing);
  }
  return box;
}

void sampleWall(FeatureSampler& s, const Project& project, const Wall& wall, const StudyBox& box) {
  const double top = wall.height;
  const double zlo = std::max(box.low.z, 0.0);
  const double zhi = std::min(box.high.z, top);
  if (!(zlo < zhi)) return;
  const WallOpeningLayout layout = wallOpeningLayout(project, wall);
  const glm::dvec2 u = layout.direction;
  // For a unit direction this is 1 along an axis and about 1.414 at 45 degrees, where a length
  // therefore counts for fewer cells. The wall normal has the same sum, so the layers below reuse
  // it.
  const double along = std::fabs(u.x) + std::fabs(u.y);
  auto sectionInBox = [&](double t0, double t1) {
    return wallSpanOverlapsBox(layout, t0, t1, box.low.x, box.low.y, box.high.x, box.high.y);
  };

  // Runs along the wall, one height per band between the cuts up.
  const std::vector<double>& up = layout.cutsUp;
  for (size_t i = 0; i + 1 < up.size(); ++i) {
    const double h0 = std::max(up[i], zlo), h1 = std::min(up[i + 1], zhi);
    if (!(h0 < h1)) continue;
    const double h = (h0 + h1) / 2.0;
    if (h < 0.0 || h > top) continue;
    forEachOpeningRun(
        layout.cutsAlong, [&](double t) { return openingKindAt(layout, t, h); },
        [&](double t0, double t1) {
          // The box only decides whether a run counts; its length is taken whole, so a run cut by
          // the box edge does not pass for a thin feature.
          if (t0 < t1 && sectionInBox(t0, t1)) addStructuralFeature(s, t1 - t0, along);
        });
  }

  // Runs up the wall, one position per section between the cuts along.
  const std::vector<double>& cuts = layout.cutsAlong;
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    if (!sectionInBox(cuts[i], cuts[i + 1])) continue;
    const double middle = (cuts[i] + cuts[i + 1]) / 2.0;
    forEachOpeningRun(
        up, [&](double h) { return openingKindAt(layout, middle, h); },
        [&](double h0, double h1) {
          // Height is a grid axis whatever the wall's direction, hence the factor 1.
          if (h0 < h1 && zlo < h1 && zhi > h0) addStructuralFeature(s, h1 - h0, 1.0);
        });
  }

  // Layers, measured along the wall normal, at the middle of every band between breaks.
  const std::vector<double> breaks = wallSectionBreaks(project, zlo, zhi);
  for (size_t i = 0; i + 1 < breaks.size(); ++i) {
    const float middle = float((breaks[i] + breaks[i + 1]) / 2.0);
    for (const MaterialPolygon& quad : wallMaterialPolygons(project, wall, middle)) {
      if (!quadOverlapsBox(quad.corners, box.low.x, box.low.y, box.high.x, box.high.y)) continue;
      // The cross product with the wall direction keeps only the part of this edge along the
      // normal, so a slanted end does not make the layer look thicker.
      const glm::dvec2 across = quad.corners[3] - quad.corners[0];
      addStructuralFeature(s, std::fabs(across.y * u.x - across.x * u.y), along);
    }
  }
}

void sampleObject(FeatureSampler& s, const FurnitureObject& object, const StudyBox& box) {
  if (!object.fieldEnabled) return;
  const double bottom = object.elevation;
  const double top = bottom + double(object.height);
  if (!(std::max(box.low.z, bottom) < std::min(box.high.z, top))) return;
  const FootprintBounds b = bounds(object);
  // Strict comparisons: an object that merely touches the box is not sampled.
  if (!(b.maxX > box.low.x && b.minX < box.high.x && b.maxY > box.low.y && b.minY < box.high.y))
    return;
  const double yaw = double(object.yaw) * std::numbers::pi / 180.0;
  // Both sides share this factor because they are perpendicular; a yaw of 30 degrees gives 0.5 +
  // 0.866 = 1.366.
  const double turned = std::fabs(std::sin(yaw)) + std::fabs(std::cos(yaw));
  addStructuralFeature(s, object.size.x, turned);
  addStructuralFeature(s, object.size.y, turned);
  addStructuralFeature(s, object.height, 1.0);
}

}  // namespace

StructuralSampling sampleStructuralFeatures(const Project& project,
                                            const VolumeStudySettings& settings) {
  validateProjectRecords(project);
  if (settings.resolution < kMinVolumeResolution || settings.resolution > kMaxVolumeResolution ||
      !std::isfinite(settings.span) || settings.span <= 0.0f)
    throw std::invalid_argument("Invalid geometry sampling settings");
  const VolumeGridPlan plan = planVolumeGrid(settings);
  FeatureSampler sampler;
  sampler.span = settings.span;
  sampler.spacing = plan.spacing;
  const StudyBox box = studyBox(project, settings, plan);
  for (const Wall& wall : project.walls) sampleWall(sampler, project, wall, box);
  for (const FurnitureObject& object : project.furniture) sampleObject(sampler, object, box);
  // With no feature sampled the minimum is still infinite and is reported as 0, so read 0 together
  // with the unresolved count.
  sampler.report.minCellsAcross =
      std::isfinite(sampler.minCellsAcross) ? sampler.minCellsAcross : 0.0;
  return sampler.report;
}

VolumeStudySettings refineVolumeStudySettings(const Project& project,
                                              const VolumeStudySettings& settings) {
  const StructuralSampling report = sampleStructuralFeatures(project, settings);
  VolumeStudySettings refined = settings;
  refined.resolution = std::max(settings.resolution, report.requiredResolution);
  // Must precede the second sampling, which would refuse such a resolution with a less helpful
  // std::invalid_argument.
  if (refined.resolution > kMaxVolumeResolution)
    throw std::runtime_error(fmt::format(
        "Thin structures require {} cells per axis, beyond the 512-cell limit. Choose a smaller "
        "study explicitly; its surroundings will be omitted.",
        refined.resolution));
  // The new resolution gives a new plan, and with it another spacing and possibly another box, so
  // the first report does not prove that the structures are resolved.
  if (!sampleStructuralFeatures(project, refined).resolved())
    throw std::runtime_error("Refined crop still contains unresolved structures");
  refined.requireResolvedStructures = true;
  return refined;
}

}  // namespace pelk
