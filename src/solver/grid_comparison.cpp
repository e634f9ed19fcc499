/*
 * Solves one project on two grids in turn and measures how far the interior field, the far field
 * and the outward power differ. begin picks the second grid and starts the first run; tick
 * advances the measurement, stores the first results, starts the second run and finally takes the
 * differences. firstDone is the index of the current run and decides what startRun builds. Probes,
 * directions and frozen currents are shared by both runs, so the change of grid, or of domain size
 * in boundary mode, is what the differences show.
 */
#include "solver/grid_comparison.hpp"
#include "model/physical_constants.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>

#include "studies/building_feedback.hpp"
#include "studies/measurement_surface.hpp"
#include "volume/volume_scene_build.hpp"
#include "volume/volume_sources.hpp"

namespace pelk {
namespace {

constexpr int32_t kMinComparisonResolution = 32;
constexpr int32_t kMaxComparisonResolution = 256;
constexpr int32_t kProbesPerAxis = 4;
constexpr double kPositionToleranceM = 1e-6;

[[noreturn]] void refuse(const char* sentence) { throw std::runtime_error(sentence); }

double squaredDifference(const ComplexVector& a, const ComplexVector& b) {
  double sum = 0.0;
  for (int c = 0; c < 3; ++c) sum += std::norm(a[c] - b[c]);
  return sum;
}

double squaredMagnitude(const ComplexVector& a) {
  double sum = 0.0;
  for (int c = 0; c < 3; ++c) sum += std::norm(a[c]);
  return sum;
}

// Both runs use these same settings, so the measurement itself adds no difference. The comparison
// reads neither source work nor material loss, and their audits stay off.
RadiationSettings comparisonMeasurement() {
  RadiationSettings s;
  s.warmupPeriods = 24;
  s.windowPeriods = 4;
  s.maxPeriods = 128;
  s.tolerance = 0.01;
  s.surfaceCheck = s.sourceWorkAudit = s.lossAudit = false;
  s.surfaceSubdivisions = 20;
  return s;
}

// A probe inside a source's current support would compare the source, not the field.
bool insideSupport(const VolumeGrid& grid, const VolumeSource& s, const glm::dvec3& p) {
  if (s.profile == VolumeCurrentProfile::FiniteBox) {
    // A point is inside only if it lies within the interval on all three axes; a point on the edge
    // counts as inside.
    for (int a = 0; a < 3; ++a) {
      const auto [low, high] = currentSupportInterval(grid, s, a);
      if (p[a] < low || p[a] > high) return false;
    }
    return true;
  }
  const glm::dvec3 d = p - glm::dvec3(s.position[0], s.position[1], s.position[2]);
  const double w = s.width;
  // The squared test stands for a radius of sqrt(18), about 4.24 widths: a width of 0.01 m keeps
  // probes 0.042 m away.
  return d.x * d.x + d.y * d.y + d.z * d.z <= 18.0 * w * w;
}

GridRunFigures runFigures(const VolumeScene& scene) {
  GridRunFigures f;
  f.approximatedCells = scene.boundedMaterialCells;
  f.capacityFallbackCells = scene.relaxationCapacityFallbacks;
  f.localInterfaceCells = scene.localRelaxationCells;
  f.tensorFaceCells = scene.improvedTensorCells;
  f.tensorFallbackCells = scene.averagedTensorCells;
  f.materialResponseBound = scene.responseBound;
  if (!scene.finiteDipoles.empty()) {
    const FiniteDipole& d = scene.finiteDipoles.front();
    f.dipole = {d.length, d.crossWidths[0], d.gap};
  }
  return f;
}

glm::dvec3 originOf(const VolumeScene& scene) {
  return {scene.origin[0], scene.origin[1], scene.origin[2]};
}

}  // namespace

// Takes the second run as the reference for all three relative differences. The field differences
// are between complex phasors, so a shift of phase counts as well as a change of amplitude: a
// first field of 0.9 against 1 gives 0.1, and equal fields in opposite phase give 2.
GridRunDifferences gridRunDifferences(const std::vector<VolumePhasor>& firstFarField,
                                      const std::vector<VolumePhasor>& secondFarField,
                                      const std::vector<VolumePhasor>& firstProbes,
                                      const std::vector<VolumePhasor>& secondProbes,
                                      double firstPower, double secondPower) {
  if (firstProbes.size() != secondProbes.size()) refuse("Interior comparison probe set changed");
  GridRunDifferences d;
  double change = 0.0, reference = 0.0;
  for (size_t i = 0; i < firstProbes.size(); ++i) {
    change += squaredDifference(secondProbes[i].electric, firstProbes[i].electric) +
              squaredDifference(secondProbes[i].magnetic, firstProbes[i].magnetic);
    reference += squaredMagnitude(secondProbes[i].electric) +
                 squaredMagnitude(secondProbes[i].magnetic);
  }
  // The negated test also catches a NaN reference, and the floor avoids dividing by a field that
  // is practically zero.
  if (firstProbes.empty() || !(reference > 1e-30) || !std::isfinite(change) ||
      !std::isfinite(reference))
    refuse("No finite interior comparison field");
  d.interior = std::sqrt(change / reference);
  change = reference = 0.0;
  // The shorter length only keeps the loop in bounds; unequal lengths are refused after it.
  const size_t n = std::min(firstFarField.size(), secondFarField.size());
  for (size_t i = 0; i < n; ++i) {
    // Only the electric part is summed, since the transform derives the magnetic part from it as r
    // x E.
    change += squaredDifference(secondFarField[i].electric, firstFarField[i].electric);
    reference += squaredMagnitude(secondFarField[i].electric);
  }
  if (firstFarField.size() != secondFarField.size() || !(reference > 0.0) ||
      !std::isfinite(change) || !std::isfinite(reference) || !(firstPower > 0.0) ||
      !(secondPower > 0.0))
    refuse("Grid comparison has no finite radiated field");
  d.farField = std::sqrt(change / reference);
  // Powers of 0.98 W and then 1.00 W give 0.02.
  d.power = std::abs(firstPower - secondPower) / secondPower;
  return d;
}

SecondGrid secondComparisonGrid(int32_t resolution, double span, bool finiteDipoles,
                                bool boundaryMode) {
  // A finite gap must keep whole cells: exactly half the cell size.
  if (finiteDipoles && !boundaryMode) return {uint32_t(2 * resolution - 1), span};
  // 65 points give 97.5, rounded up to 98.
  int32_t r = std::min(512, int32_t(std::ceil(1.5 * resolution)));
  // The same number of extra cells on both sides.
  if (boundaryMode && (r - resolution) % 2 != 0) --r;
  // Boundary mode scales the span with the cell count, so the cell size stays the same and only
  // the domain grows. From 65 points over 0.64 m, 98 is first lowered to 97 to make the added
  // count even, and the span becomes 0.96 m with cells still 0.01 m wide.
  const double second = boundaryMode ? double(r - 1) * span / double(resolution - 1) : span;
  return {uint32_t(r), second};
}

// Spreads the directions along a golden-angle spiral. The heights are the middles of equal slabs,
// which cut equal areas from the sphere, so the unweighted sums in gridRunDifferences favour no
// region. A count of 4 gives z = 0.75, 0.25, -0.25 and -0.75; the poles are never hit, and a count
// of 0 gives an empty list.
std::vector<glm::dvec3> sphereDirections(size_t count) {
  std::vector<glm::dvec3> out(count);
  const double golden = std::numbers::pi * (3.0 - std::sqrt(5.0));
  for (size_t i = 0; i < count; ++i) {
    const double z = 1.0 - (2.0 * double(i) + 1.0) / double(count);
    const double rho = std::sqrt(1.0 - z * z);
    const double phi = double(i) * golden;
    out[i] = {rho * std::cos(phi), rho * std::sin(phi), z};
  }
  return out;
}

void GridComparison::begin(GlContext* gpuDevice, ComputeEngine computeEngine,
                           const Project& source, const VolumeStudySettings& study,
                           std::vector<VolumeSource> frozen, bool padBoundary) {
  stop();
  firstPower = secondPower = farFieldDifference = powerDifference = 0.0;
  firstSurfaceChange = secondSurfaceChange = firstFitResidual = secondFitResidual = 0.0;
  interiorDifference = firstProbeChange = secondProbeChange = 0.0;
  probeCount = 0;
  runs = {};
  firstFarField.clear();
  firstProbeFields.clear();
  probes.clear();
  directions.clear();
  // The device is required on the CPU engine too. Earlier results are already cleared here, so a
  // refusal does not leave old figures in place.
  if (!gpuDevice || study.resolution < kMinComparisonResolution ||
      study.resolution > kMaxComparisonResolution)
    refuse("Grid comparison requires an initial resolution from 32 to 256 points on the longest "
           "side");
  device = gpuDevice;
  engine = computeEngine;
  project = source;
  settings = study;
  frozenSources = std::move(frozen);
  firstDone = 0;
  boundaryMode = padBoundary;
  initialResolution = study.resolution;
  firstSpan = study.span;
  const SecondGrid second =
      secondComparisonGrid(initialResolution, firstSpan, study.finiteDipoles, boundaryMode);
  secondResolution = second.resolution;
  secondSpan = second.span;
  directions = sphereDirections(kGridComparisonDirections);
  // Attached before the first run, so a failure to load shows now and not after a whole solve.
  farField.attach(device, engine);
  startRun();
  // Set last: if startRun refuses the scene, the comparison is not left running.
  running = true;
}

// Builds the scene of the current run, checks that it is the same physical problem as before, and
// starts the measurement on it. tick calls it again for the second run, after firstDone has become
// 1.
void GridComparison::startRun() {
  const uint32_t k = firstDone;
  VolumeStudySettings run = settings;
  run.resolution = k == 0 ? initialResolution : int32_t(secondResolution);
  if (boundaryMode) {
    run.span = float(k == 0 ? firstSpan : secondSpan);
    // The plan comes from the initial settings in both runs, so the absorber keeps its cell count
    // while the domain grows.
    const VolumeGridPlan plan = planVolumeGrid(settings);
    run.fixedAbsorberCells = plan.absorberCells;
    // Adds the same number of cells to each axis. With a plan of 65 x 33 x 33 points and a second
    // resolution of 97, the extra is 32 and the proportions are 96/96, 64/96 and 64/96; the first
    // run gives 64/64, 32/64 and 32/64.
    for (int a = 0; a < 3; ++a)
      run.proportions[a] = float(double(plan.cells[a] + run.resolution - initialResolution - 1) /
                                 double(run.resolution - 1));
  }
  // Empties the old scene first, so the grids of both runs are not held in memory together.
  scene = VolumeScene{};
  scene = buildVolumeScene(project, run);
  runs[k] = runFigures(scene);
  if (k == 0) {
    firstOrigin = scene.origin;
    sourceIds = scene.sourceIds;
  } else if (scene.sourceIds != sourceIds) {
    refuse("A larger domain includes different sources; move or disable them before comparing "
           "boundaries");
  }
  // A reference into the scene, so the probe test below sees the frozen sources once they are set.
  const VolumeGrid& grid = scene.grid;
  if (boundaryMode) {
    const glm::dvec3 low = originOf(scene);
    glm::dvec3 high = low;
    for (int a = 0; a < 3; ++a) high[a] += double(grid.size[a] - 1) * double(grid.spacing[a]);
    const std::string state = describeLocalRegion(project, low, high).geometryState;
    if (k == 0)
      geometryState = state;
    else if (state != geometryState)
      refuse("A larger domain includes different structures; boundary-only comparison requires "
             "identical enclosed geometry");
  }
  if (!scene.wavelengthResolved || !scene.emitterResolved)
    refuse("Resolve the carrier and source dimensions before comparing grids");
  // An empty list leaves the scene's own currents in place. Otherwise the frozen sources supply
  // only amplitude, phase and pulse length; the geometry stays that of the scene and must match
  // theirs, in the same order.
  if (!frozenSources.empty()) {
    if (grid.sources.size() != frozenSources.size()) refuse("Frozen current-mode count changed");
    std::vector<VolumeSource> list = grid.sources;
    for (size_t i = 0; i < list.size(); ++i) {
      VolumeSource& s = list[i];
      const VolumeSource& f = frozenSources[i];
      double tolerance = kPositionToleranceM;
      if (settings.finiteDipoles && s.profile == VolumeCurrentProfile::FiniteBox) {
        if (k == 0 && (s.boxLow != f.boxLow || s.boxHigh != f.boxHigh))
          refuse("Frozen finite-gap dimensions differ from the physical study");
        // Finite boxes may move with the cells of a finer grid, so half a cell of each grid is
        // allowed. Cells of 0.01 m and 0.005 m give 0.0075 m plus the fixed tolerance. Boundary
        // mode keeps the cell size and so the tight tolerance.
        if (k == 1 && !boundaryMode)
          tolerance = (firstSpan / double(initialResolution - 1) +
                       double(run.span) / double(run.resolution - 1)) / 2.0 +
                      kPositionToleranceM;
      }
      bool same = s.profile == f.profile && s.orientation == f.orientation &&
                  s.width == f.width && s.frequency == f.frequency;
      // Positions are relative to the grid origin. The frozen ones belong to the first run's
      // origin, so both sides are moved to project coordinates before they are compared.
      for (int a = 0; a < 3; ++a)
        same = same && std::abs((double(s.position[a]) + scene.origin[a]) -
                                (double(f.position[a]) + firstOrigin[a])) <= tolerance;
      if (!same) refuse("Frozen current geometry differs from the physical study");
      s.amplitude = f.amplitude;
      s.phase = f.phase;
      s.pulseCycles = f.pulseCycles;
    }
    setVolumeSources(scene.grid, std::move(list));
  }
  const glm::dvec3 origin = originOf(scene);
  // Probes are chosen once, on the first grid, and stored in project coordinates so that the
  // second run samples the same physical points.
  if (k == 0) {
    const VolumeSurface box = checkMeasurementSurface(grid, 20, 0);
    for (int z = 0; z < kProbesPerAxis; ++z)
      for (int y = 0; y < kProbesPerAxis; ++y)
        for (int x = 0; x < kProbesPerAxis; ++x) {
          // Takes the centres of 4 x 4 x 4 equal sub-boxes, so no probe lies on the box surface:
          // an axis from 0.1 to 0.5 m gets 0.15, 0.25, 0.35 and 0.45 m.
          const glm::dvec3 f((x + 0.5) / kProbesPerAxis, (y + 0.5) / kProbesPerAxis,
                             (z + 0.5) / kProbesPerAxis);
          const glm::dvec3 p = box.low + f * (box.high - box.low);
          if (std::none_of(grid.sources.begin(), grid.sources.end(),
                           [&](const VolumeSource& s) { return insideSupport(grid, s, p); }))
            probes.push_back(p + origin);
        }
    if (probes.empty()) refuse("No interior comparison probes outside current support");
    probeCount = probes.size();
  }
  std::vector<VolumePoint> local;
  local.reserve(probes.size());
  for (const glm::dvec3& p : probes) {
    // The origin of the second grid can differ, so the local position is worked out anew for each
    // run.
    const glm::dvec3 q = p - origin;
    local.push_back({float(q.x), float(q.y), float(q.z)});
  }
  measurement.begin(device, engine, scene.grid, comparisonMeasurement(), std::move(local));
  carrier = measurement.frequency;
}

void GridComparison::tick(uint32_t budget) {
  if (!running) return;
  try {
    measurement.tick(budget);
    if (measurement.running) return;
    // A measurement that completed at its limit without settling is refused as well, because its
    // error would be mixed into the grid difference.
    if (!measurement.complete || !measurement.settled)
      refuse("Grid comparison did not reach a settled radiation field; no accuracy result is "
             "available");
    // The emitter's position less this run's origin puts the phase centre at the same physical
    // point in both runs. A shifted centre would turn the phase and appear as a far-field
    // difference.
    const Source& emitter = project.selectedEmitter();
    const glm::dvec3 centre =
        glm::dvec3(emitter.pos.x, emitter.pos.y, emitter.height) - originOf(scene);
    std::vector<VolumePhasor> far =
        farField.project(measurement.surface, measurement.surfaceFields,
                         freeSpaceWavelengthM(measurement.frequency), directions, centre);
    if (firstDone == 0) {
      firstFarField = std::move(far);
      firstPower = measurement.outwardPower;
      firstSurfaceChange = measurement.surfaceChange;
      firstFitResidual = measurement.fitResidual;
      firstProbeChange = measurement.probeChange;
      // The first results must be copied before startRun, which begins the second run on the same
      // measurement object.
      firstProbeFields = measurement.probeFields;
      // startRun reads this as its run index, so it has to change first.
      firstDone = 1;
      startRun();
      return;
    }
    secondPower = measurement.outwardPower;
    secondSurfaceChange = measurement.surfaceChange;
    secondFitResidual = measurement.fitResidual;
    secondProbeChange = measurement.probeChange;
    const GridRunDifferences d = gridRunDifferences(firstFarField, far, firstProbeFields,
                                                    measurement.probeFields, firstPower,
                                                    secondPower);
    interiorDifference = d.interior;
    farFieldDifference = d.farField;
    powerDifference = d.power;
    running = false;
    complete = true;
  } catch (...) {
    // A failure in either run, a refusal by startRun included, ends the comparison before the
    // exception goes on to the caller.
    stop();
    throw;
  }
}

// Clears complete as well as running, so progress no longer reports 1; the stored figures stay
// until the next begin.
void GridComparison::stop() {
  measurement.running = false;
  running = complete = false;
}

double GridComparison::progress() const {
  if (complete) return 1.0;
  // Each run counts for half: 40 percent of the first run gives 0.2, and 40 percent of the second
  // gives 0.7.
  return (measurement.progress() + double(firstDone)) / 2.0;
}

}  // namespace pelk
