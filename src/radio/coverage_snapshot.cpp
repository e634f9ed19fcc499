/*
 * Freezes coverage levels into square grids and answers questions about them: the level at a
 * point, differences, scores at targets, profiles along a route and the best of several emitters.
 * A snapshot is built directly or as a pool job whose result the caller polls for with
 * takeCoverageSnapshot. Point, target and route queries go through valueAt, which decides whether
 * a level may be used; cell-by-cell operations index the arrays directly and so first require the
 * same sampling plane. A level of -300 stands for no reception, and the separate flags and counts
 * tell it from a measured one.
 */
#include "radio/coverage_snapshot.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "platform/worker_pool.hpp"
#include "radio/pending_coverage_snapshot.hpp"

namespace pelk {
namespace {

constexpr std::size_t kMaxTargets = 64;
constexpr int32_t kMaxRouteSamples = 4096;
constexpr int32_t kRouteReceptionSamples = 256;

// True when both arrays match the side, so cell indices below side * side are in range. The clamp
// keeps a negative side from wrapping to a huge size in the cast.
bool holdsGrid(const CoverageSnapshot& s) {
  const std::size_t cells = std::size_t(std::max(s.side, 0)) * std::size_t(std::max(s.side, 0));
  return s.side > 0 && s.dbm.size() == cells && s.valid.size() == cells;
}

// Same side, corners and receiver height, compared exactly (a NaN never matches).
bool samePlane(const CoverageSnapshot& a, const CoverageSnapshot& b) {
  return a.side == b.side && a.low.x == b.low.x && a.low.y == b.low.y && a.high.x == b.high.x &&
         a.high.y == b.high.y && snapshotHeight(a) == snapshotHeight(b) &&
         a.dbm.size() == b.dbm.size() && holdsGrid(a) && holdsGrid(b);
}

}  // namespace

float snapshotHeight(const CoverageSnapshot& snapshot) {
  return snapshot.project.currentReceiver.position.z;
}

// The half-cell offset puts the point in the middle: 256 cells over 128 m are 0.5 m wide, so k = 0
// lies at 0.25 m and k = 255 at 127.75 m.
PlanPoint snapshotCellCentre(const CoverageSnapshot& s, int32_t k, int32_t j) {
  const float side = float(s.side);
  return {(s.high.x - s.low.x) * (float(k) + 0.5f) / side + s.low.x,
          (s.high.y - s.low.y) * (float(j) + 0.5f) / side + s.low.y};
}

CoverageSnapshot makeCoverageSnapshot(std::string identity, const Project& evaluated,
                                      PlanPoint low, PlanPoint high, std::vector<float> dbm,
                                      std::string label) {
  // The negated comparisons also refuse NaN corners, which a plain high <= low test would let
  // through.
  if (dbm.size() != kSnapshotCells || !(high.x > low.x) || !(high.y > low.y))
    throw std::invalid_argument("Invalid coverage snapshot");
  CoverageSnapshot s;
  s.project = evaluated;
  s.identity = std::move(identity);
  s.label = std::move(label);
  s.low = low;
  s.high = high;
  s.side = kSnapshotSide;
  s.dbm = std::move(dbm);
  s.valid.assign(kSnapshotCells, 0);
  const float height = snapshotHeight(s);
  // Every cell is a free-space test against every wall, object and emitter: rows in parallel.
  sharedWorkerPool().parallelFor(std::size_t(s.side), 8, [&](std::size_t begin, std::size_t end) {
    for (std::size_t j = begin; j < end; ++j) {
      for (int32_t k = 0; k < s.side; ++k) {
        const std::size_t cell = j * std::size_t(s.side) + std::size_t(k);
        // Threads write different cells without a lock. This works because each flag is a byte of
        // its own; the packed bits of std::vector<bool> would make neighbouring cells race.
        s.valid[cell] = std::isfinite(s.dbm[cell]) &&
                        s.project.isAccessiblePoint(snapshotCellCentre(s, k, int32_t(j)), height);
      }
    }
  });
  return s;
}

// Returns at once; identity and levels run later on a pool thread, so whatever they refer to must
// stay valid and readable from there until the job is done. The job holds its own reference to the
// pending record, so the caller may drop its pointer early.
std::shared_ptr<PendingCoverageSnapshot> startCoverageSnapshot(
    WorkerPool& pool, std::function<std::string()> identity, Project evaluated, PlanPoint low,
    PlanPoint high, std::function<std::vector<float>()> levels, std::string label) {
  auto pending = std::make_shared<PendingCoverageSnapshot>();
  pool.submit([pending, identity = std::move(identity), evaluated = std::move(evaluated),
               low, high, levels = std::move(levels), label = std::move(label)]() mutable {
    std::optional<CoverageSnapshot> snapshot;
    std::exception_ptr failure;
    try {
      // The two callbacks are arguments of one call, so either may run first; neither may depend
      // on the other.
      snapshot = makeCoverageSnapshot(identity(), evaluated, low, high, levels(), std::move(label));
    } catch (...) {
      // Exceptions are kept for the thread that takes the result, including those thrown by the
      // callbacks.
      failure = std::current_exception();
    }
    // Result, failure and done flag change under one lock, so a poll that sees done also sees the
    // outcome. The slow computation stays outside the lock.
    std::lock_guard lock(pending->mutex);
    pending->snapshot = std::move(snapshot);
    pending->failure = failure;
    pending->done = true;
  });
  return pending;
}

// Polls without waiting for the job: nullopt means not finished yet. A failure is rethrown on
// every call, but a finished snapshot can be taken once, since the move leaves an emptied object
// behind.
std::optional<CoverageSnapshot> takeCoverageSnapshot(PendingCoverageSnapshot& pending) {
  std::lock_guard lock(pending.mutex);
  if (!pending.done) return std::nullopt;
  if (pending.failure) std::rethrow_exception(pending.failure);
  return std::move(pending.snapshot);
}

CoverageSnapshot::Level CoverageSnapshot::valueAt(PlanPoint p) const {
  // The finite test matters because a NaN passes all four range comparisons and its conversion to
  // an integer would be undefined.
  if (!holdsGrid(*this) || !std::isfinite(p.x) || !std::isfinite(p.y) || p.x < low.x ||
      p.x >= high.x || p.y < low.y || p.y >= high.y)
    return {};
  const auto index = [&](float v, float lo, float hi) {
    // Picks the containing cell, without interpolation: over 0 to 10 m with 256 cells, 2.5 m falls
    // in cell 64. The clamp catches a point just below the high edge whose quotient rounds up to
    // 1.
    return std::clamp(int32_t((v - lo) / (hi - lo) * float(side)), 0, side - 1);
  };
  const std::size_t cell =
      std::size_t(index(p.y, low.y, high.y)) * std::size_t(side) + std::size_t(index(p.x, low.x, high.x));
  // The cell flag was tested at the centre, so the exact point is tested too: a wall can cut
  // through a cell whose centre is free.
  if (!valid[cell] || !project.isAccessiblePoint(p, snapshotHeight(*this))) return {};
  return {dbm[cell], true};
}

std::vector<float> compareCoverage(const CoverageSnapshot& before, const CoverageSnapshot& after) {
  if (!samePlane(before, after))
    throw std::invalid_argument(
        "Comparison requires matching bounds, resolution and receiver height");
  std::vector<float> difference(before.dbm.size(), std::numeric_limits<float>::quiet_NaN());
  for (std::size_t i = 0; i < difference.size(); ++i)
    if (before.valid[i] && after.valid[i]) difference[i] = after.dbm[i] - before.dbm[i];
  return difference;
}

// With levels -60, -70, -90 and one target without any, and a threshold of -75, the covered share
// is 2 / 4 = 0.5, the mean is -220 / 3 = -73.3 over the three that have one, and the worst is
// -300.
TargetReception targetReception(PlanPoint position, const CoverageSnapshot& snapshot,
                                const std::vector<PlanPoint>& targets, float thresholdDbm) {
  if (targets.empty() || targets.size() > kMaxTargets || !std::isfinite(thresholdDbm))
    throw std::invalid_argument("Use 1 to 64 target points");
  TargetReception r;
  r.point = position;
  r.total = int32_t(targets.size());
  r.worst = std::numeric_limits<float>::infinity();
  double sum = 0.0;
  int32_t covered = 0;
  for (PlanPoint target : targets) {
    const CoverageSnapshot::Level level = snapshot.valueAt(target);
    if (!level.available) continue;
    r.worst = std::min(r.worst, level.dbm);
    ++r.valid;
    if (level.dbm >= thresholdDbm) ++covered;
    sum += level.dbm;
  }
  r.covered = float(covered) / float(r.total);
  r.mean = r.valid > 0 ? float(sum / r.valid) : -300.0f;
  // Also replaces the infinity that worst started from when no target had a level.
  if (r.valid != r.total) r.worst = -300.0f;
  return r;
}

// Equal scores give false both ways, as a sort comparator needs. Later fields only break ties: 4
// valid targets at covered 0.25 rank before 3 at covered 0.75.
bool betterTargetReception(const TargetReception& a, const TargetReception& b) {
  if (a.valid != b.valid) return a.valid > b.valid;
  if (a.covered != b.covered) return a.covered > b.covered;
  if (a.worst != b.worst) return a.worst > b.worst;
  return a.mean > b.mean;
}

float polylineLength(const std::vector<PlanPoint>& route) {
  float length = 0.0f;
  for (std::size_t i = 1; i < route.size(); ++i) length += glm::length(route[i] - route[i - 1]);
  return length;
}

// Walks the segments, using up the distance: on (0,0), (3,0), (3,4) a distance of 5 spends 3 on
// the first and stops 2 into the second, at (3,2).
PlanPoint routePointAt(const std::vector<PlanPoint>& route, float distance) {
  if (route.size() < 2 || !std::isfinite(distance))
    throw std::invalid_argument("Draw at least two route points");
  float s = std::max(distance, 0.0f);
  for (std::size_t i = 1; i < route.size(); ++i) {
    const PlanPoint a = route[i - 1];
    const PlanPoint b = route[i];
    const float length = glm::length(b - a);
    // Repeated points give a segment of length zero, which would divide by zero below.
    if (length <= 0.0f) continue;
    if (s <= length) return a + (s / length) * (b - a);
    s -= length;
  }
  // Reached for distances past the end, and when rounding leaves a small remainder after the last
  // segment.
  return route.back();
}

std::vector<RouteSample> sampleRouteCoverage(const CoverageSnapshot& snapshot,
                                             const std::vector<PlanPoint>& route, int32_t count) {
  const float length = polylineLength(route);
  // The count must be at least 2 because the spacing divides by count - 1; a NaN length fails the
  // negated comparison.
  if (!(length >= kMinRouteLengthM) || count < 2 || count > kMaxRouteSamples)
    throw std::invalid_argument("Draw a nonzero route");
  std::vector<RouteSample> samples;
  samples.reserve(std::size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    // Both ends are included: 5 samples on 8 m lie at 0, 2, 4, 6 and 8 m.
    const float distance = float(i) * length / float(count - 1);
    const PlanPoint p = routePointAt(route, distance);
    const CoverageSnapshot::Level level = snapshot.valueAt(p);
    samples.push_back({distance, p.x, p.y, level.available ? level.dbm : -300.0f, level.available});
  }
  return samples;
}

std::vector<RouteSample> routeReception(const std::vector<CoverageSnapshot>& maps,
                                        const std::vector<PlanPoint>& route) {
  if (maps.empty()) return {};
  std::vector<RouteSample> samples = sampleRouteCoverage(maps.front(), route, kRouteReceptionSamples);
  for (RouteSample& sample : samples) {
    // The first map supplied just the positions; its levels are cleared here and compete again in
    // the loop. Maps may cover different rectangles, since each is asked by plan point.
    sample.dbm = -300.0f;
    sample.available = false;
    for (const CoverageSnapshot& map : maps) {
      const CoverageSnapshot::Level level = map.valueAt({sample.x, sample.y});
      if (!level.available) continue;
      sample.dbm = std::max(sample.dbm, level.dbm);
      sample.available = true;
    }
  }
  return samples;
}

CoverageSnapshot bestEmitterMap(const std::vector<CoverageSnapshot>& maps) {
  if (maps.empty()) throw std::runtime_error("Enable at least one emitter first.");
  // Checked before the merge, which uses one cell index for all maps. The first map is compared
  // with itself too, so a malformed grid is refused even when it is alone.
  for (const CoverageSnapshot& map : maps)
    if (!samePlane(map, maps.front()))
      throw std::runtime_error("Coverage maps do not share the same sampling plane.");
  // The result keeps the first map's project and identity, so its height and valueAt's standing
  // test come from that project.
  CoverageSnapshot best = maps.front();
  best.label = "Best available emitter";
  std::fill(best.valid.begin(), best.valid.end(), 0);
  std::fill(best.dbm.begin(), best.dbm.end(), -300.0f);
  for (const CoverageSnapshot& map : maps) {
    for (std::size_t i = 0; i < best.dbm.size(); ++i) {
      if (!map.valid[i] || !std::isfinite(map.dbm[i])) continue;
      best.valid[i] = 1;
      best.dbm[i] = std::max(best.dbm[i], map.dbm[i]);
    }
  }
  return best;
}

}  // namespace pelk
