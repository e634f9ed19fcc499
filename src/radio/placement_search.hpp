#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "radio/coverage_snapshot.hpp"
#include "radio/reception.hpp"

namespace pelk {

// How much a target receiver counts in a placement's score: twice as much at each step. Files
// keep the number.
enum class ReceiverPriority : int32_t { normal = 0, important = 1, essential = 2 };

// What a router placement search is asked to serve and must respect.
struct PlacementRules {
  std::vector<PlanPoint> targets;
  std::vector<std::string> targetReceiverIds;
  std::map<std::string, ReceiverPriority> receiverPriority;
  float threshold = -67.0f;  // dBm
  bool limitRoom = false;
  PlanPoint placementRoomPoint{0.0f, 0.0f};         // inside the room the router must stay in
  std::vector<PlanPoint> installationPoints;        // when any, the only allowed positions
  std::vector<std::string> protectedReceivers;
  float allowedLoss = 0.0f;  // dB
};

// Weighted share of targets at or above the threshold, and weighted mean level.
struct PlacementScore {
  float covered = 0.0f;
  float meanDbm = -300.0f;
};

// The n x n cell centres of the rectangle, row by row from low y, where a receiver could stand at
// the active emitter's height (patterns and local regions ignored). Throws std::invalid_argument
// for a bad rectangle or count, a router with a local region, or no accessible point.
std::vector<PlanPoint> placementCandidates(const Project& project, PlanPoint low, PlanPoint high,
                                           int32_t n);

// `router` holds the router as its primary emitter.
bool placementCandidateValid(const PlacementRules& rules, const Project& router, PlanPoint c);

// Every protected receiver is available before and after and loses at most the allowed loss.
bool placementProtectsReceivers(const PlacementRules& rules, const CoverageSnapshot& candidate,
                                const Project& start);
// The same against the start's receiver rows (`receiversReception` of it, active emitter).
bool placementProtectsReceivers(const PlacementRules& rules, const CoverageSnapshot& candidate,
                                const std::vector<ReceiverSignal>& before);

// Extends a summary of the target points by the target receivers of `project`, each evaluated
// with the ray model at its own position and height.
TargetReception addReceiverTargets(TargetReception summary, const Project& project,
                                   const std::vector<std::string>& ids, float thresholdDbm);

TargetReception evaluatePlacementCandidate(const PlacementRules& rules,
                                           const CoverageSnapshot& candidate);
PlacementScore scorePlacementCandidate(const PlacementRules& rules,
                                       const CoverageSnapshot& candidate);

// The outcome of a search over its maps, the router's starting position first.
struct PlacementRanking {
  TargetReception original;             // the starting position
  std::vector<TargetReception> ranked;  // best first
};

// Drops entries without a map at their position, failing the constraints or the protection,
// then sorts stably, best first: larger score share, larger score level, then
// `betterTargetReception`. Non-finite values rank below every finite one, so the order is always
// a strict weak ordering.
PlacementRanking rankPlacementCandidates(const PlacementRules& rules,
                                         const std::vector<CoverageSnapshot>& maps);

// The map among `maps` whose router stands within 1e-5 m of `point`, or null.
const CoverageSnapshot* placementMapAt(const std::vector<CoverageSnapshot>& maps, PlanPoint point);

}  // namespace pelk
