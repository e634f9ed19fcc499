#include "app/exploration_pending.hpp"

#include <stdexcept>

namespace pelk {

std::vector<ExplorationJob> materialUncertaintyScenariosPending(const Project&, int32_t, float,
                                                                const std::array<bool, 5>&) {
  throw std::runtime_error(kUncertaintyMissing);
}

std::vector<PlanPoint> placementCandidatesPending(const Project&, PlanPoint, PlanPoint, int32_t) {
  throw std::runtime_error(kPlacementMissing);
}

bool placementCandidateValidPending(const App&, const Project&, PlanPoint) {
  throw std::runtime_error(kPlacementMissing);
}

void rankPlacementPending(App&) { throw std::runtime_error(kPlacementMissing); }

std::vector<RouteSample> routeReceptionPending(const std::vector<CoverageSnapshot>&,
                                               const std::vector<PlanPoint>&) {
  return {};
}

CoverageEnvelope coverageEnvelopePending(const std::vector<CoverageSnapshot>&) { return {}; }

}  // namespace pelk
