#pragma once
#include <vector>

#include "app/exploration_state.hpp"

namespace pelk {

struct App;

// Stand-ins for the services of the walkthrough, router placement and material uncertainty
// tools, whose topics have not arrived yet. Each does the least it honestly can and is replaced
// by the real call when its topic lands.

inline constexpr const char* kPlacementMissing =
    "Router placement search is not available in this build.";
inline constexpr const char* kUncertaintyMissing =
    "Material uncertainty studies are not available in this build.";

// In place of `materialUncertaintyScenarios`: refuses, so no uncertainty study starts.
std::vector<ExplorationJob> materialUncertaintyScenariosPending(const Project& base, int32_t wall,
                                                                float variation,
                                                                const std::array<bool, 5>& presets);
// In place of `placementCandidates` and `placementCandidateValid`: refuse, so no placement
// study starts.
std::vector<PlanPoint> placementCandidatesPending(const Project& base, PlanPoint low,
                                                  PlanPoint high, int32_t side);
bool placementCandidateValidPending(const App& app, const Project& base, PlanPoint candidate);
// In place of the placement ranking that ends a search: refuses (no search can start).
void rankPlacementPending(App& app);
// In place of `routeReception` (the best level over several maps along a route): no samples.
std::vector<RouteSample> routeReceptionPending(const std::vector<CoverageSnapshot>& maps,
                                               const std::vector<PlanPoint>& route);
// In place of `coverageEnvelope`: no envelope.
CoverageEnvelope coverageEnvelopePending(const std::vector<CoverageSnapshot>& maps);

}  // namespace pelk
