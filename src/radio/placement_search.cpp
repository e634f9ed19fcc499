/*
 * Searches for a router position in two stages. A grid over a rectangle first proposes the
 * accessible points; the ranking then works on finished coverage maps, with the router's starting
 * position in front as the reference. Each map is summarised against the targets, dropped if its
 * position breaks a rule or costs a protected receiver too much, and otherwise scored and sorted.
 * Pointers handed out along the way refer into the caller's vectors, which must outlive them.
 */
#include "radio/placement_search.hpp"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "model/plan_analysis.hpp"
#include "radio/ray_paths.hpp"

namespace pelk {
namespace {

constexpr float kMaxCoordinateM = 100.0f;
constexpr float kMarkedPointM = 0.001f;
constexpr float kSamePositionM = 1e-5f;
constexpr float kLossSlackDb = 0.001f;

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

const ReceiverSignal* rowOf(const std::vector<ReceiverSignal>& rows, const std::string& id) {
  const auto found =
      std::find_if(rows.begin(), rows.end(), [&](const ReceiverSignal& r) { return r.id == id; });
  return found == rows.end() ? nullptr : &*found;
}

// Finite values keep their order; anything else ranks below every finite value.
float rankValue(float v) {
  // Positive infinity is demoted as well. Two demoted values compare equal, which NaN would not,
  // so they fall through to the next key.
  return std::isfinite(v) ? v : -std::numeric_limits<float>::infinity();
}

struct Ranked {
  TargetReception entry;
  PlacementScore score;
};

// Lexicographic over values without NaN: a strict weak ordering.
bool rankedBefore(const Ranked& a, const Ranked& b) {
  // The share decides first and the level only on a tie: 0.5 at -80 dBm beats 0.4 at -50 dBm.
  const float keysA[] = {rankValue(a.score.covered), rankValue(a.score.meanDbm)};
  const float keysB[] = {rankValue(b.score.covered), rankValue(b.score.meanDbm)};
  for (std::size_t i = 0; i < std::size(keysA); ++i)
    if (keysA[i] != keysB[i]) return keysA[i] > keysB[i];
  const TargetReception& x = a.entry;
  const TargetReception& y = b.entry;
  if (x.valid != y.valid) return x.valid > y.valid;
  const float tieA[] = {rankValue(x.covered), rankValue(x.worst), rankValue(x.mean)};
  const float tieB[] = {rankValue(y.covered), rankValue(y.worst), rankValue(y.mean)};
  for (std::size_t i = 0; i < std::size(tieA); ++i)
    if (tieA[i] != tieB[i]) return tieA[i] > tieB[i];
  // On a full tie neither comes first, so the stable sort leaves both in map order.
  return false;
}

}  // namespace

std::vector<PlanPoint> placementCandidates(const Project& project, PlanPoint low, PlanPoint high,
                                           int32_t n) {
  const bool finite = std::isfinite(low.x) && std::isfinite(low.y) && std::isfinite(high.x) &&
                      std::isfinite(high.y);
  if (n < 2 || n > 7 || !finite || !(high.x > low.x) || !(high.y > low.y))
    throw std::invalid_argument("Use a positive search rectangle and 2 to 7 candidates per side");
  if (project.hasEmitter && project.selectedEmitter().localRegion)
    throw std::invalid_argument("Detach the position-bound local antenna capture before searching");
  // Patterns and regions move with the router, so their keep-out volumes must not block it.
  Project open = project;
  for (int32_t i = 0; i < open.emitterCount(); ++i) {
    open.emitter(i).radiationPattern.reset();
    open.emitter(i).localRegion.reset();
  }
  const float height = project.hasEmitter ? project.selectedEmitter().height : project.primarySource.height;
  std::vector<PlanPoint> points;
  for (int32_t j = 0; j < n; ++j) {
    for (int32_t k = 0; k < n; ++k) {
      // The half step puts points at cell centres, off the rectangle's edges: from 0 to 10 with n
      // = 5, x runs 1, 3, 5, 7, 9.
      const PlanPoint p{low.x + (float(k) + 0.5f) * (high.x - low.x) / float(n),
                        low.y + (float(j) + 0.5f) * (high.y - low.y) / float(n)};
      if (open.isAccessiblePoint(p, height)) points.push_back(p);
    }
  }
  if (points.empty())
    throw std::invalid_argument("No accessible candidate positions in this rectangle");
  return points;
}

bool placementCandidateValid(const PlacementRules& rules, const Project& router, PlanPoint c) {
  // The finite test is needed because NaN would pass both range comparisons.
  if (!std::isfinite(c.x) || !std::isfinite(c.y) || std::fabs(c.x) > kMaxCoordinateM ||
      std::fabs(c.y) > kMaxCoordinateM)
    return false;
  if (!router.isAccessiblePoint(c, router.primarySource.height)) return false;
  if (rules.limitRoom) {
    const PlanGeometry geometry = analyzePlan(router);
    const int32_t room = geometry.roomAt(rules.placementRoomPoint);
    // If the room point itself lies in no room, every candidate is refused.
    if (room < 0 || geometry.roomAt(c) != room) return false;
  }
  if (!rules.installationPoints.empty()) {
    const bool marked = std::any_of(rules.installationPoints.begin(), rules.installationPoints.end(),
                                    [&](PlanPoint p) { return glm::length(p - c) < kMarkedPointM; });
    if (!marked) return false;
  }
  return true;
}

bool placementProtectsReceivers(const PlacementRules& rules, const CoverageSnapshot& candidate,
                                const std::vector<ReceiverSignal>& before) {
  // Returns before the receivers are evaluated, so a search without protection doesn't pay for it.
  if (rules.protectedReceivers.empty()) return true;
  const std::vector<ReceiverSignal> after = receiversReception(candidate.project, false);
  for (const std::string& id : rules.protectedReceivers) {
    const ReceiverSignal* b = rowOf(before, id);
    const ReceiverSignal* a = rowOf(after, id);
    if (!b || !a || !b->available || !a->available) return false;
    // With -60 dBm before and 3 dB allowed, the receiver may fall to -63.001 dBm; the slack
    // absorbs rounding at the limit.
    if (b->powerDbm - rules.allowedLoss - kLossSlackDb > a->powerDbm) return false;
  }
  return true;
}

bool placementProtectsReceivers(const PlacementRules& rules, const CoverageSnapshot& candidate,
                                const Project& start) {
  // Evaluates the start anew on each call; a loop over candidates should compute those rows once
  // and use the other overload.
  return placementProtectsReceivers(rules, candidate, receiversReception(start, false));
}

TargetReception addReceiverTargets(TargetReception t, const Project& project,
                                   const std::vector<std::string>& ids, float thresholdDbm) {
  // The summary holds only averages, so the sum and the count are rebuilt from them to be
  // extended. Rounding repairs the float share: 0.6667 of 3 targets gives 2 again.
  double sum = t.valid > 0 ? double(t.mean) * double(t.valid) : 0.0;
  int32_t covered = int32_t(std::lround(double(t.covered) * double(t.total)));
  for (int32_t i = 0; i < project.receiverCount(); ++i) {
    const Receiver& receiver = project.receiver(i);
    // The loop runs over the project's receivers, so an id listed twice counts once and an unknown
    // id not at all.
    if (!contains(ids, receiver.id)) continue;
    // Taken before `total` grows. Only a summary with no targets yet lets the first level replace
    // `worst`; otherwise its default would enter the minimum.
    const bool first = t.valid == 0 && t.total == 0;
    ++t.total;
    Project at = project;
    at.currentReceiver = receiver;
    const PlanPoint p{receiver.position.x, receiver.position.y};
    const float level = at.isAccessiblePoint(p, receiver.position.z)
                            ? receivedPower(at, p, receiver.position.z)
                            : std::numeric_limits<float>::quiet_NaN();
    if (!std::isfinite(level)) {
      // An unreachable receiver stays in `total` and so lowers the covered share, but is left out
      // of `sum` and the mean.
      t.worst = -300.0f;
      continue;
    }
    t.worst = first ? level : std::min(t.worst, level);
    ++t.valid;
    if (level >= thresholdDbm) ++covered;
    sum += level;
  }
  t.mean = t.valid > 0 ? float(sum / t.valid) : -300.0f;
  t.covered = t.total > 0 ? float(covered) / float(t.total) : 0.0f;
  return t;
}

TargetReception evaluatePlacementCandidate(const PlacementRules& rules,
                                           const CoverageSnapshot& candidate) {
  TargetReception t;
  // Set ahead of the summary call, which takes it as an argument, and kept when there are no
  // target points.
  t.point = candidate.project.primarySource.pos;
  if (!rules.targets.empty())
    t = targetReception(t.point, candidate, rules.targets, rules.threshold);
  return addReceiverTargets(t, candidate.project, rules.targetReceiverIds, rules.threshold);
}

PlacementScore scorePlacementCandidate(const PlacementRules& rules,
                                       const CoverageSnapshot& candidate) {
  double covered = 0.0;
  double level = 0.0;
  double weight = 0.0;
  const auto count = [&](bool available, float dbm, double g) {
    if (available && dbm >= rules.threshold) covered += g;
    // Unavailable targets weigh in at -300 dBm here, unlike in the receiver summary. At a
    // threshold of -67, weight 1 at -60 dBm and weight 4 at -80 dBm give a share of 0.2 and a
    // level of -380 / 5 = -76 dBm.
    level += g * (available ? double(dbm) : -300.0);
    weight += g;
  };
  for (PlanPoint target : rules.targets) {
    const CoverageSnapshot::Level l = candidate.valueAt(target);
    count(l.available, l.dbm, 1.0);
  }
  if (!rules.targetReceiverIds.empty()) {
    for (const ReceiverSignal& row : receiversReception(candidate.project, false)) {
      if (!contains(rules.targetReceiverIds, row.id)) continue;
      const auto priority = rules.receiverPriority.find(row.id);
      const ReceiverPriority p =
          priority == rules.receiverPriority.end()
              ? ReceiverPriority::normal
              : std::clamp(priority->second, ReceiverPriority::normal, ReceiverPriority::essential);
      // The shift gives weights 1, 2 and 4; the clamp above keeps a stored number outside the enum
      // from producing another.
      count(row.available, row.powerDbm, double(1 << int32_t(p)));
    }
  }
  // Without any target the default score avoids 0/0, and all candidates tie.
  if (weight == 0.0) return {};
  return {float(covered / weight), float(level / weight)};
}

const CoverageSnapshot* placementMapAt(const std::vector<CoverageSnapshot>& maps, PlanPoint point) {
  for (const CoverageSnapshot& map : maps)
    if (glm::length(map.project.primarySource.pos - point) <= kSamePositionM) return &map;
  return nullptr;
}

PlacementRanking rankPlacementCandidates(const PlacementRules& rules,
                                         const std::vector<CoverageSnapshot>& maps) {
  PlacementRanking result;
  if (maps.empty()) return result;
  result.original = evaluatePlacementCandidate(rules, maps.front());
  // Computed once for all candidates. It may stay empty without protected receivers, because the
  // check then returns before reading it.
  const std::vector<ReceiverSignal> before =
      rules.protectedReceivers.empty() ? std::vector<ReceiverSignal>{}
                                       : receiversReception(maps.front().project, false);
  std::vector<Ranked> kept;
  for (const CoverageSnapshot& map : maps) {
    const TargetReception entry = evaluatePlacementCandidate(rules, map);
    // The first map at this position is the one checked and scored, even if a later map shares it.
    // A NaN position matches no map, not even its own, and is dropped. The starting position
    // competes like the others.
    const CoverageSnapshot* at = placementMapAt(maps, entry.point);
    if (!at || !placementCandidateValid(rules, at->project, entry.point) ||
        !placementProtectsReceivers(rules, *at, before))
      continue;
    kept.push_back({entry, scorePlacementCandidate(rules, *at)});
  }
  std::stable_sort(kept.begin(), kept.end(), rankedBefore);
  for (const Ranked& r : kept) result.ranked.push_back(r.entry);
  return result;
}

}  // namespace pelk
